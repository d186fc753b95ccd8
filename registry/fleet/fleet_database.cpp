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
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return plain.match(name).hasMatch();
}

void grantFleetRole(const QString& database, const QString& owner, const QString& password, const QString& user)
{
    if (!isPlainUserName(user))
        fbdb::raiseError(QStringLiteral("Nome de usuário inválido: \"%1\"").arg(user));
    const QString role = QString::fromLatin1(kFleetRole);
    Connection connection;
    connection.setDatabaseName(database);
    connection.params() << QStringLiteral("user_name=") + owner << QStringLiteral("password=") + password;
    connection.open();
    Transaction transaction(&connection);
    Query query(&connection, &transaction);
    const auto run = [&](const QString& sql) {
        transaction.restart();
        query.clearSql();
        query.addSql(sql);
        query.execSql();
        transaction.commit();
    };

    transaction.start();
    query.addSql(QStringLiteral("SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME = '%1'").arg(role));
    query.open();
    const bool roleExists = query.field(0).asInteger() > 0;
    query.close();
    transaction.commit();
    // The schema's own statements for the role, so they are written once.
    if (!roleExists)
        for (const QString& statement : schemaStatements())
            if (statement.contains(role))
                run(statement);
    run(QStringLiteral("GRANT %1 TO USER %2").arg(role, user));
    connection.close();
}
