#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// One value as it crosses the client boundary: a parameter to send, or a
// cell decoded from a fetched row.
namespace fbdb {

struct Value {
    enum class Type { Null,
                      Text,
                      Integer,
                      Float,
                      Date,
                      Time,
                      Timestamp,
                      Blob,
                      Boolean };

    Type type = Type::Null;
    QByteArray text; // Text (Windows-1252 bytes)
    qint64 integer = 0; // Integer, scaled by 10^scale; Boolean
    short scale = 0;
    double days = 0; // Float, and the date-time types (days since 30/12/1899)
    // Blob: the stored id, as one number, so that callers compare and keep
    // ids without the engine's struct.
    quint64 blob = 0;

    static Value null() { return {}; }
    static Value fromText(QByteArray bytes);
    static Value fromInteger(qint64 value, short scale = 0);
    static Value fromFloat(double value);
    static Value fromTimestamp(double days);
    static Value fromBlob(quint64 id);

    bool isNull() const { return type == Type::Null; }
};

// Readings of a value, as the fields give them. A blob's content must be in
// text already (the reader fetches it).
QString valueToString(const Value& value);
qint32 valueToInteger(const Value& value);
double valueToFloat(const Value& value);
double valueToDateTime(const Value& value);

} // namespace fbdb
