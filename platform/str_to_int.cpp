/*
 * Reads a string from left to right in one pass: blanks, sign, base prefix, digits. The magnitude
 * is gathered without its sign in 64 bits and checked after each digit, and every refusal goes
 * through fail(), which throws and never returns.
 */
#include "platform/str_to_int.h"

#include "platform/exception.h"

#include <limits>

namespace {

[[noreturn]] void fail(const QString& text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int value = -1;
    if (u >= u'0' && u <= u'9')
        value = u - u'0';
    else if (u >= u'a' && u <= u'f')
        value = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        value = u - u'A' + 10;
    // Letters are refused in base 10 here: 'A' is worth 10, which is not below the base.
    return value < base ? value : -1;
}

} // namespace

qint32 StrToInt(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Only the blank itself: a TAB or another control character before the
    // digits is refused like any other stray character.
    while (i < n && text.at(i) == u' ')
        ++i;

    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }

    int base = 10;
    if (i < n && (text.at(i) == u'$' || text.at(i) == u'x' || text.at(i) == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    }

    // Catches a text that ends before its first digit, such as "-", "$" or "0x".
    if (i == n)
        fail(text);

    // One past the largest magnitude, so that -2147483648 still fits.
    const qint64 limit = negative ? qint64(std::numeric_limits<qint32>::max()) + 1
                                  : qint64(std::numeric_limits<qint32>::max());
    qint64 magnitude = 0;
    for (; i < n; ++i) {
        const int digit = digitValue(text.at(i), base);
        if (digit < 0)
            fail(text);
        // The magnitude is at most 2147483648 before this step, so multiplying by 16 cannot
        // overflow 64 bits.
        magnitude = magnitude * base + digit;
        if (magnitude > limit)
            fail(text);
    }
    return qint32(negative ? -magnitude : magnitude);
}
