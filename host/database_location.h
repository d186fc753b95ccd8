#pragma once

#include <QString>

// What the host hands the module to reach its database.
struct DatabaseLogin {
    QString database;
    QString user;
    QString password;
};

namespace DatabaseLocation {

// The demo database in the user's data folder, where ./setup.sh puts it too:
// ${XDG_DATA_HOME:-$HOME/.local/share}/frota/frota.fdb.
QString defaultDatabasePath();

// ISC_USER, as the Firebird client reads it, else SYSDBA.
QString defaultUserName();

// A local file opens through the embedded engine; "host:path" and
// "host/port:path" name a server.
bool isLocal(const QString& database);

// Local files as absolute paths, so the module and the engine agree on them
// whatever the working folder; server paths as given.
QString normalized(const QString& database);

// A local database whose file is there; a server database counts as existing.
bool exists(const QString& database);

} // namespace DatabaseLocation
