/*
 * Writes and reads version resources: a tree of nodes, each with a header, a zero-terminated
 * UTF-16 key, an optional value and children, aligned to 4 bytes. build() assembles a BuildNode
 * tree from the contents and serialize() flattens it. On the reading side query() walks a path
 * from the root, with findChild() and parseNode() checking each node against its parent's bounds;
 * translations() and queryString() interpret the bytes it returns. Nothing is kept between calls.
 */
#include "platform/version_info.h"

#include <algorithm>
#include <stdexcept>

namespace VersionInfo {

namespace {

constexpr std::uint16_t BinaryType = 0;
constexpr std::uint16_t TextType = 1;
constexpr std::size_t HeaderSize = 6; // wLength, wValueLength, wType
constexpr std::u16string_view RootKey = u"VS_VERSION_INFO";

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
constexpr std::size_t align4(std::size_t offset)
{
    return (offset + 3) & ~std::size_t(3);
}

// ---- building ----------------------------------------------------------

struct BuildNode {
    std::u16string key;
    std::uint16_t type = BinaryType;
    std::uint16_t valueLength = 0; // characters for text, bytes for binary
    std::vector<std::uint8_t> value;
    std::vector<BuildNode> children;
};

// Low byte first, whatever the byte order of the machine.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v & 0xFF));
    out.push_back(std::uint8_t(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    put16(out, std::uint16_t(v & 0xFFFF));
    put16(out, std::uint16_t(v >> 16));
}

// Pads by the size of the whole buffer, which equals the offset in the block because the root node
// starts at 0.
void pad4(std::vector<std::uint8_t>& out)
{
    while (out.size() % 4)
        out.push_back(0);
}

void serialize(std::vector<std::uint8_t>& out, const BuildNode& node)
{
    // This padding comes before `start`, so the node's own length leaves it out while its parent's
    // length includes it. It also aligns a child behind its parent's value, which is written
    // without padding of its own.
    pad4(out);
    const std::size_t start = out.size();
    put16(out, 0); // wLength, patched below
    put16(out, node.valueLength);
    put16(out, node.type);
    for (char16_t c : node.key)
        put16(out, std::uint16_t(c));
    put16(out, 0);
    pad4(out);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const BuildNode& child : node.children)
        serialize(out, child);
    // The length is known only once the children are written, so it is filled in afterwards. The
    // field has 16 bits; a node over 65535 bytes throws instead of storing a truncated length.
    const std::size_t length = out.size() - start;
    if (length > 0xFFFF)
        throw std::length_error("version information larger than 64 KiB");
    out[start] = std::uint8_t(length & 0xFF);
    out[start + 1] = std::uint8_t(length >> 8);
}

BuildNode textNode(std::u16string key, std::u16string_view value)
{
    BuildNode node;
    node.key = std::move(key);
    node.type = TextType;
    // Counts characters including the final zero: "1.0" gives 4, though the value takes 8 bytes. A
    // text too long for this count also exceeds the node limit, so serialize() throws for it.
    node.valueLength = std::uint16_t(value.size() + 1);
    for (char16_t c : value)
        put16(node.value, std::uint16_t(c));
    put16(node.value, 0);
    return node;
}

std::u16string hex4(std::uint16_t v)
{
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    std::u16string text(4, u'0');
    // Filled from the right, so leading zeros remain: 0x4B0 gives "04B0".
    for (int i = 3; i >= 0; --i, v >>= 4)
        text[std::size_t(i)] = digits[v & 0xF];
    return text;
}

// ---- parsing -----------------------------------------------------------

struct Node {
    // Offsets count from the start of the block. parseNode() keeps keyStart <= valueStart <=
    // valueEnd <= childrenStart <= end, so differences between them never wrap.
    std::size_t end = 0;
    std::uint16_t type = 0;
    std::u16string_view::size_type keyLength = 0;
    std::size_t keyStart = 0;
    std::size_t valueStart = 0;
    std::size_t valueEnd = 0;
    std::size_t childrenStart = 0;
};

// Reads two bytes without a check; callers make sure that at + 1 is inside the span.
std::uint16_t get16(std::span<const std::uint8_t> b, std::size_t at)
{
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}

// One node at `offset`, which must fit inside [offset, limit).
std::optional<Node> parseNode(std::span<const std::uint8_t> b, std::size_t offset, std::size_t limit)
{
    // The order of the tests matters: `limit - offset` is unsigned and would wrap if offset were
    // beyond limit.
    if (limit > b.size() || offset > limit || limit - offset < HeaderSize)
        return std::nullopt;
    const std::size_t length = get16(b, offset);
    if (length < HeaderSize || length > limit - offset)
        return std::nullopt;
    Node node;
    node.end = offset + length;
    const std::size_t valueLength = get16(b, offset + 2);
    node.type = get16(b, offset + 4);

    node.keyStart = offset + HeaderSize;
    std::size_t pos = node.keyStart;
    for (;;) {
        // `pos` moves by 2 only after 2 bytes were found, so it never passes the node's end and
        // this subtraction cannot wrap.
        if (node.end - pos < 2)
            return std::nullopt; // key without its terminating zero
        if (get16(b, pos) == 0)
            break;
        pos += 2;
    }
    node.keyLength = (pos - node.keyStart) / 2;
    pos += 2;

    // Cut at the end because a node with nothing behind its key may stop before the padding. For a
    // node at 0 with an 11-character key, the key and its zero end at 30 and the value starts at
    // 32.
    node.valueStart = std::min(align4(pos), node.end);
    // The stored length means characters for text and bytes for binary data.
    const std::size_t valueBytes = node.type == TextType ? valueLength * 2 : valueLength;
    const std::size_t room = node.end - node.valueStart;
    if (valueBytes > room) {
        // Some writers count a text value in bytes; a text is cut at its node's
        // end, but binary data that claims more than its node holds is damage.
        if (node.type != TextType)
            return std::nullopt;
        node.valueEnd = node.end;
    } else {
        node.valueEnd = node.valueStart + valueBytes;
    }
    node.childrenStart = std::min(align4(node.valueEnd), node.end);
    return node;
}

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
}

// Compares without regard to case, for ASCII letters only.
bool keyEquals(std::span<const std::uint8_t> b, const Node& node, std::u16string_view key)
{
    if (node.keyLength != key.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (asciiLower(char16_t(get16(b, node.keyStart + 2 * i))) != asciiLower(key[i]))
            return false;
    }
    return true;
}

// Returns the first child with the key, so a later duplicate is never reached. A child that cannot
// be parsed ends the search, since its length is needed to find the next one.
std::optional<Node> findChild(std::span<const std::uint8_t> b, const Node& parent, std::u16string_view key)
{
    std::size_t pos = parent.childrenStart;
    while (parent.end - pos >= HeaderSize) {
        if (get16(b, pos) == 0)
            return std::nullopt; // zero padding: no more children
        const auto child = parseNode(b, pos, parent.end);
        if (!child)
            return std::nullopt;
        if (keyEquals(b, *child, key))
            return child;
        pos = align4(child->end);
        // Alignment can step past the parent: with both ends at 46, pos becomes 48, and 46 - 48 in
        // the loop condition would wrap to a huge number.
        if (pos >= parent.end)
            break;
    }
    return std::nullopt;
}

} // namespace

std::vector<std::uint8_t> build(const Contents& contents)
{
    BuildNode root;
    root.key = std::u16string(RootKey);
    root.type = BinaryType;
    const FixedFileInfo& f = contents.fixed;
    // The order of this list is the layout of the fixed part: thirteen 32-bit values, 52 bytes.
    for (std::uint32_t v : {FixedFileInfoSignature, 0x00010000u, f.fileVersionMS, f.fileVersionLS,
                            f.productVersionMS, f.productVersionLS, f.fileFlagsMask, f.fileFlags, f.fileOS,
                            f.fileType, f.fileSubtype, 0u, 0u})
        put32(root.value, v);
    root.valueLength = std::uint16_t(root.value.size());

    if (!contents.tables.empty()) {
        BuildNode stringInfo;
        stringInfo.key = u"StringFileInfo";
        stringInfo.type = TextType;
        for (const StringTable& table : contents.tables) {
            BuildNode tableNode;
            // Language first, then code page: 0x0409 and 0x04B0 give "040904B0", the same key
            // stringFileInfoPath() builds for reading.
            tableNode.key = hex4(table.translation.language) + hex4(table.translation.codePage);
            tableNode.type = TextType;
            for (const StringEntry& entry : table.entries)
                tableNode.children.push_back(textNode(entry.key, entry.value));
            stringInfo.children.push_back(std::move(tableNode));
        }
        root.children.push_back(std::move(stringInfo));
    }

    // Written from its own list and not derived from the string tables; an empty list leaves the
    // whole branch out.
    if (!contents.translations.empty()) {
        BuildNode var;
        var.key = u"Translation";
        var.type = BinaryType;
        for (const Translation& t : contents.translations) {
            put16(var.value, t.language);
            put16(var.value, t.codePage);
        }
        // In bytes, as the node is binary: two translations give 8.
        var.valueLength = std::uint16_t(var.value.size());
        BuildNode varInfo;
        varInfo.key = u"VarFileInfo";
        varInfo.type = TextType;
        varInfo.children.push_back(std::move(var));
        root.children.push_back(std::move(varInfo));
    }

    std::vector<std::uint8_t> out;
    serialize(out, root);
    return out;
}

// Accepts one to four numbers of at most 65535 separated by dots; missing ones count as 0. "1.2.3"
// gives ms 0x00010002 and ls 0x00030000. On failure ms and ls keep their old values.
bool parseVersionNumbers(std::string_view text, std::uint32_t& ms, std::uint32_t& ls)
{
    std::uint32_t parts[4] = {0, 0, 0, 0};
    std::size_t count = 0;
    std::size_t pos = 0;
    while (true) {
        // Each round must begin at a digit, which refuses an empty text, a doubled or trailing dot
        // and a fifth number.
        if (count == 4 || pos >= text.size() || text[pos] < '0' || text[pos] > '9')
            return false;
        std::uint32_t value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            value = value * 10 + std::uint32_t(text[pos] - '0');
            // Checked at every digit, so a long run of digits is refused before the 32-bit value
            // can overflow.
            if (value > 0xFFFF)
                return false;
            ++pos;
        }
        parts[count++] = value;
        if (pos == text.size())
            break;
        if (text[pos] != '.')
            return false;
        ++pos;
    }
    ms = (parts[0] << 16) | parts[1];
    ls = (parts[2] << 16) | parts[3];
    return true;
}

// Backslashes only separate keys, so leading, repeated and trailing ones are skipped, and a path
// with no key in it gives the root's own value.
std::optional<Value> query(std::span<const std::uint8_t> block, std::u16string_view path)
{
    auto node = parseNode(block, 0, block.size());
    if (!node || !keyEquals(block, *node, RootKey))
        return std::nullopt;
    std::size_t pos = 0;
    while (pos < path.size()) {
        if (path[pos] == u'\\') {
            ++pos;
            continue;
        }
        // Without another backslash find() returns npos, which min() turns into the end of the
        // path.
        const std::size_t next = std::min(path.find(u'\\', pos), path.size());
        node = findChild(block, *node, path.substr(pos, next - pos));
        if (!node)
            return std::nullopt;
        pos = next;
    }
    return Value{block.subspan(node->valueStart, node->valueEnd - node->valueStart), node->type == TextType};
}

// No result means the node was not found; an empty list means it holds no complete pair. Fewer
// than 4 bytes left at the end are ignored.
std::optional<std::vector<Translation>> translations(std::span<const std::uint8_t> block)
{
    const auto value = query(block, u"\\VarFileInfo\\Translation");
    if (!value)
        return std::nullopt;
    std::vector<Translation> result;
    for (std::size_t at = 0; at + 4 <= value->bytes.size(); at += 4)
        result.push_back({get16(value->bytes, at), get16(value->bytes, at + 2)});
    return result;
}

std::optional<std::u16string> queryString(std::span<const std::uint8_t> block, std::u16string_view path)
{
    const auto value = query(block, path);
    if (!value)
        return std::nullopt;
    std::u16string text;
    // Stops at the first zero or at the end of the value, so a text cut short by parseNode() is
    // still returned.
    for (std::size_t at = 0; at + 2 <= value->bytes.size(); at += 2) {
        const char16_t c = char16_t(get16(value->bytes, at));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

// 0x0409, 0x04B0 and "FileVersion" give "\StringFileInfo\040904B0\FileVersion", ready for
// queryString().
std::u16string stringFileInfoPath(Translation translation, std::u16string_view name)
{
    std::u16string path = u"\\StringFileInfo\\";
    path += hex4(translation.language);
    path += hex4(translation.codePage);
    path += u'\\';
    path += name;
    return path;
}

} // namespace VersionInfo
