#include "registry/db/database_creation.h"

#include "platform/win1252.h"
#include "registry/db/handles.h"
#include "registry/db/status.h"

#include <QFile>
#include <QRegularExpression>

namespace {

constexpr unsigned short kDialect = 3;

// CREATE DATABASE takes no parameters, so every text goes in as a quoted
// literal with its quotes doubled.
QString quoted(const QString& text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

void executeImmediate(fbdb::DatabaseHandle& database, fbdb::TransactionHandle* transaction, const QByteArray& sql)
{
    isc_tr_handle none = 0;
    fbdb::Status status;
    isc_dsql_execute_immediate(status.get(), database.get(), transaction ? transaction->get() : &none, 0,
                               sql.constData(), kDialect, nullptr);
    status.check();
}

} // namespace

QStringList scriptStatements(const QString& text)
{
    // Statements end with ";" at the end of a line; "--" lines are comments.
    QStringList statements;
    QString current;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("--")) || (trimmed.isEmpty() && current.isEmpty()))
            continue;
        if (trimmed.endsWith(QLatin1Char(';'))) {
            current += line.left(line.lastIndexOf(QLatin1Char(';')));
            statements << current.trimmed();
            current.clear();
        } else {
            current += line + QLatin1Char('\n');
        }
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

void createDatabase(const QString& path, const QString& user, const QString& password,
                    const QStringList& statements)
{
    if (path.trimmed().isEmpty())
        fbdb::raiseError(QStringLiteral("Caminho do banco de dados não informado"));
    QString create = QStringLiteral("CREATE DATABASE %1").arg(quoted(path));
    if (!user.isEmpty())
        create += QStringLiteral(" USER %1").arg(quoted(user));
    if (!password.isEmpty())
        create += QStringLiteral(" PASSWORD %1").arg(quoted(password));
    create += QStringLiteral(" PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252");

    fbdb::DatabaseHandle database;
    // The file name travels in the file system's encoding, the rest is ASCII.
    const QByteArray sql = create.toUtf8();
    executeImmediate(database, nullptr, sql);

    fbdb::TransactionHandle transaction;
    transaction.start(database);
    for (const QString& statement : statements)
        executeImmediate(database, &transaction, Win1252::encode(statement));
    transaction.commit();
    database.detach();
}
