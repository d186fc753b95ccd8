/*
 * Runs a private Firebird server for tests and lets them query, stop and disturb it. The
 * constructor writes the configuration, builds the security and vehicle databases while no server
 * runs, then starts the server and waits for its port. Port, password and folder are set once, so
 * databaseUrl() stays valid across restart() and crashAndRestart(). One-off SQL uses a fresh
 * Client per call, while ServerSession keeps one Client so that a transaction can stay open
 * between calls. Setup failures are thrown as std::runtime_error through fail().
 */
#include "server/firebird_server.h"

#include "support/db_session.h"

#include "registry/db/connection.h"
#include "registry/fleet/fleet_database.h"
#include "registry/db/handles.h"
#include "registry/db/parameter_block.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <QtDebug>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

const char* const kFirebirdHome = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
const char* const kServerProgram = "/usr/sbin/firebird";
const char* const kSecuritySchema = "/usr/share/firebird/3.0/security.sql";
const char* const kIsql = "/usr/bin/isql-fb";
const char* const kGstat = "/usr/bin/fbstat"; // Debian's name for gstat

[[noreturn]] void fail(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

// Replaces any old contents; writing fewer bytes than given counts as a failure, just as a failed
// open does.
void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        fail(QStringLiteral("cannot write %1").arg(path));
}

// Opens and drops a TCP connection without any Firebird exchange, so true means that something
// listens on the port, not that a login would succeed.
bool acceptsConnections(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Environment of a program that must see only this folder's Firebird.
QProcessEnvironment isolatedEnvironment(const QString& root)
{
    // Starts from the caller's variables but drops any login and Firebird paths among them, so
    // settings of the machine cannot redirect the tools. FIREBIRD then names the folder where the
    // engine looks for its configuration.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"ISC_USER", "ISC_PASSWORD", "FIREBIRD", "FIREBIRD_LOCK", "FIREBIRD_TMP"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("FIREBIRD"), root);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), root + QStringLiteral("/lock"));
    env.insert(QStringLiteral("FIREBIRD_TMP"), root + QStringLiteral("/tmp"));
    return env;
}

// The server dies with the test process, even when that one crashes.
void dieWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// Makes an SQL string literal: O'Neil becomes 'O''Neil'.
QString sqlQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Logs in through databaseUrl(), so the server must be running when one is built.
struct Client : DbSession {
    explicit Client(const FirebirdServer& server)
        : DbSession(server.databaseUrl(), server.user(), server.password())
    {
    }
};

} // namespace

// Binding to port 0 makes the kernel pick an unused port, and getsockname reads back which one.
// The socket is closed before returning so that the server can bind the port itself.
quint16 freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        fail(QStringLiteral("no socket for a port search"));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        fail(QStringLiteral("no free loopback port"));
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

FirebirdServer::FirebirdServer()
{
    if (!dir_.isValid())
        fail(QStringLiteral("no temporary folder for the server"));
    if (!QFile::exists(QString::fromLatin1(kServerProgram)))
        fail(QStringLiteral("%1 is missing (package firebird3.0-server)").arg(QString::fromLatin1(kServerProgram)));
    // The 64-bit number in base 36 takes at most 13 digits, so the password has at most 15
    // characters, all letters and digits.
    password_ = QStringLiteral("Fb%1").arg(QRandomGenerator::global()->generate64(), 0, 36);
    // The order matters: the later steps need the folder's configuration, and both databases are
    // built before the server takes hold of them.
    writeConfiguration();
    createSecurityDatabase();
    createVehicleDatabase();
    start();
}

FirebirdServer::~FirebirdServer()
{
    stop();
}

QString FirebirdServer::databaseFile() const
{
    return dir_.filePath(QStringLiteral("frota.fdb"));
}

QString FirebirdServer::databaseUrl() const
{
    // With port 40123 and folder /tmp/t this gives localhost/40123:/tmp/t/frota.fdb. The host part
    // sends the client through the server, where the bare path would open the file with the
    // embedded engine.
    return QStringLiteral("localhost/%1:%2").arg(port_).arg(databaseFile());
}

void FirebirdServer::writeConfiguration()
{
    const QDir root(dir_.path());
    const QString home = QString::fromLatin1(kFirebirdHome);
    // The package's own messages, character sets and plug-ins; nothing of its
    // configuration.
    for (const char* name : {"firebird.msg", "plugins", "lib", "UDF", "plugins.conf", "fbtrace.conf"}) {
        const QString target = home + QLatin1Char('/') + QString::fromLatin1(name);
        // An item the package does not have is skipped; one that exists but cannot be linked stops
        // the setup.
        if (QFileInfo::exists(target) && !QFile::link(target, root.filePath(QString::fromLatin1(name))))
            fail(QStringLiteral("cannot link %1").arg(target));
    }
    if (!root.mkdir(QStringLiteral("lock")) || !root.mkdir(QStringLiteral("tmp")) || !root.mkdir(QStringLiteral("intl")))
        fail(QStringLiteral("cannot make the server's folders"));
    // Character sets load only from a real copy: through a symbolic link the
    // engine finds the library and still reports WIN1252 as not installed.
    for (const char* name : {"intl/libfbintl.so", "intl/fbintl.conf"}) {
        const QString source = home + QLatin1Char('/') + QString::fromLatin1(name);
        if (!QFile::copy(source, root.filePath(QString::fromLatin1(name))))
            fail(QStringLiteral("cannot copy %1").arg(source));
    }

    // Chosen once and written into firebird.conf, so each later start listens on the same port.
    port_ = freeLoopbackPort();
    const QString security = root.filePath(QStringLiteral("security3.fdb"));
    writeFile(root.filePath(QStringLiteral("firebird.conf")),
              QStringLiteral("RemoteServicePort = %1\n"
                             "RemoteBindAddress = 127.0.0.1\n"
                             "ServerMode = Super\n"
                             "SecurityDatabase = %2\n"
                             "AuthServer = Srp\n"
                             "UserManager = Srp\n"
                             "UdfAccess = None\n"
                             "ExternalFileAccess = None\n")
                  .arg(port_)
                  .arg(security)
                  .toUtf8());
    // Remote clients may not open the security database, which is why changeSecurity() goes
    // through the embedded engine.
    writeFile(root.filePath(QStringLiteral("databases.conf")),
              QStringLiteral("security.db = %1\n{\n  RemoteAccess = false\n}\n").arg(security).toUtf8());
}

void FirebirdServer::createSecurityDatabase()
{
    // The embedded engine checks no password, so SYSDBA may build the
    // security database and its one user without ever having a password.
    const QString security = QDir(dir_.path()).filePath(QStringLiteral("security3.fdb"));
    // The values are filled in by one arg() call, so a percent sign inside one of them is not
    // taken for a placeholder. The user's name is a bare identifier, while paths and password are
    // quoted literals.
    const QString script = QStringLiteral("CREATE DATABASE %1;\n"
                                          "INPUT %2;\n"
                                          "COMMIT;\n"
                                          "CREATE USER %3 PASSWORD %4 USING PLUGIN Srp;\n"
                                          "COMMIT;\n")
                               .arg(sqlQuoted(security), sqlQuoted(QString::fromLatin1(kSecuritySchema)), user(),
                                    sqlQuoted(password_));
    runIsql(QStringLiteral("SYSDBA"), script);
}

// Runs a script as the given user and throws unless isql ends with exit code 0. The -b option
// makes it stop at the first failing statement instead of going on with the rest.
void FirebirdServer::runIsql(const QString& user, const QString& script) const
{
    QProcess isql;
    isql.setProcessEnvironment(isolatedEnvironment(dir_.path()));
    isql.setProcessChannelMode(QProcess::MergedChannels);
    // The script (and the password in it) goes through standard input,
    // never the command line.
    isql.start(QString::fromLatin1(kIsql), {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-user"),
                                            user});
    if (!isql.waitForStarted(10000))
        fail(QStringLiteral("%1 does not start").arg(QString::fromLatin1(kIsql)));
    isql.write(script.toUtf8());
    // The end of input is what makes isql leave; without it the program would wait for more
    // statements until the time runs out.
    isql.closeWriteChannel();
    if (!isql.waitForFinished(60000)) {
        isql.kill();
        isql.waitForFinished(5000);
        fail(QStringLiteral("isql-fb did not finish"));
    }
    // Both output channels are merged, so this message includes what isql wrote to its error
    // channel.
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        fail(QStringLiteral("isql-fb: %1").arg(QString::fromLocal8Bit(isql.readAll())));
}

void FirebirdServer::createVehicleDatabase()
{
    // Made locally before the server runs: the server is then the only one
    // that ever opens the file.
    createFleetDatabase(databaseFile(), user(), QString());
    // Pages already written stay in the kernel's cache when only the server process is killed, so
    // crashAndRestart() does not lose them.
    fbdb::turnOffForcedWrites(databaseFile(), user());
}

QProcessEnvironment FirebirdServer::serverEnvironment() const
{
    return isolatedEnvironment(dir_.path());
}

void FirebirdServer::start()
{
    // Each start gets a new QProcess. Destroying one that still runs would kill its program, so
    // callers end the old server first.
    process_ = std::make_unique<QProcess>();
    process_->setProcessEnvironment(serverEnvironment());
    process_->setWorkingDirectory(dir_.path());
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setChildProcessModifier(dieWithParent);
    process_->start(QString::fromLatin1(kServerProgram), {});
    if (!process_->waitForStarted(10000))
        fail(QStringLiteral("the server does not start: %1").arg(process_->errorString()));
    // A started process does not yet listen, so the port is tried every 50 ms for up to 20
    // seconds, and a server that exits meanwhile is reported at once with its output.
    const QDeadlineTimer deadline(20000);
    while (!acceptsConnections(port_)) {
        if (process_->state() != QProcess::Running)
            fail(QStringLiteral("the server stopped at start: %1").arg(output()));
        if (deadline.hasExpired()) {
            // The server is still running here, and an exception leaving the constructor means
            // that the destructor never runs.
            stop();
            fail(QStringLiteral("the server does not listen on port %1").arg(port_));
        }
        QThread::msleep(50);
    }
}

void FirebirdServer::stop()
{
    // Does nothing when no server was started or it has already ended, so calling it twice is
    // harmless.
    if (!process_ || process_->state() == QProcess::NotRunning)
        return;
    // A frozen server hears no terminate.
    ::kill(pid_t(process_->processId()), SIGCONT);
    process_->terminate();
    // After ten seconds without a normal shutdown the process is killed.
    if (!process_->waitForFinished(10000)) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

void FirebirdServer::addUser(const QString& name, const QString& password)
{
    // The name goes in as a bare identifier, so SQL folds it to upper case; the password is quoted
    // and keeps its case.
    changeSecurity(QStringLiteral("CREATE USER %1 PASSWORD %2 USING PLUGIN Srp;").arg(name, sqlQuoted(password)));
}

void FirebirdServer::changeSecurity(const QString& statements)
{
    // The security database is the running server's alone: stop it for the
    // embedded engine, the only way in without an administrator's password.
    const bool wasRunning = running();
    // Connections open at this moment are lost with the server, so tests add users before they
    // open sessions they want to keep.
    stop();
    const QString security = QDir(dir_.path()).filePath(QStringLiteral("security3.fdb"));
    runIsql(QStringLiteral("SYSDBA"),
            QStringLiteral("CONNECT %1;\n%2\nCOMMIT;\n").arg(sqlQuoted(security), statements));
    // A server that was stopped before stays stopped. If the script fails, runIsql() throws and
    // this restart is not reached.
    if (wasRunning)
        start();
}

void FirebirdServer::restart()
{
    stop();
    start();
}

// On Linux kill() sends SIGKILL, so the server cannot roll back or close anything first, and a
// frozen one ends as well. The new server then opens the database as the old one left it.
void FirebirdServer::crashAndRestart()
{
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(5000);
    }
    start();
}

// A stopped process keeps its sockets open, so clients wait for an answer instead of seeing a
// broken connection. QProcess still calls it running, which lets thaw() find it.
void FirebirdServer::freeze()
{
    if (running())
        ::kill(pid_t(process_->processId()), SIGSTOP);
}

void FirebirdServer::thaw()
{
    if (running())
        ::kill(pid_t(process_->processId()), SIGCONT);
}

bool FirebirdServer::running() const
{
    return process_ && process_->state() == QProcess::Running;
}

QString FirebirdServer::output() const
{
    // Reading consumes the output: each call returns only what has arrived since the last one, and
    // a new start begins with none.
    return process_ ? QString::fromLocal8Bit(process_->readAll()) : QString();
}

// Runs one statement in a connection of its own and commits it. A refused statement throws before
// the commit.
void FirebirdServer::execute(const QString& sql) const
{
    Client client(*this);
    client.query.addSql(sql);
    client.query.execSql();
    client.transaction.commit();
}

QVariant FirebirdServer::scalar(const QString& sql) const
{
    // A test compares the result; a refusal shows as a warning and no value.
    try {
        Client client(*this);
        client.query.addSql(sql);
        client.query.open();
        if (client.query.eof())
            return QVariant();
        // Any value comes back as text, so a count of 3 is "3". No row and a NULL both give an
        // invalid QVariant.
        const Field field = client.query.field(0);
        return field.isNull() ? QVariant() : QVariant(field.asString());
    } catch (const std::exception& error) {
        qWarning("%s: %s", qPrintable(sql), error.what());
        return QVariant(QStringLiteral("<error>"));
    }
}

int FirebirdServer::count(const QString& whereClause) const
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM VEICULOS");
    if (!whereClause.isEmpty())
        sql += QStringLiteral(" WHERE ") + whereClause;
    bool ok = false;
    // Neither the "<error>" text nor an invalid QVariant converts to a number, so a failed query
    // gives -1 and cannot be mistaken for 0 rows.
    const int rows = scalar(sql).toInt(&ok);
    return ok ? rows : -1;
}

// Asks the running server for the database's header page. The exit code is not examined, so the
// text may be an error message instead of statistics.
QString FirebirdServer::headerStatistics() const
{
    QProcess gstat;
    // The password through the environment, as everywhere else.
    QProcessEnvironment env = isolatedEnvironment(dir_.path());
    env.insert(QStringLiteral("ISC_USER"), user());
    env.insert(QStringLiteral("ISC_PASSWORD"), password_);
    gstat.setProcessEnvironment(env);
    gstat.setProcessChannelMode(QProcess::MergedChannels);
    gstat.start(QString::fromLatin1(kGstat), {QStringLiteral("-h"), databaseUrl()});
    if (!gstat.waitForFinished(30000)) {
        gstat.kill();
        gstat.waitForFinished(5000);
        fail(QStringLiteral("gstat did not finish"));
    }
    return QString::fromLocal8Bit(gstat.readAll());
}

// Looks for a line that starts with the name and has nothing but a number after it: "Next
// transaction 42" gives 42 for "Next transaction". A line whose rest is not a number is passed
// over and the search goes on.
qint64 FirebirdServer::headerValue(const QString& name) const
{
    const QString header = headerStatistics();
    for (const QString& line : header.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(name))
            continue;
        bool ok = false;
        const qint64 value = trimmed.mid(name.size()).trimmed().toLongLong(&ok);
        if (ok)
            return value;
    }
    // The whole header is logged, so a failed test shows what the tool really printed.
    qWarning("no \"%s\" in:\n%s", qPrintable(name), qPrintable(header));
    return -1;
}

// Kept behind a pointer so that the header need not know the database classes.
struct ServerSession::State {
    explicit State(const FirebirdServer& server)
        : client(server) { }
    Client client;
};

ServerSession::ServerSession(const FirebirdServer& server)
    : d_(std::make_unique<State>(server))
{
}

ServerSession::~ServerSession() = default;

void ServerSession::execute(const QString& sql)
{
    // A transaction is started only when none is active, so successive statements share one until
    // commit() or rollback().
    if (!d_->client.transaction.active())
        d_->client.transaction.start();
    // The same query object serves every call, so the previous statement's text must go before the
    // new one is added.
    d_->client.query.clearSql();
    d_->client.query.addSql(sql);
    d_->client.query.execSql();
}

void ServerSession::commit()
{
    // Ends the current transaction; the next execute() starts another on the same connection.
    d_->client.transaction.commit();
}

void ServerSession::rollback()
{
    d_->client.transaction.rollback();
}
