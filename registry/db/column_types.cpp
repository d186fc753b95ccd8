/*
 * Converts between the client library's column buffers and Value through one table with an entry
 * per SQL type. For a fetched column, columnType finds the entry whose functions size the buffer
 * and decode it. For a parameter, wireType picks type and length from the value, and that type's
 * entry encodes it. More types are read than written, so some entries have no encoder.
 */
#include "registry/db/column_types.h"

#include "registry/db/blob_id.h"
#include "registry/db/date_time.h"
#include "registry/db/status.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace fbdb {

namespace {

// ISC_DATE counts days from 17 November 1858; ours from 30 December 1899.
constexpr int kEpochOffset = 15018;
constexpr double kTimeUnitsPerDay = 864000000.0; // ISC_TIME: 1/10000 s

// Copies the bytes out instead of casting the pointer, so data need not be aligned for T.
template <typename T>
T load(const char* data)
{
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

template <typename T>
void store(XSQLVAR& var, T value)
{
    std::memcpy(var.sqldata, &value, sizeof value);
}

int fixedSize(short sqllen)
{
    return sqllen;
}
int fixedUsed(const char*, short sqllen)
{
    return sqllen;
}
// A VARCHAR buffer starts with a two-byte length that sqllen does not count: sqllen 10 needs 12
// bytes.
int varyingSize(short sqllen)
{
    return sqllen + int(sizeof(short));
}
// Goes by the stored length, not the declared one: "abc" in a VARCHAR of 10 bytes uses 5 of the
// buffer's 12.
int varyingUsed(const char* data, short)
{
    return int(sizeof(short)) + load<short>(data);
}

// Day 15018 of the engine becomes day 0 here, and a time of 216000000 units becomes 0.25, six in
// the morning.
double daysOf(ISC_DATE date, ISC_TIME time)
{
    return DateTime::join(date - kEpochOffset, double(time) / kTimeUnitsPerDay);
}

ISC_TIMESTAMP timestampOf(double days)
{
    const DateTime::DayAndTime parts = DateTime::split(days, qint64(kTimeUnitsPerDay));
    return ISC_TIMESTAMP{ISC_DATE(parts.day + kEpochOffset), ISC_TIME(parts.time)};
}

Value withType(Value value, Value::Type type)
{
    value.type = type;
    return value;
}

// Takes all sqllen bytes, the blanks that pad a CHAR included, since the buffer holds no length of
// its own.
Value decodeText(const char* data, const XSQLVAR& var)
{
    return Value::fromText(QByteArray(data, var.sqllen));
}
Value decodeVarying(const char* data, const XSQLVAR&)
{
    return Value::fromText(QByteArray(data + sizeof(short), load<short>(data)));
}
// The integer stays unscaled and the scale goes with it: 1234 with sqlscale -2 stands for 12.34.
Value decodeShort(const char* data, const XSQLVAR& var)
{
    return Value::fromInteger(load<short>(data), var.sqlscale);
}
Value decodeLong(const char* data, const XSQLVAR& var)
{
    return Value::fromInteger(load<ISC_LONG>(data), var.sqlscale);
}
Value decodeInt64(const char* data, const XSQLVAR& var)
{
    return Value::fromInteger(load<ISC_INT64>(data), var.sqlscale);
}
Value decodeFloat(const char* data, const XSQLVAR&)
{
    return Value::fromFloat(load<float>(data));
}
Value decodeDouble(const char* data, const XSQLVAR&)
{
    return Value::fromFloat(load<double>(data));
}
Value decodeDate(const char* data, const XSQLVAR&)
{
    return withType(Value::fromTimestamp(daysOf(load<ISC_DATE>(data), 0)), Value::Type::Date);
}
Value decodeTime(const char* data, const XSQLVAR&)
{
    return withType(Value::fromTimestamp(double(load<ISC_TIME>(data)) / kTimeUnitsPerDay), Value::Type::Time);
}
Value decodeTimestamp(const char* data, const XSQLVAR&)
{
    const auto stamp = load<ISC_TIMESTAMP>(data);
    return Value::fromTimestamp(daysOf(stamp.timestamp_date, stamp.timestamp_time));
}
// Only the id is decoded; the blob's content is not read here.
Value decodeBlob(const char* data, const XSQLVAR&)
{
    return Value::fromBlob(blobKey(load<ISC_QUAD>(data)));
}
Value decodeBoolean(const char* data, const XSQLVAR&)
{
    Value v = Value::fromInteger(*data ? 1 : 0);
    v.type = Value::Type::Boolean;
    return v;
}
Value decodeNull(const char*, const XSQLVAR&)
{
    return Value::null();
}

// Reads sqllen bytes from the text, so sqllen must not exceed its size; wireType sets the two
// equal.
void encodeText(const Value& value, XSQLVAR& var)
{
    std::memcpy(var.sqldata, value.text.constData(), size_t(var.sqllen));
}
// The narrowing loses nothing as long as the type came from wireType, which picks SQL_LONG only
// for values in its range.
void encodeLong(const Value& value, XSQLVAR& var)
{
    store(var, ISC_LONG(value.integer));
}
void encodeInt64(const Value& value, XSQLVAR& var)
{
    store(var, ISC_INT64(value.integer));
}
// A Float value keeps its number in days, the same field that dates use.
void encodeDouble(const Value& value, XSQLVAR& var)
{
    store(var, value.days);
}
void encodeTimestamp(const Value& value, XSQLVAR& var)
{
    store(var, timestampOf(value.days));
}
void encodeBlob(const Value& value, XSQLVAR& var)
{
    store(var, blobQuad(value.blob));
}

// Each type that wireType can return needs an encoder here; the entries with nullptr are types it
// does not return.
const ColumnType kTypes[] = {
    {SQL_TEXT, "CHAR", FieldKind::Text, fixedSize, fixedUsed, decodeText, encodeText},
    {SQL_VARYING, "VARCHAR", FieldKind::Text, varyingSize, varyingUsed, decodeVarying, nullptr},
    {SQL_SHORT, "SMALLINT", FieldKind::Integer, fixedSize, fixedUsed, decodeShort, nullptr},
    {SQL_LONG, "INTEGER", FieldKind::Integer, fixedSize, fixedUsed, decodeLong, encodeLong},
    {SQL_INT64, "BIGINT", FieldKind::Integer, fixedSize, fixedUsed, decodeInt64, encodeInt64},
    {SQL_FLOAT, "FLOAT", FieldKind::Float, fixedSize, fixedUsed, decodeFloat, nullptr},
    {SQL_DOUBLE, "DOUBLE PRECISION", FieldKind::Float, fixedSize, fixedUsed, decodeDouble, encodeDouble},
    {SQL_TYPE_DATE, "DATE", FieldKind::Date, fixedSize, fixedUsed, decodeDate, nullptr},
    {SQL_TYPE_TIME, "TIME", FieldKind::Date, fixedSize, fixedUsed, decodeTime, nullptr},
    {SQL_TIMESTAMP, "TIMESTAMP", FieldKind::Date, fixedSize, fixedUsed, decodeTimestamp, encodeTimestamp},
    {SQL_BLOB, "BLOB", FieldKind::Blob, fixedSize, fixedUsed, decodeBlob, encodeBlob},
    {SQL_BOOLEAN, "BOOLEAN", FieldKind::Integer, fixedSize, fixedUsed, decodeBoolean, nullptr},
    {SQL_NULL, "NULL", FieldKind::Text, fixedSize, fixedUsed, decodeNull, nullptr},
};

} // namespace

const ColumnType& columnType(short sqlType)
{
    // The lowest bit only marks the column as nullable: 449, a nullable VARCHAR, is looked up as
    // 448.
    const short type = short(sqlType & ~1);
    for (const ColumnType& entry : kTypes)
        if (entry.sqlType == type)
            return entry;
    raiseError(QStringLiteral("Tipo de coluna não suportado: %1").arg(type));
}

short wireType(const Value& value, short* sqllen)
{
    switch (value.type) {
    case Value::Type::Text:
        if (value.text.size() > std::numeric_limits<short>::max())
            raiseError(QStringLiteral("Texto longo demais para o parâmetro (%1 bytes)").arg(value.text.size()));
        *sqllen = short(value.text.size());
        return SQL_TEXT;
    case Value::Type::Integer:
    case Value::Type::Boolean:
        // 3000000000 does not fit four bytes and goes as BIGINT, as does a value with a scale,
        // however small.
        if (value.scale == 0 && value.integer >= std::numeric_limits<ISC_LONG>::min()
            && value.integer <= std::numeric_limits<ISC_LONG>::max()) {
            *sqllen = sizeof(ISC_LONG);
            return SQL_LONG;
        }
        *sqllen = sizeof(ISC_INT64);
        return SQL_INT64;
    case Value::Type::Float:
        *sqllen = sizeof(double);
        return SQL_DOUBLE;
    case Value::Type::Date:
    case Value::Type::Time:
    case Value::Type::Timestamp:
        *sqllen = sizeof(ISC_TIMESTAMP);
        // Dates and times travel as a full timestamp too, so the entries for DATE and TIME need no
        // encoder.
        return SQL_TIMESTAMP;
    case Value::Type::Blob:
        *sqllen = sizeof(ISC_QUAD);
        return SQL_BLOB;
    case Value::Type::Null:
        break;
    }
    *sqllen = 0;
    // A null has no type of its own. No table entry has type 0, so columnType would raise for it:
    // callers must handle null before the lookup.
    return 0;
}

} // namespace fbdb
