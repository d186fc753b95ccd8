#pragma once

// The version-information block in the layout that Windows keeps in a
// VS_VERSIONINFO resource: nested nodes of (wLength, wValueLength, wType,
// UTF-16 key, value, children), each aligned to 32 bits, little-endian.
// The build-time generator and the run-time reader share this code, so it
// depends on nothing but the standard library.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace VersionInfo {

inline constexpr std::uint32_t FixedFileInfoSignature = 0xFEEF04BDu;

struct FixedFileInfo {
    std::uint32_t fileVersionMS = 0;
    std::uint32_t fileVersionLS = 0;
    std::uint32_t productVersionMS = 0;
    std::uint32_t productVersionLS = 0;
    std::uint32_t fileFlagsMask = 0x3F;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOS = 0;
    std::uint32_t fileType = 0;
    std::uint32_t fileSubtype = 0;
};

struct Translation {
    std::uint16_t language = 0;
    std::uint16_t codePage = 0;
};

struct StringEntry {
    std::u16string key;
    std::u16string value;
};

struct StringTable {
    Translation translation;
    std::vector<StringEntry> entries;
};

struct Contents {
    FixedFileInfo fixed;
    std::vector<StringTable> tables;
    // The Var "Translation"; its order is the order a reader tries them in.
    std::vector<Translation> translations;
};

// The whole VS_VERSIONINFO block.
std::vector<std::uint8_t> build(const Contents& contents);

// Four numbers "a.b.c.d" (missing ones are 0) as the two 32-bit halves of a
// fixed-info version. False when the text is not such a version.
bool parseVersionNumbers(std::string_view text, std::uint32_t& ms, std::uint32_t& ls);

// A value found by query(): its bytes, bounded by the node that holds it.
struct Value {
    std::span<const std::uint8_t> bytes;
    bool text = false;
};

// Looks a path up as the system's query does: "\" is the fixed info,
// "\VarFileInfo\Translation" the translation table,
// "\StringFileInfo\041604E4\FileVersion" a string. Keys compare without
// regard to ASCII case. Nothing outside `block` is ever read; a damaged
// block gives nullopt.
std::optional<Value> query(std::span<const std::uint8_t> block, std::u16string_view path);

// The translation table, in its stored order.
std::optional<std::vector<Translation>> translations(std::span<const std::uint8_t> block);

// A string value up to its terminating zero (or the end of its node).
std::optional<std::u16string> queryString(std::span<const std::uint8_t> block, std::u16string_view path);

// "\StringFileInfo\" + language and code page as four upper-case hex digits
// each + "\" + name.
std::u16string stringFileInfoPath(Translation translation, std::u16string_view name);

} // namespace VersionInfo
