#pragma once

#include <QString>

// The CSV export's floor: the whole fleet fetched by the client library
// straight (one statement, one reused XSQLDA) and written as the export's
// bytes through one plain buffered write. Nothing else is done for a row.
namespace bench {

void writeCsvFloor(const QString& database, const QString& path);

} // namespace bench
