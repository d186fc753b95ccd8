#pragma once

#include <QString>
#include <QStringList>

// The statements of db/schema.sql, embedded at build time.
QStringList schemaStatements();

// A new, empty fleet database: the tables and indexes of the schema.
void createFleetDatabase(const QString& path, const QString& user, const QString& password);

// The role of the module's users: the schema grants it the rights on the
// fleet's tables, and the module names it when it attaches.
inline constexpr const char* kFleetRole = "FROTA_USUARIO";

// Gives `user` the fleet role, as the database's owner (or an administrator).
// A database made before the role existed gets it first, with its rights.
void grantFleetRole(const QString& database, const QString& owner, const QString& password, const QString& user);

// Whether `name` can be a user name in a GRANT: letters, digits, "_" and
// "$", starting with a letter.
bool isPlainUserName(const QString& name);
