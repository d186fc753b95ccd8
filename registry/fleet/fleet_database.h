#pragma once

#include "platform/exception.h"

#include <QString>
#include <QStringList>

// The statements of db/schema.sql, embedded at build time.
QStringList schemaStatements();

// A new, empty fleet database: the tables and indexes of the schema.
void createFleetDatabase(const QString& path, const QString& user, const QString& password);

// The role of the module's users: the schema grants it the rights on the
// fleet's tables, and the module names it when it attaches.
inline constexpr const char* kFleetRole = "FROTA_USUARIO";

// Why grantFleetRole gave nothing.
enum class GrantRefusal {
    Public, // every account of the server at once
    Administrator, // SYSDBA may do everything already
    Role, // a role of the database, not a user
    NoSuchUser, // the server has no such account
    UsersHidden, // only an administrator sees the other accounts
};

class EGrantRefused : public Exception {
public:
    EGrantRefused(GrantRefusal refusal, const QString& user)
        : Exception(user),
          refusal_(refusal) { }
    const char* className() const noexcept override { return "EGrantRefused"; }
    GrantRefusal refusal() const noexcept { return refusal_; }

private:
    GrantRefusal refusal_;
};

// Gives `user` the fleet role, as the database's owner (or an administrator).
// A database made before the role existed gets it first, with its rights.
// Only an account of the server gets it: PUBLIC, SYSDBA, a role's name and a
// name the server does not know raise EGrantRefused, before anything changes.
// The embedded engine keeps no accounts, so a local file takes any name:
// `accountMustExist` is false there.
void grantFleetRole(const QString& database, const QString& owner, const QString& password, const QString& user,
                    bool accountMustExist = true);

// Whether `name` can be a user name in a GRANT: letters, digits, "_" and
// "$", starting with a letter.
bool isPlainUserName(const QString& name);
