/*
 * Money counts become display text through a pattern, and typed text becomes a count again, with
 * integer arithmetic alone. On the way out, the sign picks a section of the pattern, the magnitude
 * is rounded and split into digit strings, and a walk over the section puts those digits among its
 * literals. On the way in, one pass over the characters gathers integer and decimal digits, then
 * rounding and the range check follow. The two directions round halves differently: away from zero
 * for display, to even for reading.
 */
#include "shell/currency/number_format.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace NumberFormat {
namespace {

constexpr int kCountDecimals = 4;
constexpr quint64 kCountScale = 10000;

// Zero or a negative exponent gives 1; the largest power that fits in 64 bits is 10^19.
quint64 powerOfTen(int exponent)
{
    quint64 result = 1;
    while (exponent-- > 0)
        result *= 10;
    return result;
}

// What a section asks for; only the first "." is the decimal point.
struct SectionShape {
    int integerZeros = 0;
    int decimalZeros = 0;
    bool grouping = false;
};

// "R$ ,0.00" gives one integer zero, two decimal zeros and grouping. formatSection walks the
// section by the same rules and relies on this count, so the two must change together.
SectionShape shapeOf(const QString& section)
{
    SectionShape shape;
    bool afterPoint = false;
    for (const QChar c : section) {
        if (c == u'.')
            afterPoint = true;
        else if (c == u',')
            shape.grouping = true;
        else if (c == u'0')
            ++(afterPoint ? shape.decimalZeros : shape.integerZeros);
    }
    return shape;
}

// The magnitude split into integer and decimal digits, rounded to `decimals`
// with halves going away from zero.
struct Digits {
    QString integer;
    QString fraction;
    bool isZero() const
    {
        return integer.count(u'0') == integer.size() && fraction.count(u'0') == fraction.size();
    }
};

// Rounding comes before the split, so a carry reaches the integer part: 9999 at two decimals is 99
// remainder 99, rounds to 100 and gives "1" and "00".
Digits digitsOf(quint64 magnitude, int decimals)
{
    Digits digits;
    // The count has no digits beyond the fourth decimal, so nothing is rounded here and further
    // places are filled with zeros.
    if (decimals >= kCountDecimals) {
        digits.integer = QString::number(magnitude / kCountScale);
        // The padding keeps leading zeros of the fraction: a remainder of 50 is "0050", not "50".
        digits.fraction = QString::number(magnitude % kCountScale).rightJustified(kCountDecimals, u'0')
                          + QString(decimals - kCountDecimals, u'0');
        return digits;
    }
    const quint64 dropped = powerOfTen(kCountDecimals - decimals);
    quint64 rounded = magnitude / dropped;
    if ((magnitude % dropped) * 2 >= dropped)
        ++rounded;
    const quint64 unit = powerOfTen(decimals);
    digits.integer = QString::number(rounded / unit);
    if (decimals > 0)
        digits.fraction = QString::number(rounded % unit).rightJustified(decimals, u'0');
    return digits;
}

// Counts from the right: "1234567" gets a separator where six and three digits remain.
QString grouped(const QString& integer, const QString& separator)
{
    QString result;
    for (qsizetype i = 0; i < integer.size(); ++i) {
        if (i > 0 && (integer.size() - i) % 3 == 0)
            result += separator;
        result += integer.at(i);
    }
    return result;
}

// An empty section shows the amount plainly: no grouping, no trailing zeros.
QString formatGeneral(quint64 magnitude, const QLocale& locale)
{
    Digits digits = digitsOf(magnitude, kCountDecimals);
    while (digits.fraction.endsWith(u'0'))
        digits.fraction.chop(1);
    return digits.fraction.isEmpty() ? digits.integer : digits.integer + locale.decimalPoint() + digits.fraction;
}

QString formatSection(quint64 magnitude, const QString& section, const QLocale& locale)
{
    if (section.isEmpty())
        return formatGeneral(magnitude, locale);

    const SectionShape shape = shapeOf(section);
    const Digits digits = digitsOf(magnitude, shape.decimalZeros);
    // With no "0" before the point a zero integer part is left out (".00" shows ",50").
    QString integer = (digits.integer == u"0" && shape.integerZeros == 0)
                          ? QString()
                          : digits.integer.rightJustified(shape.integerZeros, u'0');
    // Grouping follows the zero padding, so padded zeros are grouped as well: "0005" becomes "0",
    // separator, "005".
    if (shape.grouping)
        integer = grouped(integer, locale.groupSeparator());

    QString out;
    bool integerShown = false;
    bool afterPoint = false;
    qsizetype nextDecimal = 0;
    // Every integer digit goes where the first placeholder stands.
    auto showInteger = [&] {
        if (!integerShown)
            out += integer;
        integerShown = true;
    };
    for (const QChar c : section) {
        if (c == u'0') {
            // The index stays in range because the fraction has exactly as many digits as shapeOf
            // counted zeros after the first point.
            if (afterPoint)
                out += digits.fraction.at(nextDecimal++);
            else
                showInteger();
        } else if (c == u'.') {
            if (!afterPoint) {
                // The point also places the integer part, for sections such as ".00" that have no
                // placeholder before it.
                showInteger();
                if (shape.decimalZeros > 0)
                    out += locale.decimalPoint();
            }
            afterPoint = true;
        } else if (c != u',') {
            out += c;
        }
    }
    return out;
}

quint64 magnitudeOf(qint64 count)
{
    // Through unsigned arithmetic, so the smallest count has a magnitude too.
    return count < 0 ? 0 - static_cast<quint64>(count) : static_cast<quint64>(count);
}

} // namespace

QString formatAmount(qint64 tenThousandths, const QString& pattern, const QLocale& locale)
{
    // Splitting an empty pattern still yields one empty section, so the first one exists. Sections
    // after the second are ignored.
    const QStringList sections = pattern.split(u';');
    const QString& positive = sections.at(0);
    const quint64 magnitude = magnitudeOf(tenThousandths);
    if (tenThousandths >= 0)
        return formatSection(magnitude, positive, locale);

    const bool ownSection = sections.size() > 1 && !sections.at(1).isEmpty();
    const QString& negative = ownSection ? sections.at(1) : positive;
    // An amount that rounds to zero shows no sign: -0,001 is "0,00", not "-0,00".
    const int decimals = negative.isEmpty() ? kCountDecimals : shapeOf(negative).decimalZeros;
    // The test uses the decimals of the section that would be shown. At two decimals -49 rounds to
    // zero and takes the positive section, while -50 rounds to 0.01 and keeps its sign.
    if (digitsOf(magnitude, decimals).isZero())
        return formatSection(0, positive, locale);
    const QString text = formatSection(magnitude, negative, locale);
    return ownSection ? text : u'-' + text;
}

std::optional<qint64> readAmount(const QString& text, const QLocale& locale)
{
    const QString separators = locale.decimalPoint();
    const QChar separator = separators.isEmpty() ? QChar(u',') : separators.at(0);

    // Beyond 10^15 units the count (about 9.2 * 10^14 units) is exceeded for sure,
    // so the integer part stops growing there and only the flag is kept.
    constexpr quint64 kIntegerLimit = 1'000'000'000'000'000ULL;
    bool negative = false;
    bool tooLarge = false;
    int separatorsSeen = 0;
    quint64 integer = 0;
    quint64 fraction = 0; // the first four decimals
    int fractionDigits = 0;
    int roundingDigit = 0; // the fifth decimal
    bool beyondRounding = false; // a non-zero decimal after the fifth

    for (const QChar c : text) {
        if (c == u'-' || c == u'(') {
            negative = true;
        } else if (c == separator) {
            ++separatorsSeen;
        } else if (c >= u'0' && c <= u'9') {
            const int digit = c.unicode() - u'0';
            if (separatorsSeen == 0) {
                integer = integer * 10 + digit;
                // Clamping at each digit keeps the next multiplication by ten far from overflow,
                // however long the text is.
                if (integer >= kIntegerLimit) {
                    tooLarge = true;
                    integer = kIntegerLimit;
                }
            } else if (fractionDigits < kCountDecimals) {
                fraction = fraction * 10 + digit;
                ++fractionDigits;
            } else if (fractionDigits == kCountDecimals) {
                roundingDigit = digit;
                ++fractionDigits;
            } else if (digit != 0) {
                beyondRounding = true;
            }
        }
    }
    if (separatorsSeen > 1 || tooLarge)
        return std::nullopt;

    // Scales short fractions up: "1,5" has one decimal, so 5 * 1000 is added to 10000, giving
    // 15000. The integer part is below 10^15 here, so the product stays under 10^19 and fits in 64
    // unsigned bits.
    quint64 count = integer * kCountScale + fraction * powerOfTen(kCountDecimals - std::min(fractionDigits, kCountDecimals));
    // "0,00005" stays 0, "0,00015" goes from 1 to 2, and "0,000051" becomes 1 because a non-zero
    // digit follows the five.
    if (roundingDigit > 5 || (roundingDigit == 5 && (beyondRounding || count % 2 == 1)))
        ++count;

    constexpr quint64 kLargestPositive = static_cast<quint64>(std::numeric_limits<qint64>::max());
    // Checked after rounding, which can itself push the count over the limit. The negative side
    // reaches one further, to 2^63.
    if (count > kLargestPositive + (negative ? 1 : 0))
        return std::nullopt;
    return negative ? static_cast<qint64>(0 - count) : static_cast<qint64>(count);
}

} // namespace NumberFormat
