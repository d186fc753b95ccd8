/*
 * Converts text between UTF-16 and Windows-1252, one 16-bit unit to one byte in both directions. A
 * pair of lookup tables is filled on first use and then only read; decodeInto(), encode() and
 * canEncode() share it. ASCII has a shortcut past the lookup in each of them.
 */
#include "platform/win1252.h"

#include <array>
#include <cstring>
#include <iconv.h>
#include <unordered_map>

namespace {

struct Table {
    std::array<char16_t, 256> toUnicode{};
    std::unordered_map<char16_t, unsigned char> fromUnicode;
    bool asciiIdentity = true;
};

const Table& table()
{
    // The initializer of a local static runs once, even when several threads make the first call.
    static const Table t = [] {
        Table result;
        // Naming the byte order keeps iconv from writing a byte order mark, so one input byte
        // yields just the two bytes that the outLeft test below expects: 4 - 2 = 2.
        iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1252");
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            char out[4] = {};
            char* inPtr = &in;
            char* outPtr = out;
            size_t inLeft = 1;
            size_t outLeft = sizeof out;
            char16_t u = 0;
            if (cd != reinterpret_cast<iconv_t>(-1)
                && iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)
                && outLeft == 2) {
                // Low byte first: 0x80 comes out as AC 20 and is joined to U+20AC, the euro sign.
                u = static_cast<char16_t>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
            } else {
                // The five bytes that Windows-1252 leaves undefined map to the
                // C1 control of the same number, so that no byte is lost.
                u = static_cast<char16_t>(b);
            }
            // Resets the conversion state, so that a rejected byte cannot affect the next one.
            if (cd != reinterpret_cast<iconv_t>(-1))
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            result.toUnicode[b] = u;
            result.fromUnicode.emplace(u, static_cast<unsigned char>(b));
        }
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
        return result;
    }();
    return t;
}

} // namespace

namespace Win1252 {

QString decode(const char* bytes, qsizetype length)
{
    QString result(length, Qt::Uninitialized);
    decodeInto(bytes, length, result.data());
    return result;
}

void decodeInto(const char* bytes, qsizetype length, QChar* out)
{
    const Table& t = table();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    qsizetype i = 0;
    // Most text is ASCII, which maps to itself: eight bytes at a time, with
    // the table only for a run that holds another byte.
    for (; i + 8 <= length; i += 8) {
        quint64 chunk;
        std::memcpy(&chunk, in + i, sizeof chunk);
        // A set top bit in one of the eight bytes marks a non-ASCII byte; the test does not depend
        // on the machine's byte order.
        if (chunk & 0x8080808080808080ULL) {
            for (int k = 0; k < 8; ++k)
                out[i + k] = QChar(t.toUnicode[in[i + k]]);
        } else {
            for (int k = 0; k < 8; ++k)
                out[i + k] = QChar(char16_t(in[i + k]));
        }
    }
    // The last zero to seven bytes.
    for (; i < length; ++i)
        out[i] = QChar(t.toUnicode[in[i]]);
}

QByteArray encode(const QString& text)
{
    const Table& t = table();
    // One byte per UTF-16 unit, so a surrogate pair ends up as two question marks.
    QByteArray result(text.size(), Qt::Uninitialized);
    char* out = result.data();
    const QChar* in = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = in[i].unicode();
        if (u < 0x80) {
            out[i] = static_cast<char>(u);
            continue;
        }
        auto it = t.fromUnicode.find(u);
        out[i] = it == t.fromUnicode.end() ? '?' : static_cast<char>(it->second);
    }
    return result;
}

bool canEncode(QChar c)
{
    return c.unicode() < 0x80 || table().fromUnicode.count(c.unicode()) != 0;
}

bool canEncode(const QString& text)
{
    for (QChar c : text)
        if (!canEncode(c))
            return false;
    return true;
}

} // namespace Win1252
