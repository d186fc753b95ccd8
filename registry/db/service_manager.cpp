#include "registry/db/service_manager.h"

#include "platform/partial_file.h"
#include "registry/db/connection.h"
#include "registry/db/database_file_identity.h"
#include "registry/db/handles.h"
#include "registry/db/parameter_block.h"
#include "registry/db/query.h"
#include "registry/db/status.h"
#include "registry/db/transaction.h"

#include <ibase.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace ServiceManager {

namespace {

// The lines that end a backup and a restore that went all the way; without
// them the service stopped short, even when it reported no error.
const QLatin1String kBackupDone("closing file, committing, and finishing");
const QLatin1String kRestoreDone("finishing, closing, and going home");

// gbak's own codes, not among ibase.h's named ones.
constexpr long kNotABackupCode = 336330797L; // expected backup description record
constexpr long kDiskFullCode = 336331022L; // free disk space exhausted

// Rows between two counts in the verbose output: often enough for a progress
// bar, rarely enough not to flood it.
constexpr int kCountInterval = 500;

struct Target {
    QByteArray service; // "service_mgr", or "host[/port]:service_mgr"
    QByteArray path; // the database as the service's side sees it
};

Target targetOf(const QString& database)
{
    const QString trimmed = database.trimmed();
    if (!onServer(trimmed))
        return {QByteArrayLiteral("service_mgr"), QFile::encodeName(trimmed)};
    const qsizetype colon = trimmed.indexOf(u':');
    return {trimmed.left(colon).toUtf8() + ":service_mgr", trimmed.mid(colon + 1).toUtf8()};
}

QByteArray serverPath(const QString& path, bool server)
{
    return server ? path.toUtf8() : QFile::encodeName(path);
}

void appendItem(QByteArray& block, char tag, const QByteArray& value)
{
    block.append(tag).append(char(value.size() & 0xff)).append(char((value.size() >> 8) & 0xff)).append(value);
}

void appendNumber(QByteArray& block, char tag, quint32 value)
{
    block.append(tag);
    for (int shift = 0; shift < 32; shift += 8)
        block.append(char((value >> shift) & 0xff));
}

QByteArray attachBlock(const Login& login)
{
    QByteArray block;
    block.append(char(isc_spb_version)).append(char(isc_spb_current_version));
    const QByteArray user = login.user.toUtf8();
    const QByteArray password = login.password.toUtf8();
    if (user.size() > 255 || password.size() > 255)
        throw EServiceError(ServiceFault::WrongLogin, QStringLiteral("Usuário ou senha longos demais."));
    block.append(char(isc_spb_user_name)).append(char(user.size())).append(user);
    if (!password.isEmpty())
        block.append(char(isc_spb_password)).append(char(password.size())).append(password);
    return block;
}

// An errno of the status vector (isc_arg_unix), 0 when there is none.
int systemErrorOf(const ISC_STATUS* vector)
{
    for (const ISC_STATUS* cursor = vector; cursor < vector + ISC_STATUS_LENGTH - 1 && *cursor != isc_arg_end;) {
        if (cursor[0] == isc_arg_unix)
            return int(cursor[1]);
        cursor += cursor[0] == isc_arg_cstring ? 3 : 2;
    }
    return 0;
}

ServiceFault classify(const EDatabaseError& error, int systemError)
{
    const auto has = [&](long code) { return error.hasCode(code); };
    if (error.fault() == DatabaseFault::WrongLogin)
        return ServiceFault::WrongLogin;
    if (error.fault() == DatabaseFault::Unreachable)
        return ServiceFault::Unreachable;
    if (error.fault() == DatabaseFault::FileInUse)
        return ServiceFault::InUse;
    if (has(kDiskFullCode) || systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG)
        return ServiceFault::DiskFull;
    // The last code is a server's refusal of a copy over the database it reads.
    if (has(isc_gbak_db_exists) || has(isc_db_or_file_exists) || has(isc_gbak_multi_source_dest))
        return ServiceFault::AlreadyExists;
    if (has(kNotABackupCode) || has(isc_gbak_db_format_too_old))
        return ServiceFault::NotABackup;
    if (has(isc_gbak_unexp_eof) || has(isc_gbak_bkup_corrupt) || has(isc_gbak_invalid_data))
        return ServiceFault::Truncated;
    if (has(isc_no_priv) || systemError == EACCES || systemError == EPERM || systemError == EROFS)
        return ServiceFault::NoPermission;
    if (systemError == ENOENT)
        return ServiceFault::NoSuchFile;
    return ServiceFault::Other;
}

[[noreturn]] void raiseService(const ISC_STATUS* vector)
{
    try {
        fbdb::raiseStatus(vector);
    } catch (const EDatabaseError& error) {
        EServiceError typed(classify(error, systemErrorOf(vector)), error.message());
        typed.setStatus(error.errorCode(), error.sqlCode(), error.codes(), error.connectionLost());
        if (error.fault() != DatabaseFault::Other)
            typed.setFault(error.fault());
        throw typed;
    }
}

// One attachment to a service manager.
class Service {
public:
    explicit Service(const Login& login)
        : target_(targetOf(login.database))
    {
        const QByteArray block = attachBlock(login);
        ISC_STATUS_ARRAY status{};
        if (isc_service_attach(status, 0, target_.service.constData(), &handle_, static_cast<unsigned short>(block.size()),
                               block.constData()))
            raiseService(status);
    }
    ~Service() { detach(); }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    const Target& target() const { return target_; }

    void start(const QByteArray& request)
    {
        ISC_STATUS_ARRAY status{};
        if (isc_service_start(status, &handle_, nullptr, static_cast<unsigned short>(request.size()), request.constData()))
            raiseService(status);
    }

    enum class Read { Line,
                      Nothing,
                      WantsInput,
                      End };

    // Waits at most a second for the next line of output.
    Read next(QString& line)
    {
        static const char send[] = {char(isc_info_svc_timeout), 1, 0, 0, 0};
        static const char items[] = {char(isc_info_svc_stdin), char(isc_info_svc_line)};
        char buffer[8192];
        ISC_STATUS_ARRAY status{};
        if (isc_service_query(status, &handle_, nullptr, sizeof send, send, sizeof items, items, sizeof buffer, buffer))
            raiseService(status);
        bool waiting = false;
        bool wantsInput = false;
        qsizetype length = 0;
        for (const char* p = buffer; p < buffer + sizeof buffer && *p != isc_info_end;) {
            const char tag = *p++;
            if (tag == isc_info_svc_line) {
                length = isc_vax_integer(p, 2);
                line = QString::fromUtf8(p + 2, length).trimmed();
                p += 2 + length;
            } else if (tag == isc_info_svc_stdin) {
                wantsInput = isc_vax_integer(p, 4) > 0;
                p += 4;
            } else if (tag == isc_info_svc_timeout || tag == isc_info_data_not_ready) {
                waiting = true;
            } else {
                break; // isc_info_truncated and the like: the line is read again next time
            }
        }
        if (length > 0)
            return Read::Line;
        if (wantsInput)
            return Read::WantsInput;
        return waiting ? Read::Nothing : Read::End;
    }

    void detach()
    {
        if (!handle_)
            return;
        ISC_STATUS_ARRAY status{};
        isc_service_detach(status, &handle_);
        handle_ = 0;
    }

private:
    Target target_;
    isc_svc_handle handle_ = 0;
};

fbdb::ParameterBlock loginBlock(const Login& login)
{
    fbdb::ParameterBlock block;
    block.userName(login.user);
    if (!login.password.isEmpty())
        block.password(login.password);
    return block;
}

// A running backup cannot be told to stop, and leaving it carries it on; its
// attachment can be ended, which ends it. It is the one of this user that
// collects no garbage, as only a backup asked so does.
void endBackupAttachment(const Login& login)
{
    fbdb::DatabaseHandle database;
    database.attach(serverPath(login.database, onServer(login.database)), loginBlock(login).bytes());
    fbdb::TransactionHandle transaction;
    transaction.start(database);
    static const char sql[] = "DELETE FROM MON$ATTACHMENTS WHERE MON$GARBAGE_COLLECTION = 0 AND MON$SYSTEM_FLAG = 0 "
                              "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$USER = CURRENT_USER";
    ISC_STATUS_ARRAY status{};
    if (isc_dsql_execute_immediate(status, database.get(), transaction.get(), 0, sql, SQL_DIALECT_V6, nullptr))
        fbdb::raiseStatus(status);
    transaction.commit();
    database.detach();
}

// A half-made database goes through the engine, which may still hold it
// (shut down for others) while its service lets go. A local file that the
// engine does not take for a database is simply removed.
bool dropMade(const Login& login)
{
    const bool server = onServer(login.database);
    const QDeadlineTimer deadline(15000);
    while (true) {
        try {
            fbdb::DatabaseHandle database;
            database.attach(serverPath(login.database, server), loginBlock(login).bytes());
            database.drop();
            return true;
        } catch (const EDatabaseError& error) {
            const bool held = error.hasCode(isc_shutdown) || error.hasCode(isc_already_opened);
            if (!held || deadline.hasExpired()) {
                if (server)
                    return false;
                QFile::remove(login.database);
                return !QFileInfo::exists(login.database);
            }
        }
        QThread::msleep(100);
    }
}

struct Counter {
    QRegularExpression table;
    QRegularExpression count;
    QString current;
    Report report;
    bool created = false; // a restore said it created its database

    void read(const QString& line)
    {
        if (line.startsWith(QLatin1String("created database")))
            created = true;
        if (const QRegularExpressionMatch m = table.match(line); m.hasMatch()) {
            current = m.captured(1);
            report.records[current] = 0;
        } else if (const QRegularExpressionMatch m = count.match(line); m.hasMatch() && !current.isEmpty()) {
            report.records[current] = m.captured(1).toLongLong();
        }
        static const QRegularExpression bytes(QStringLiteral("(\\d+) bytes written"));
        if (const QRegularExpressionMatch m = bytes.match(line); m.hasMatch())
            report.bytes = m.captured(1).toLongLong();
    }
};

// Runs the request to its end; true when the final line came.
bool run(Service& service, const QByteArray& request, Counter& counter, const QLatin1String& doneLine,
         const LineHandler& onLine, const std::atomic_bool* cancel, const std::function<void()>& stop)
{
    service.start(request);
    bool done = false;
    QDeadlineTimer nextStop(0);
    QString line;
    while (true) {
        // Asked again until it ends: the service may not have attached yet.
        if (cancel && cancel->load() && stop && nextStop.hasExpired()) {
            nextStop.setRemainingTime(250);
            try {
                stop();
            } catch (const EDatabaseError&) {
                // Nothing to end yet, or no more.
            }
        }
        const Service::Read read = service.next(line);
        if (read == Service::Read::End)
            break;
        if (read == Service::Read::WantsInput) // asks for the next volume: the file ended early
            throw EServiceError(ServiceFault::Truncated, QStringLiteral("backup incomplete"));
        if (read != Service::Read::Line)
            continue;
        if (line.startsWith(QLatin1String("gbak:")))
            line = line.mid(5).trimmed();
        counter.read(line);
        if (line.contains(doneLine))
            done = true;
        if (onLine)
            onLine(line);
    }
    return done;
}

ServiceFault faultOfSystemError(int error)
{
    return error == EEXIST                      ? ServiceFault::AlreadyExists
           : error == ENOSPC || error == EDQUOT ? ServiceFault::DiskFull
           : error == ENOENT                    ? ServiceFault::NoSuchFile
                                                : ServiceFault::NoPermission;
}

[[noreturn]] void raiseFileError(int error, const QString& path)
{
    throw EServiceError(faultOfSystemError(error), QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

// A local file made beside its place, claimed while it is made.
std::unique_ptr<PartialFile> claimPartial(const QString& finalPath, PartialFile::Kind kind)
{
    auto partial = std::make_unique<PartialFile>(finalPath, kind);
    if (partial->error() != 0)
        raiseFileError(partial->error(), finalPath);
    return partial;
}

bool cancelled(const std::atomic_bool* cancel)
{
    return cancel && cancel->load();
}

} // namespace

void checkMayBackUp(const Login& login)
{
    Connection connection;
    connection.setDatabaseName(login.database);
    connection.params() << QStringLiteral("user_name=") + login.user << QStringLiteral("password=") + login.password;
    connection.open();
    Transaction transaction(&connection);
    Query query(&connection, &transaction);
    transaction.start();
    // The owner of RDB$DATABASE is the database's owner.
    query.addSql(QStringLiteral("SELECT CURRENT_USER AS USUARIO, CURRENT_ROLE AS PAPEL, TRIM(RDB$OWNER_NAME) AS DONO"));
    query.addSql(QStringLiteral("FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'RDB$DATABASE'"));
    query.open();
    const QString user = query.fieldByName(QStringLiteral("USUARIO")).asString().trimmed();
    const QString role = query.fieldByName(QStringLiteral("PAPEL")).asString().trimmed();
    const QString owner = query.fieldByName(QStringLiteral("DONO")).asString().trimmed();
    query.close();
    transaction.rollback();
    connection.close();
    if (user.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) != 0 && user.compare(owner, Qt::CaseInsensitive) != 0
        && role != QLatin1String("RDB$ADMIN"))
        throw EServiceError(ServiceFault::NoPermission, QStringLiteral("%1 is not the owner (%2)").arg(user, owner));
}

bool onServer(const QString& database)
{
    const QString path = database.trimmed();
    if (path.startsWith(u'/') || path.startsWith(u'.') || path.startsWith(u'~'))
        return false;
    return path.indexOf(u':') > 0;
}

Report backup(const Login& login, const QString& backupFile, const LineHandler& onLine, const std::atomic_bool* cancel)
{
    const bool server = onServer(login.database);
    // The service would write the copy over the very file it reads. A local
    // path may reach it through links, "..", or a bind mount; a server's
    // own service refuses that itself.
    const QString source = server ? QString::fromUtf8(targetOf(login.database).path) : login.database.trimmed();
    if (server ? QDir::cleanPath(source) == QDir::cleanPath(backupFile.trimmed()) : namesSameFile(source, backupFile))
        throw EServiceError(ServiceFault::AlreadyExists, QStringLiteral("%1 is the database itself").arg(backupFile));
    if (server)
        checkMayBackUp(login);
    // A local copy is written beside its place, for its owner alone, and
    // moved there once whole, so a failure never costs an older copy of the
    // same name.
    std::unique_ptr<PartialFile> partial;
    if (!server) {
        partial = claimPartial(backupFile, PartialFile::Kind::Backup);
        if (const int error = partial->createPrivate())
            raiseFileError(error, backupFile);
    }
    const QString written = server ? backupFile : partial->path();
    Service service(login);
    QByteArray request;
    request.append(char(isc_action_svc_backup));
    appendItem(request, isc_spb_dbname, service.target().path);
    appendItem(request, isc_spb_bkp_file, serverPath(written, server));
    appendNumber(request, isc_spb_verbint, kCountInterval);
    appendNumber(request, isc_spb_options, isc_spb_bkp_no_garbage_collect);

    Counter counter{QRegularExpression(QStringLiteral("^writing data for table (\\S+)")),
                    QRegularExpression(QStringLiteral("^(\\d+) records written")),
                    {},
                    {}};
    // What a failure wrote goes with `partial`.
    bool done = false;
    try {
        done = run(service, request, counter, kBackupDone, onLine, cancel, [&] { endBackupAttachment(login); });
    } catch (const EServiceError& error) {
        if (cancelled(cancel))
            throw EServiceError(ServiceFault::Cancelled, error.message());
        throw;
    }
    if (!done || cancelled(cancel))
        throw EServiceError(cancelled(cancel) ? ServiceFault::Cancelled : ServiceFault::Other,
                            QStringLiteral("backup stopped before its end"));
    if (partial)
        if (const int error = partial->moveIntoPlace(true))
            raiseFileError(error, backupFile);
    return counter.report;
}

Report restore(const Login& login, const QString& backupFile, const LineHandler& onLine, const std::atomic_bool* cancel,
               bool replace)
{
    const bool server = onServer(login.database);
    const QString finalPath = login.database.trimmed();
    // The copy itself is never replaced, whatever name reaches it.
    if (!server && (namesSameFile(finalPath, backupFile) || (!replace && QFileInfo::exists(finalPath))))
        throw EServiceError(ServiceFault::AlreadyExists, QStringLiteral("%1 exists").arg(finalPath));
    // Locally the new database is made under a hidden name and moved into
    // place once whole: nobody opens it half made, and a failure leaves nothing.
    Login made = login;
    std::unique_ptr<PartialFile> partial;
    if (!server) {
        partial = claimPartial(finalPath, PartialFile::Kind::Restore);
        made.database = partial->path();
    }

    Service service(made);
    QByteArray request;
    request.append(char(isc_action_svc_restore));
    appendItem(request, isc_spb_bkp_file, serverPath(backupFile, server));
    appendItem(request, isc_spb_dbname, service.target().path);
    appendNumber(request, isc_spb_verbint, kCountInterval);
    appendNumber(request, isc_spb_options, isc_spb_res_create);

    Counter counter{QRegularExpression(QStringLiteral("^restoring data for table (\\S+)")),
                    QRegularExpression(QStringLiteral("^(\\d+) records restored")),
                    {},
                    {}};
    // What a failed restore made goes. Locally that is the hidden file, ours
    // alone; on a server only a database the service said it created, never
    // one that was there before (a restore refused before it began).
    const auto removeMade = [&](ServiceFault fault, const QString& message) {
        service.detach();
        if (fault == ServiceFault::AlreadyExists || (server && !counter.created))
            throw EServiceError(fault, message);
        if (!server && !QFileInfo::exists(made.database))
            throw EServiceError(fault, message);
        if (!dropMade(made))
            throw EServiceError(fault, message + QStringLiteral("\n(incomplete database left at %1)").arg(made.database));
        throw EServiceError(fault, message);
    };
    bool done = false;
    try {
        // A restore cannot be ended early from here: it runs on, and what it
        // made goes afterwards.
        done = run(service, request, counter, kRestoreDone, onLine, nullptr, {});
    } catch (const EServiceError& error) {
        removeMade(cancelled(cancel) ? ServiceFault::Cancelled : error.serviceFault(), error.message());
    }
    if (!done)
        removeMade(ServiceFault::Truncated, QStringLiteral("restore stopped before its end"));
    if (cancelled(cancel))
        removeMade(ServiceFault::Cancelled, QStringLiteral("cancelled"));
    service.detach();
    if (partial) {
        // The engine's own mode for a database, whatever the umask.
        ::chmod(QFile::encodeName(made.database).constData(), 0660);
        if (const int error = partial->moveIntoPlace(replace))
            raiseFileError(error, finalPath);
    }
    return counter.report;
}

} // namespace ServiceManager
