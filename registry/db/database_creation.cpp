#include "registry/db/database_creation.h"

#include "platform/win1252.h"
#include "registry/db/database_error.h"
#include "registry/db/handles.h"
#include "registry/db/parameter_block.h"
#include "registry/db/status.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <string.h>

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

// The operating system's error numbers of a status vector. A server sends
// them as text (isc_arg_interpreted), the English description of the number.
QList<long> systemErrors(const ISC_STATUS* vector)
{
    static const int known[] = {EEXIST, ENOENT, ENOTDIR, EACCES, EPERM, EROFS, ENOSPC};
    QList<long> found;
    for (const ISC_STATUS* cursor = vector; cursor < vector + ISC_STATUS_LENGTH - 1 && *cursor != isc_arg_end;) {
        if (cursor[0] == isc_arg_unix)
            found << long(cursor[1]);
        if (cursor[0] == isc_arg_interpreted && cursor[1])
            for (int number : known)
                if (std::strcmp(reinterpret_cast<const char*>(cursor[1]), ::strerrordesc_np(number)) == 0)
                    found << long(number);
        cursor += cursor[0] == isc_arg_cstring ? 3 : 2;
    }
    return found;
}

// The same numbers from the text of a refusal raised elsewhere, which keeps
// every line of the status vector.
QList<long> systemErrorsInText(const QString& message)
{
    static const int known[] = {EEXIST, ENOENT, ENOTDIR, EACCES, EPERM, EROFS, ENOSPC};
    QList<long> found;
    const QStringList lines = message.split(QLatin1Char('\n'));
    for (int number : known)
        if (lines.contains(QString::fromLocal8Bit(::strerrordesc_np(number))))
            found << long(number);
    return found;
}

bool outOfRoom(const QList<long>& system)
{
    return system.contains(ENOSPC);
}

// Why the server refused, for the user; the server's own text is English.
QString reasonOf(const EDatabaseError& error, const QList<long>& system)
{
    const QList<long>& codes = error.codes();
    if (codes.contains(isc_io_error) || codes.contains(isc_io_create_err)) {
        if (system.contains(EEXIST))
            return QStringLiteral("já existe um arquivo com esse nome no servidor. Ele não será substituído; "
                                  "escolha outro nome");
        if (system.contains(ENOENT) || system.contains(ENOTDIR))
            return QStringLiteral("a pasta do arquivo não existe no servidor");
        if (system.contains(EACCES) || system.contains(EPERM) || system.contains(EROFS))
            return QStringLiteral("o servidor não tem permissão para gravar nessa pasta");
        if (system.contains(ENOSPC))
            return QStringLiteral("o disco do servidor está cheio");
        return QStringLiteral("o servidor não conseguiu gravar o arquivo");
    }
    if (codes.contains(isc_charset_not_installed) || codes.contains(isc_charset_not_found))
        return QStringLiteral("o servidor não tem o conjunto de caracteres WIN1252 instalado");
    switch (error.fault()) {
    case DatabaseFault::WrongLogin:
        return QStringLiteral("usuário ou senha incorretos");
    case DatabaseFault::Unreachable:
    case DatabaseFault::NotAnswering:
    case DatabaseFault::ConnectionLost:
        return QStringLiteral("o servidor não foi encontrado ou não aceita conexões");
    case DatabaseFault::NoPermission:
        return QStringLiteral("o usuário não tem permissão para criar bancos de dados nesse servidor");
    default:
        return QString();
    }
}

[[noreturn]] void raiseCreationError(const ISC_STATUS* vector)
{
    const EDatabaseError error = fbdb::errorOf(vector);
    const QList<long> system = systemErrors(vector);
    throw EDatabaseCreationError(error, reasonOf(error, system), outOfRoom(system));
}

void executeImmediate(fbdb::DatabaseHandle& database, fbdb::TransactionHandle* transaction, const QByteArray& sql)
{
    isc_tr_handle none = 0;
    fbdb::Status status;
    ISC_STATUS* vector = status.get();
    isc_dsql_execute_immediate(vector, database.get(), transaction ? transaction->get() : &none, 0, sql.constData(),
                               kDialect, nullptr);
    if (status.failed())
        raiseCreationError(vector);
}

enum class Dropped { Yes,
                     NothingThere,
                     No };

Dropped dropOnNewAttachment(const QString& path, const QString& user, const QString& password) noexcept
{
    fbdb::ParameterBlock dpb;
    if (!user.isEmpty())
        dpb.userName(user);
    if (!password.isEmpty())
        dpb.password(password);
    // An attachment that failed to drop it may linger a moment on the server.
    const QDeadlineTimer deadline(10000);
    while (true) {
        try {
            fbdb::DatabaseHandle database;
            database.attach(QFile::encodeName(path), dpb.bytes());
            database.drop();
            return Dropped::Yes;
        } catch (const EDatabaseError& error) {
            if (error.fault() == DatabaseFault::NoSuchFile)
                return Dropped::NothingThere;
            if (error.fault() != DatabaseFault::LockTimeout || deadline.hasExpired())
                return Dropped::No;
        } catch (...) {
            return Dropped::No;
        }
        QThread::msleep(100);
    }
}

// The half-made database goes; a failure to drop it leaves the first error
// to tell. An attachment whose writes failed may not drop what it made, so
// a new one tries again.
void dropHalfMade(fbdb::DatabaseHandle& database, const QString& path, const QString& user,
                  const QString& password) noexcept
{
    try {
        if (database.attached()) {
            database.drop();
            return;
        }
    } catch (...) {
    }
    dropOnNewAttachment(path, user, password);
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
    try {
        executeImmediate(database, nullptr, sql);
    } catch (EDatabaseCreationError& error) {
        // CREATE DATABASE never opens an existing file, so what it wrote
        // before the disk filled is its own, and goes if the engine takes it
        // for a database.
        if (error.outOfRoom() && dropOnNewAttachment(path, user, password) == Dropped::No)
            error.setLeftBehind(path);
        throw;
    }

    try {
        fbdb::TransactionHandle transaction;
        try {
            transaction.start(database);
            for (const QString& statement : statements)
                executeImmediate(database, &transaction, Win1252::encode(statement));
            transaction.commit();
        } catch (...) {
            if (transaction.active())
                transaction.rollback();
            throw;
        }
        database.detach();
    } catch (const EDatabaseCreationError&) {
        dropHalfMade(database, path, user, password);
        throw;
    } catch (const EDatabaseError& error) {
        dropHalfMade(database, path, user, password);
        const QList<long> system = systemErrorsInText(error.message());
        throw EDatabaseCreationError(error, reasonOf(error, system), outOfRoom(system));
    } catch (...) {
        dropHalfMade(database, path, user, password);
        throw;
    }
}

bool dropDatabase(const QString& path, const QString& user, const QString& password) noexcept
{
    return dropOnNewAttachment(path, user, password) == Dropped::Yes;
}
