/*
 * Creates a database from the embedded schema and grants the fleet role to one user. The grant
 * works on a connection of its own: it checks the name's form, then asks the database about roles
 * and accounts, and only after the last refusal writes anything. Where the role is absent, the
 * schema statements that mention it run before the GRANT.
 */
#include "registry/fleet/fleet_database.h"

#include "frota/schema_sql.h"
#include "registry/db/connection.h"
#include "registry/db/database_creation.h"
#include "registry/db/query.h"
#include "registry/db/status.h"
#include "registry/db/transaction.h"

#include <QRegularExpression>

QStringList schemaStatements()
{
    return scriptStatements(QString::fromUtf8(kSchemaSql));
}

void createFleetDatabase(const QString& path, const QString& user, const QString& password)
{
    createDatabase(path, user, password, schemaStatements());
}

bool isPlainUserName(const QString& name)
{
    // A letter and up to 62 more letters, digits, "_" or "$": "ANA_2" matches, "_ANA" and "2ANA"
    // do not.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return plain.match(name).hasMatch();
}

void grantFleetRole(const QString& database, const QString& owner, const QString& password, const QString& user,
                    bool accountMustExist)
{
    // The name becomes part of the GRANT's text, not a parameter, so its form is checked before
    // anything else is done with it.
    if (!isPlainUserName(user))
        fbdb::raiseError(QStringLiteral("Nome de usuário inválido: \"%1\"").arg(user));
    // Unquoted, as the GRANT below takes it.
    const QString name = user.toUpper();
    if (name == QLatin1String("PUBLIC"))
        throw EGrantRefused(GrantRefusal::Public, name);
    if (name == QLatin1String("SYSDBA"))
        throw EGrantRefused(GrantRefusal::Administrator, name);
    const QString role = QString::fromLatin1(kFleetRole);
    Connection connection;
    connection.setDatabaseName(database);
    connection.params() << QStringLiteral("user_name=") + owner << QStringLiteral("password=") + password;
    connection.open();
    Transaction transaction(&connection);
    Query query(&connection, &transaction);
    // Each statement is committed by itself, so the role and its rights are in place before the
    // GRANT that names it. If a later statement fails, the earlier ones stay.
    const auto run = [&](const QString& sql) {
        transaction.restart();
        query.clearSql();
        query.addSql(sql);
        query.execSql();
        transaction.commit();
    };

    // For a SELECT COUNT(*) with one parameter, which takes `value`; such a query gives one row
    // even when nothing matches.
    const auto count = [&](const QString& sql, const QString& value) {
        transaction.restart();
        query.clearSql();
        query.addSql(sql);
        query.setParamText(0, value);
        query.open();
        const int found = query.field(0).asInteger();
        query.close();
        transaction.commit();
        return found;
    };

    const bool roleExists = count(QStringLiteral("SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME = :NOME"), role) > 0;
    if (count(QStringLiteral("SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME = :NOME"), name) > 0)
        throw EGrantRefused(GrantRefusal::Role, name);
    // Users of every user manager of the server. Others than an administrator
    // see their own account alone, so a name missing there says nothing.
    if (accountMustExist && count(QStringLiteral("SELECT COUNT(*) FROM SEC$USERS WHERE SEC$USER_NAME = :NOME"), name) == 0) {
        // RDB$DATABASE holds a single row, so this counts 1 for an administrator and 0 for others:
        // SYSDBA, a session in the RDB$ADMIN role, or an account marked as administrator.
        const bool administrator = count(QStringLiteral("SELECT COUNT(*) FROM RDB$DATABASE WHERE CURRENT_USER = :NOME OR CURRENT_ROLE = 'RDB$ADMIN' "
                                                        "OR EXISTS (SELECT 1 FROM SEC$USERS WHERE SEC$USER_NAME = CURRENT_USER AND SEC$ADMIN)"),
                                         QStringLiteral("SYSDBA"))
                                   > 0;
        throw EGrantRefused(administrator ? GrantRefusal::NoSuchUser : GrantRefusal::UsersHidden, name);
    }
    // The schema's own statements for the role, so they are written once.
    if (!roleExists)
        for (const QString& statement : schemaStatements())
            if (statement.contains(role))
                run(statement);
    run(QStringLiteral("GRANT %1 TO USER %2").arg(role, user));
    connection.close();
}
