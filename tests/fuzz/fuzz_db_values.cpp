// A fetched column as the server hands it over: the raw bytes of one XSQLVAR
// of each type we read, decoded and read as the fields read it (text,
// integer, float, date-time), and as the form turns a float into money.
//
// Input: one byte picks the column type, one the scale, the rest is the
// column's buffer. What the server guarantees is kept: a VARCHAR's length
// fits its buffer, a date lies in 0001-01-01 .. 9999-12-31, a time of day is
// less than a day, a boolean is 0 or 1.
#include "platform/exception.h"
#include "platform/win1252.h"
#include "registry/db/column_types.h"
#include "registry/db/database_error.h"
#include "registry/db/value.h"
#include "shell/currency/money.h"

#include <QDate>
#include <QLocale>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr short kTypes[] = {SQL_TEXT, SQL_VARYING, SQL_SHORT, SQL_LONG, SQL_INT64,
                            SQL_FLOAT, SQL_DOUBLE, SQL_TYPE_DATE, SQL_TYPE_TIME,
                            SQL_TIMESTAMP, SQL_BLOB, SQL_BOOLEAN, SQL_NULL};
constexpr ISC_TIME kTimeUnitsPerDay = 864000000;

// ISC_DATE counts days from 17 November 1858.
ISC_DATE serverDate(ISC_DATE raw)
{
    static const QDate epoch(1858, 11, 17);
    static const qint64 first = epoch.daysTo(QDate(1, 1, 1));
    static const qint64 last = epoch.daysTo(QDate(9999, 12, 31));
    return ISC_DATE(first + qint64(uint32_t(raw)) % (last - first + 1));
}

template <typename T>
std::optional<T> reading(T (*read)(const fbdb::Value&), const fbdb::Value& value)
{
    try {
        return read(value);
    } catch (const Exception&) {
        return std::nullopt;
    }
}

[[noreturn]] void fail(int line)
{
    std::fprintf(stderr, "fuzz_db_values: the check at line %d failed\n", line);
    std::abort();
}
// A macro for the line: clang 14 has no std::source_location.
#define require(ok) ((ok) ? void() : fail(__LINE__))

bool sameDouble(double a, double b)
{
    // The bits, on purpose: 0.0 and -0.0 are not the same value here.
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; // NOLINT(bugprone-suspicious-memory-comparison)
}

int fixedLength(short type)
{
    switch (type) {
    case SQL_SHORT: return sizeof(short);
    case SQL_LONG: return sizeof(ISC_LONG);
    case SQL_INT64: return sizeof(ISC_INT64);
    case SQL_FLOAT: return sizeof(float);
    case SQL_DOUBLE: return sizeof(double);
    case SQL_TYPE_DATE: return sizeof(ISC_DATE);
    case SQL_TYPE_TIME: return sizeof(ISC_TIME);
    case SQL_TIMESTAMP: return sizeof(ISC_TIMESTAMP);
    case SQL_BLOB: return sizeof(ISC_QUAD);
    case SQL_BOOLEAN: return 1;
    default: return 0;
    }
}

// Texts: what was read is what a save writes back, byte for byte.
void checkText(const fbdb::Value& value, const QByteArray& bytes)
{
    const QString text = fbdb::valueToString(value);
    require(Win1252::encode(text) == bytes);
    const std::optional<qint32> integer = reading(fbdb::valueToInteger, value);
    if (integer)
        require(text.trimmed().toInt() == *integer);
    reading(fbdb::valueToFloat, value);
    reading(fbdb::valueToDateTime, value);
}

void checkInteger(const fbdb::Value& value)
{
    const double expected = double(value.integer) * std::pow(10.0, value.scale);
    require(sameDouble(fbdb::valueToFloat(value), expected));
    const std::optional<qint32> integer = reading(fbdb::valueToInteger, value);
    if (value.scale == 0) {
        require(fbdb::valueToString(value) == QString::number(value.integer));
        const bool fits = value.integer >= INT32_MIN && value.integer <= INT32_MAX;
        require(integer.has_value() == fits && (!fits || *integer == value.integer));
    } else if (integer) {
        require(std::fabs(double(*integer) - expected) <= 0.5);
    }
}

// Floats: read unchanged, shown with 15 digits, and money either in range or
// refused with EConvertError.
void checkFloat(const fbdb::Value& value)
{
    const double number = fbdb::valueToFloat(value);
    require(sameDouble(number, value.days));
    const std::optional<qint32> integer = reading(fbdb::valueToInteger, value);
    if (integer)
        require(std::fabs(double(*integer) - number) <= 0.5);
    if (!std::isfinite(number))
        return;
    // Fifteen digits round the largest doubles past the largest double.
    if (std::fabs(number) < 1e308) {
        bool ok = false;
        const double shown = QLocale().toDouble(fbdb::valueToString(value), &ok);
        require(ok && std::fabs(shown - number) <= std::fabs(number) * 1e-14);
    }
    try {
        const qint64 money = Money::fromAmount(number);
        require(std::fabs(Money::toAmount(money) - number) <= 0.00005 + std::fabs(number) * 1e-15);
    } catch (const EConvertError&) {
        require(std::fabs(number) * 10000.0 >= 9.2e18);
    }
}

void checkDate(const fbdb::Value& value)
{
    require(sameDouble(fbdb::valueToDateTime(value), value.days));
    require(!fbdb::valueToString(value).isEmpty());
    reading(fbdb::valueToInteger, value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool locale = [] {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        return true;
    }();
    (void)locale;

    if (size < 2)
        return 0;
    const short type = kTypes[data[0] % std::size(kTypes)];
    const auto scaleByte = int8_t(data[1]);
    const uint8_t* rest = data + 2;
    const size_t restSize = std::min<size_t>(size - 2, 32767);

    XSQLVAR var{};
    var.sqltype = short(type | 1);
    const bool scaled = type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64;
    var.sqlscale = scaled ? short(-(std::abs(int(scaleByte)) % 19)) : 0;
    const fbdb::ColumnType& column = fbdb::columnType(var.sqltype);

    std::vector<long long> buffer(32768 / sizeof(long long) + 2, 0); // 8-byte aligned, as the descriptor's
    char* bytes = reinterpret_cast<char*>(buffer.data());
    if (type == SQL_TEXT) {
        var.sqllen = short(restSize);
        std::memcpy(bytes, rest, restSize);
    } else if (type == SQL_VARYING) {
        var.sqllen = short(restSize >= 2 ? restSize - 2 : 0);
        std::memcpy(bytes, rest, restSize);
        short length = 0;
        std::memcpy(&length, bytes, sizeof length);
        length = short(std::abs(int(length)) % (var.sqllen + 1));
        std::memcpy(bytes, &length, sizeof length);
    } else {
        var.sqllen = short(fixedLength(type));
        std::memcpy(bytes, rest, std::min<size_t>(restSize, size_t(var.sqllen)));
        if (type == SQL_TYPE_DATE || type == SQL_TIMESTAMP) {
            ISC_DATE date = 0;
            std::memcpy(&date, bytes, sizeof date);
            date = serverDate(date);
            std::memcpy(bytes, &date, sizeof date);
        }
        if (type == SQL_TYPE_TIME || type == SQL_TIMESTAMP) {
            const size_t at = type == SQL_TIMESTAMP ? sizeof(ISC_DATE) : 0;
            ISC_TIME time = 0;
            std::memcpy(&time, bytes + at, sizeof time);
            time %= kTimeUnitsPerDay;
            std::memcpy(bytes + at, &time, sizeof time);
        }
        if (type == SQL_BOOLEAN)
            bytes[0] = char(bytes[0] & 1);
    }
    var.sqldata = bytes;
    require(column.usedSize(bytes, var.sqllen) <= column.bufferSize(var.sqllen));

    fbdb::Value value = column.decode(bytes, var);
    switch (value.type) {
    case fbdb::Value::Type::Null:
        require(fbdb::valueToString(value).isNull() && fbdb::valueToInteger(value) == 0
                && fbdb::valueToFloat(value) == 0);
        break;
    case fbdb::Value::Type::Text: checkText(value, value.text); break;
    case fbdb::Value::Type::Blob: {
        // The reader puts the blob's content in the text before any reading.
        value.text = QByteArray(reinterpret_cast<const char*>(rest), qsizetype(restSize));
        checkText(value, value.text);
        break;
    }
    case fbdb::Value::Type::Integer: checkInteger(value); break;
    case fbdb::Value::Type::Boolean:
        require(fbdb::valueToString(value) == (value.integer ? QLatin1String("True") : QLatin1String("False")));
        break;
    case fbdb::Value::Type::Float: checkFloat(value); break;
    case fbdb::Value::Type::Date:
    case fbdb::Value::Type::Time:
    case fbdb::Value::Type::Timestamp: checkDate(value); break;
    }
    return 0;
}
