#include "registry/photo/base64.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define FROTA_BASE64_AVX2 1
#endif

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters per 12 input bits: one lookup instead of two.
struct PairTable {
    std::array<std::array<char, 2>, 4096> pairs{};
    constexpr PairTable()
    {
        for (unsigned i = 0; i < 4096; ++i)
            pairs[i] = {kAlphabet[i >> 6], kAlphabet[i & 63]};
    }
};
constexpr PairTable kPairs;

// One table per position in a group, each holding the sextet already shifted
// into place. A character outside the alphabet sets bit 24 in every table, so
// one test of the OR of four lookups checks the whole group.
constexpr uint32_t kBad = 0x01000000;
struct DecodeTables {
    std::array<std::array<uint32_t, 256>, 4> at{};
    constexpr DecodeTables()
    {
        for (auto& table : at)
            table.fill(kBad);
        for (unsigned v = 0; v < 64; ++v) {
            const auto c = static_cast<uint8_t>(kAlphabet[v]);
            at[0][c] = v << 18;
            at[1][c] = v << 12;
            at[2][c] = v << 6;
            at[3][c] = v;
        }
    }
};
constexpr DecodeTables kDecode;

// Two characters as they lie in memory.
inline uint16_t pair(uint64_t twelveBits)
{
    uint16_t chars;
    std::memcpy(&chars, kPairs.pairs[twelveBits].data(), 2);
    return chars;
}

inline void putPair(char* out, unsigned twelveBits)
{
    std::memcpy(out, kPairs.pairs[twelveBits].data(), 2);
}

inline uint32_t group(const uint8_t* in)
{
    return kDecode.at[0][in[0]] | kDecode.at[1][in[1]] | kDecode.at[2][in[2]] | kDecode.at[3][in[3]];
}

[[noreturn]] void fail(const QString& why)
{
    throw EBase64Error(QStringLiteral("Invalid Base64 text: %1").arg(why));
}

// Other programs wrap their Base64 text (MIME at 76 characters) and indent
// it; those characters carry nothing and are skipped. Anything else outside
// the alphabet still spoils the text.
inline bool isBlank(uint8_t c)
{
    return c == '\n' || c == '\r' || c == ' ' || c == '\t';
}

bool hasBlank(QByteArrayView text)
{
    for (const char c : text)
        if (isBlank(uint8_t(c)))
            return true;
    return false;
}

QByteArray withoutBlanks(QByteArrayView text)
{
    QByteArray compact(text.size(), Qt::Uninitialized);
    char* out = compact.data();
    for (const char c : text)
        if (!isBlank(uint8_t(c)))
            *out++ = c;
    compact.truncate(out - compact.data());
    return compact;
}

// The slow path, taken only once a text is known to be bad: names the first
// fault, counting positions in the text as stored.
[[noreturn]] void failAtFirstFault(QByteArrayView text, bool skipBlanks)
{
    const auto skipped = [&](qsizetype i) { return skipBlanks && isBlank(uint8_t(text[i])); };
    const qsizetype n = text.size();
    qsizetype characters = 0;
    qsizetype lastAt = -1;
    for (qsizetype i = 0; i < n; ++i) {
        if (!skipped(i)) {
            ++characters;
            lastAt = i;
        }
    }
    if (characters % 4 != 0) {
        if (skipBlanks)
            fail(QStringLiteral("%1 characters besides line breaks and blanks, not a multiple of 4").arg(characters));
        fail(QStringLiteral("the length %1 is not a multiple of 4").arg(n));
    }
    qsizetype k = 0; // characters that count, before position i
    for (qsizetype i = 0; i < n; ++i) {
        if (skipped(i))
            continue;
        const auto c = static_cast<uint8_t>(text[i]);
        if (c == '=') {
            const bool fillAtEnd = k >= characters - 2 && (k == characters - 1 || text[lastAt] == '=');
            if (!fillAtEnd)
                fail(QStringLiteral("misplaced \"=\" at position %1").arg(i + 1));
        } else if (kDecode.at[3][c] & kBad) {
            fail(QStringLiteral("character code %1 at position %2 is outside the alphabet").arg(c).arg(i + 1));
        }
        ++k;
    }
    fail(QStringLiteral("misplaced \"=\""));
}

#ifdef FROTA_BASE64_AVX2
// Decodes 32 characters into 24 bytes per step: classify each character by
// its nibbles, add the offset its range needs, then pack the sextets. Stops
// short of the end (each store writes 32 bytes) and leaves the rest, and the
// reporting of any bad character, to the scalar loop. Returns the characters
// consumed, or -1 once a character outside the alphabet is seen.
__attribute__((target("avx2"))) qsizetype decodeAvx2(const uint8_t* in, qsizetype length, uint8_t* out,
                                                     qsizetype room)
{
    // Bit sets by low and high nibble: a character is bad when they meet.
    const __m256i lutLo = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                           0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                           0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i lutHi = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                           0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                                           0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    // Offset from character to sextet by high nibble; "/" shares the high
    // nibble of "+" and is moved to slot 1.
    const __m256i lutRoll = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4,
                                             -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i slash = _mm256_set1_epi8(0x2F);
    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    const __m256i mergePairs = _mm256_set1_epi32(0x01400140);
    const __m256i mergeQuads = _mm256_set1_epi32(0x00011000);
    const __m256i packLanes = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6,
                                               5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m256i joinLanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);

    qsizetype i = 0;
    qsizetype o = 0;
    for (; i + 32 <= length && o + 32 <= room; i += 32, o += 24) {
        const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i hiNibbles = _mm256_and_si256(_mm256_srli_epi32(chars, 4), lowNibble);
        const __m256i loNibbles = _mm256_and_si256(chars, lowNibble);
        const __m256i hi = _mm256_shuffle_epi8(lutHi, hiNibbles);
        const __m256i lo = _mm256_shuffle_epi8(lutLo, loNibbles);
        if (!_mm256_testz_si256(lo, hi))
            return -1;
        const __m256i isSlash = _mm256_cmpeq_epi8(chars, slash);
        const __m256i roll = _mm256_shuffle_epi8(lutRoll, _mm256_add_epi8(isSlash, hiNibbles));
        const __m256i sextets = _mm256_add_epi8(chars, roll);
        const __m256i pairs = _mm256_maddubs_epi16(sextets, mergePairs);
        const __m256i quads = _mm256_madd_epi16(pairs, mergeQuads);
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(quads, packLanes), joinLanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + o), packed);
    }
    return i;
}

bool hasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// The text as encode() writes it: one line, no blanks. False on any fault.
bool decodeOneLine(QByteArrayView text, QByteArray& result)
{
    const qsizetype n = text.size();
    if (n % 4 != 0)
        return false;
    result.clear();
    if (n == 0)
        return true;

    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    // The last group may carry the fill; every other group is four sextets.
    qsizetype fill = 0;
    if (in[n - 1] == '=')
        fill = in[n - 2] == '=' ? 2 : 1;

    QByteArray bytes(n / 4 * 3 - fill, Qt::Uninitialized);
    auto* out = reinterpret_cast<uint8_t*>(bytes.data());

    const qsizetype full = fill ? n - 4 : n;
    uint32_t bad = 0;
    qsizetype i = 0;
#ifdef FROTA_BASE64_AVX2
    if (hasAvx2()) {
        const qsizetype done = decodeAvx2(in, full, out, bytes.size());
        if (done < 0)
            return false;
        i = done;
        out += done / 4 * 3;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        // Two groups give six bytes, stored with one eight-byte write; a
        // third group must follow, so the two extra bytes land inside.
        for (; i + 12 <= full; i += 8, out += 6) {
            const uint32_t first = group(in + i);
            const uint32_t second = group(in + i + 4);
            bad |= first | second;
            const uint64_t v = __builtin_bswap64(((uint64_t(first) << 24) | (second & 0xFFFFFF)) << 16);
            std::memcpy(out, &v, 8);
        }
    }
    for (; i < full; i += 4, out += 3) {
        const uint32_t v = group(in + i);
        bad |= v;
        out[0] = uint8_t(v >> 16);
        out[1] = uint8_t(v >> 8);
        out[2] = uint8_t(v);
    }
    // Checked once at the end: a bad text is the rare case, and the loop
    // stays free of branches.
    if (bad & kBad)
        return false;

    if (fill) {
        const uint8_t* last = in + n - 4;
        const uint8_t padded[4] = {last[0], last[1], fill == 2 ? uint8_t('A') : last[2], uint8_t('A')};
        const uint32_t v = group(padded);
        if (v & kBad)
            return false;
        out[0] = uint8_t(v >> 16);
        if (fill == 1)
            out[1] = uint8_t(v >> 8);
    }
    result = std::move(bytes);
    return true;
}

} // namespace

namespace Base64 {

QByteArray encode(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    if (n > (std::numeric_limits<qsizetype>::max() / 4) * 3 - 3)
        throw EBase64Error(QStringLiteral("Invalid Base64 input: too large to encode"));
    QByteArray text((n + 2) / 3 * 4, Qt::Uninitialized);
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    char* out = text.data();

    qsizetype i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Six bytes in, eight characters out, with one load and one store;
        // the load reads two bytes ahead, so it stops eight bytes short.
        for (; i + 8 <= n; i += 6, out += 8) {
            uint64_t v;
            std::memcpy(&v, in + i, 8);
            v = __builtin_bswap64(v) >> 16;
            const uint64_t chars = uint64_t(pair(v >> 36)) | uint64_t(pair((v >> 24) & 0xFFF)) << 16
                                   | uint64_t(pair((v >> 12) & 0xFFF)) << 32 | uint64_t(pair(v & 0xFFF)) << 48;
            std::memcpy(out, &chars, 8);
        }
    }
    for (; i + 3 <= n; i += 3, out += 4) {
        const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        putPair(out, v >> 12);
        putPair(out + 2, v & 0xFFF);
    }
    if (const qsizetype rest = n - i; rest > 0) {
        const uint32_t v = (uint32_t(in[i]) << 16) | (rest == 2 ? uint32_t(in[i + 1]) << 8 : 0);
        putPair(out, v >> 12);
        out[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out[3] = '=';
    }
    return text;
}

QByteArray decode(QByteArrayView text)
{
    QByteArray bytes;
    if (decodeOneLine(text, bytes))
        return bytes;
    if (!hasBlank(text))
        failAtFirstFault(text, false);
    if (decodeOneLine(withoutBlanks(text), bytes))
        return bytes;
    failAtFirstFault(text, true);
}

} // namespace Base64
