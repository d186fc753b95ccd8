/*
 * Builds values of each kind and reads them back as text, a 32-bit integer, a double or a
 * date-time number, with a switch on the type choosing the path. Text and Blob go through
 * valueToString() first and are then parsed, so the numeric and date readings depend on its
 * decoding. Formatting takes its locale details from a cache kept per thread, which floatText()
 * and shortDateText() use to skip the slower locale formatter in common cases. An integer out of
 * range goes to raiseError(); text that does not parse throws EConvertError.
 */
#include "registry/db/value.h"

#include "platform/exception.h"
#include "platform/win1252.h"
#include "registry/db/date_time.h"
#include "registry/db/status.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <limits>

namespace fbdb {

Value Value::fromText(QByteArray bytes)
{
    Value v;
    v.type = Type::Text;
    v.text = std::move(bytes);
    return v;
}

Value Value::fromInteger(qint64 value, short scale)
{
    Value v;
    v.type = Type::Integer;
    v.integer = value;
    v.scale = scale;
    return v;
}

// Shares the days field with the date-time types; only the type tells a plain number from a day
// count.
Value Value::fromFloat(double value)
{
    Value v;
    v.type = Type::Float;
    v.days = value;
    return v;
}

Value Value::fromTimestamp(double days)
{
    Value v;
    v.type = Type::Timestamp;
    v.days = days;
    return v;
}

// Only the id is set: until the content is put in text, valueToString() gives an empty string for
// it.
Value Value::fromBlob(quint64 id)
{
    Value v;
    v.type = Type::Blob;
    v.blob = id;
    return v;
}

namespace {

// 12345 with scale -2 gives 123.45. The integer passes through a double, so beyond 2^53 its last
// digits can be lost.
double scaled(qint64 integer, short scale)
{
    return double(integer) * std::pow(10.0, scale);
}

// The default locale as the readings use it, made again only when the
// default changes: building it for every cell was most of a grid row's cost.
struct Readings {
    QLocale base{QLocale::C};
    QLocale plain{QLocale::C}; // no group separators
    QChar decimalPoint;
    QChar minus;
    bool westernDigits = false;
    QString shortDate;
    bool dayMonthYear = false; // "dd/MM/yyyy", written without the formatter
};

const Readings& readings()
{
    // One copy per thread, so no lock is needed. The reference returned sees new contents when a
    // later call on the same thread finds another default locale.
    thread_local Readings cached;
    thread_local bool made = false;
    const QLocale current;
    if (!made || !(cached.base == current)) {
        cached.base = current;
        cached.plain = current;
        cached.plain.setNumberOptions(QLocale::OmitGroupSeparator);
        const QString point = current.decimalPoint(), minus = current.negativeSign();
        // A sign that is not exactly one UTF-16 unit is left null, which turns westernDigits off
        // and sends floatText() to the locale.
        cached.decimalPoint = point.size() == 1 ? point[0] : QChar();
        cached.minus = minus.size() == 1 ? minus[0] : QChar();
        cached.westernDigits = current.zeroDigit() == QLatin1String("0") && !cached.decimalPoint.isNull()
                               && !cached.minus.isNull();
        cached.shortDate = current.dateFormat(QLocale::ShortFormat);
        cached.dayMonthYear = cached.shortDate == QLatin1String("dd/MM/yyyy");
        made = true;
    }
    return cached;
}

const QLocale& plainLocale()
{
    return readings().plain;
}

// As the plain locale writes a double with 15 significant digits ('g'):
// the shortest such digits, the locale's decimal point and minus sign. A
// number that needs an exponent, or a locale with other digits, goes to the
// locale itself.
QString floatText(double value)
{
    const Readings& r = readings();
    if (value == 0)
        value = 0; // the locale writes no sign on a negative zero
    char digits[40];
    // Fifteen digits hide the binary tail: 0.1 + 0.2 comes out as 0.3.
    const auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 15);
    // Infinity and NaN are written as letters without an "e", so the loop below would let them
    // through; they are caught here.
    if (!r.westernDigits || written.ec != std::errc() || !std::isfinite(value))
        return r.plain.toString(value, 'g', 15);
    QString text(written.ptr - digits, Qt::Uninitialized);
    QChar* out = text.data();
    for (const char* p = digits; p != written.ptr; ++p, ++out) {
        // General format turns to an exponent from 1e15 upwards and below 0.0001.
        if (*p == 'e')
            return r.plain.toString(value, 'g', 15);
        *out = *p == '.' ? r.decimalPoint : *p == '-' ? r.minus
                                                      : QChar(QLatin1Char(*p));
    }
    return text;
}

QString shortDateText(const QDate& date)
{
    const Readings& r = readings();
    // The digits below are laid out for a four-digit year; other years and invalid dates go to the
    // formatter.
    if (!r.dayMonthYear || !date.isValid() || date.year() < 1000 || date.year() > 9999)
        return r.base.toString(date, r.shortDate);
    const int day = date.day(), month = date.month(), year = date.year();
    // For 7 March 2024 the year gives 2, 0, 2, 4 and the leading zeros come from day / 10 and
    // month / 10: "07/03/2024".
    const char16_t text[10] = {char16_t(u'0' + day / 10), char16_t(u'0' + day % 10), u'/',
                               char16_t(u'0' + month / 10), char16_t(u'0' + month % 10), u'/',
                               char16_t(u'0' + year / 1000), char16_t(u'0' + year / 100 % 10),
                               char16_t(u'0' + year / 10 % 10), char16_t(u'0' + year % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

QString scaledToString(qint64 integer, short scale)
{
    if (scale >= 0)
        return QString::number(integer) + QString(scale, QLatin1Char('0'));
    // The scale sets the number of decimals, so trailing zeros stay: 500 with scale -2 has two
    // zeros after the decimal point.
    return plainLocale().toString(scaled(integer, scale), 'f', -scale);
}

QString dateTimeToString(const Value& value)
{
    // A DATE has no time of day, so no local time to work out either.
    if (value.type == Value::Type::Date)
        return shortDateText(DateTime::toQDate(value.days));
    const QDateTime moment = DateTime::toQDateTime(value.days);
    const QString date = shortDateText(moment.date());
    const QString time = moment.time().toString(QStringLiteral("hh:mm:ss"));
    switch (value.type) {
    case Value::Type::Date: return date;
    case Value::Type::Time: return time;
    // The test is in milliseconds but the text stops at seconds: half a second past midnight still
    // shows 00:00:00, and only exact midnight drops the time.
    default: return moment.time().msecsSinceStartOfDay() == 0 ? date : date + QLatin1Char(' ') + time;
    }
}

qint32 checkedInteger(double number)
{
    // Rounded before the range test, so 2147483647.4 passes and 2147483647.5 does not; 2.5 gives 2
    // and 3.5 gives 4.
    const double rounded = std::nearbyint(number); // halves to even
    // Written as a negation so that NaN, which fails both comparisons, is refused too.
    if (!(rounded >= std::numeric_limits<qint32>::min() && rounded <= std::numeric_limits<qint32>::max()))
        raiseError(QStringLiteral("Valor fora do intervalo de um inteiro: %1").arg(number));
    return qint32(rounded);
}

} // namespace

QString valueToString(const Value& value)
{
    switch (value.type) {
    case Value::Type::Null: return QString();
    case Value::Type::Text:
    case Value::Type::Blob: return Win1252::decode(value.text);
    case Value::Type::Integer: return scaledToString(value.integer, value.scale);
    case Value::Type::Float: return floatText(value.days);
    case Value::Type::Boolean: return value.integer ? QStringLiteral("True") : QStringLiteral("False");
    case Value::Type::Date:
    case Value::Type::Time:
    case Value::Type::Timestamp: return dateTimeToString(value);
    }
    return QString();
}

qint32 valueToInteger(const Value& value)
{
    switch (value.type) {
    case Value::Type::Null: return 0;
    case Value::Type::Integer:
        if (value.scale == 0) {
            if (value.integer < std::numeric_limits<qint32>::min() || value.integer > std::numeric_limits<qint32>::max())
                raiseError(QStringLiteral("Valor fora do intervalo de um inteiro: %1").arg(value.integer));
            return qint32(value.integer);
        }
        // The fraction is rounded, not refused: 12345 with scale -2 is 123.45 and gives 123.
        return checkedInteger(scaled(value.integer, value.scale));
    case Value::Type::Boolean: return value.integer ? 1 : 0;
    case Value::Type::Text:
    case Value::Type::Blob: {
        const QString text = valueToString(value);
        bool ok = false;
        // QString::toInt() ignores the default locale and takes whole numbers only. Text "12.5"
        // throws, though a Float of 12.5 gives 12; empty text throws, though Null gives 0.
        const qint32 result = text.trimmed().toInt(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return result;
    }
    // Float and the date-time types: a day count of 45000.75 rounds up to 45001.
    default: return checkedInteger(value.days);
    }
}

double valueToFloat(const Value& value)
{
    switch (value.type) {
    case Value::Type::Null: return 0;
    case Value::Type::Integer:
    case Value::Type::Boolean: return scaled(value.integer, value.scale);
    case Value::Type::Text:
    case Value::Type::Blob: {
        const QString text = valueToString(value);
        bool ok = false;
        // Read with the default locale's separators: under Brazilian Portuguese "1.234,5" is
        // 1234.5.
        const double result = QLocale().toDouble(text.trimmed(), &ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        return result;
    }
    default: return value.days;
    }
}

double valueToDateTime(const Value& value)
{
    switch (value.type) {
    case Value::Type::Text:
    case Value::Type::Blob: {
        const QString text = valueToString(value).trimmed();
        // The whole text must match the short date format, so a date followed by a time is
        // refused.
        const QDate date = QLocale().toDate(text, QLocale::ShortFormat);
        if (!date.isValid())
            throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
        return DateTime::fromQDate(date);
    }
    // Numbers are taken as day counts, and Null gives 0, which is 30/12/1899.
    default: return valueToFloat(value);
    }
}

} // namespace fbdb
