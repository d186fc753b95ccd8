/*
 * Finds a named section in an ELF file and extracts the version text from it. ReadFileVersion gets
 * the raw bytes from readFileVersionSection, which derives word size and byte order from the
 * identification bytes and picks the matching findSection. That goes from the file header to the
 * section table, then the name table, then the section itself. File contents are read through
 * readAt, and a check that fails on the way gives an empty result.
 */
#include "platform/file_version.h"

#include "platform/version_info.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <elf.h>
#include <optional>

namespace {

// A version block's wLength is 16 bits wide.
constexpr quint64 MaxVersionBlock = 0x10000;
// Section headers and their name table are small in any real file; a hostile
// one must not make us read the whole disk.
constexpr quint64 MaxTableBytes = 16u << 20;

// Brings a header field into the host's byte order. The size of T selects the swap, so the same
// code serves the 32-bit and 64-bit structures, whose fields differ in width.
template <class T>
T fix(T value, bool swap)
{
    if (!swap)
        return value;
    if constexpr (sizeof(T) == 2)
        return T(__builtin_bswap16(value));
    else if constexpr (sizeof(T) == 4)
        return T(__builtin_bswap32(value));
    else if constexpr (sizeof(T) == 8)
        return T(__builtin_bswap64(value));
    else
        return value;
}

// Exactly `size` bytes at `offset`, all inside the file, or nothing.
std::optional<QByteArray> readAt(QFile& file, quint64 fileSize, quint64 offset, quint64 size)
{
    // Compared by subtraction because offset + size could wrap around 64 bits. In a file of 100
    // bytes, a size of 40 is accepted up to offset 60.
    if (size > fileSize || offset > fileSize - size)
        return std::nullopt;
    if (!file.seek(qint64(offset)))
        return std::nullopt;
    QByteArray bytes = file.read(qint64(size));
    if (quint64(bytes.size()) != size)
        return std::nullopt;
    return bytes;
}

// The caller must ensure that the entry lies inside headers and that entrySize is at least
// sizeof(Shdr). Only the five fields used here are swapped; the others keep the file's byte order.
template <class Shdr>
Shdr sectionAt(const QByteArray& headers, quint64 index, quint64 entrySize, bool swap)
{
    Shdr s;
    // Copied rather than cast, since the bytes need not be aligned for Shdr.
    std::memcpy(&s, headers.constData() + index * entrySize, sizeof s);
    s.sh_name = fix(s.sh_name, swap);
    s.sh_type = fix(s.sh_type, swap);
    s.sh_offset = fix(s.sh_offset, swap);
    s.sh_size = fix(s.sh_size, swap);
    s.sh_link = fix(s.sh_link, swap);
    return s;
}

template <class Ehdr, class Shdr>
QByteArray findSection(QFile& file, quint64 fileSize, bool swap)
{
    const auto headerBytes = readAt(file, fileSize, 0, sizeof(Ehdr));
    if (!headerBytes)
        return {};
    Ehdr eh;
    std::memcpy(&eh, headerBytes->constData(), sizeof eh);
    const quint64 tableOffset = fix(eh.e_shoff, swap);
    const quint64 entrySize = fix(eh.e_shentsize, swap);
    quint64 count = fix(eh.e_shnum, swap);
    quint64 namesIndex = fix(eh.e_shstrndx, swap);
    // Offset zero means there is no section table. Entries larger than Shdr are accepted, because
    // entrySize, not the structure's size, is the stride.
    if (tableOffset == 0 || entrySize < sizeof(Shdr))
        return {};

    // Past 0xff00 sections the real count and name-table index live in section 0.
    if (count == 0 || namesIndex == SHN_XINDEX) {
        const auto first = readAt(file, fileSize, tableOffset, entrySize);
        if (!first)
            return {};
        const Shdr s0 = sectionAt<Shdr>(*first, 0, entrySize, swap);
        if (count == 0)
            count = s0.sh_size;
        if (namesIndex == SHN_XINDEX)
            namesIndex = s0.sh_link;
    }
    // The division keeps count * entrySize below from overflowing: with 64-byte entries the limit
    // is 16777216 / 64 = 262144 sections.
    if (count == 0 || namesIndex >= count || count > MaxTableBytes / entrySize)
        return {};
    const auto headers = readAt(file, fileSize, tableOffset, count * entrySize);
    if (!headers)
        return {};

    const Shdr namesHeader = sectionAt<Shdr>(*headers, namesIndex, entrySize, swap);
    // A NOBITS section occupies no space in the file, so its offset and size describe nothing that
    // could be read.
    if (namesHeader.sh_type == SHT_NOBITS || namesHeader.sh_size > MaxTableBytes)
        return {};
    const auto names = readAt(file, fileSize, namesHeader.sh_offset, namesHeader.sh_size);
    if (!names)
        return {};

    const quint64 wantedLength = sizeof FileVersionSectionName; // with its zero
    for (quint64 i = 0; i < count; ++i) {
        const Shdr s = sectionAt<Shdr>(*headers, i, entrySize, swap);
        // The first test keeps the subtraction from wrapping. The name takes 13 bytes with its
        // zero, so in a table of 100 bytes it can start at 87 at the latest.
        if (s.sh_name >= quint64(names->size()) || quint64(names->size()) - s.sh_name < wantedLength)
            continue;
        // Comparing the zero as well rejects longer names that merely begin with the wanted one.
        if (std::memcmp(names->constData() + s.sh_name, FileVersionSectionName, wantedLength) != 0)
            continue;
        if (s.sh_type == SHT_NOBITS)
            return {};
        // A section above 65536 bytes is cut to that length, not refused.
        const auto contents = readAt(file, fileSize, s.sh_offset, qMin<quint64>(s.sh_size, MaxVersionBlock));
        return contents ? *contents : QByteArray();
    }
    return {};
}

} // namespace

QByteArray readFileVersionSection(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const quint64 fileSize = quint64(file.size());
    const auto ident = readAt(file, fileSize, 0, EI_NIDENT);
    if (!ident || std::memcmp(ident->constData(), ELFMAG, SELFMAG) != 0)
        return {};

    const unsigned char data = uchar(ident->at(EI_DATA));
    if (data != ELFDATA2LSB && data != ELFDATA2MSB)
        return {};
    const bool hostLittle = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    // Swapping is needed only when file and host differ: a big-endian file on a little-endian host
    // gives true, a little-endian one false.
    const bool swap = (data == ELFDATA2LSB) != hostLittle;

    switch (uchar(ident->at(EI_CLASS))) {
    case ELFCLASS64: return findSection<Elf64_Ehdr, Elf64_Shdr>(file, fileSize, swap);
    case ELFCLASS32: return findSection<Elf32_Ehdr, Elf32_Shdr>(file, fileSize, swap);
    default: return {};
    }
}

QString ReadFileVersion(const QString& path)
{
    const QByteArray section = readFileVersionSection(path);
    if (section.isEmpty())
        return {};
    // The span borrows the bytes of section, which therefore has to live until the text has been
    // copied into the QString.
    const std::span<const std::uint8_t> block(reinterpret_cast<const std::uint8_t*>(section.constData()),
                                              std::size_t(section.size()));
    // Only the first translation is tried, as the system's lookup does.
    const auto translations = VersionInfo::translations(block);
    if (!translations || translations->empty())
        return {};
    const auto value = VersionInfo::queryString(block, VersionInfo::stringFileInfoPath(translations->front(), u"FileVersion"));
    if (!value)
        return {};
    return QString::fromUtf16(value->data(), qsizetype(value->size()));
}
