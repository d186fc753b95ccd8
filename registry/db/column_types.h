#pragma once

#include "registry/db/field_def.h"
#include "registry/db/value.h"

#include <ibase.h>

// The one table of the column types we handle. Each entry says how big its
// buffer is, how much of it a fetched row keeps, how to read it and how to
// write a value into it.
namespace fbdb {

struct ColumnType {
    short sqlType; // without the nullable bit
    const char* name;
    FieldKind kind;
    // Buffer bytes for a column described with this sqllen.
    int (*bufferSize)(short sqllen);
    // Bytes of a filled buffer worth keeping (a VARCHAR keeps its length only).
    int (*usedSize)(const char* data, short sqllen);
    Value (*decode)(const char* data, const XSQLVAR& var);
    // Writes value into var's buffer; var's sqltype/sqllen are already set.
    void (*encode)(const Value& value, XSQLVAR& var);
};

// The entry for an XSQLVAR's type; raises for a type we do not handle.
const ColumnType& columnType(short sqlType);

// The type a parameter value travels as, and the sqllen it needs.
short wireType(const Value& value, short* sqllen);

} // namespace fbdb
