#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

// A Firebird server of our own for one test: its configuration, security
// database, lock and temporary folders and one vehicle database all live in
// a temporary folder, it listens on a free loopback port, and it stops when
// the fixture goes, also when the test fails.
class FirebirdServer {
public:
    // Throws std::runtime_error when the server cannot be set up or started.
    FirebirdServer();
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer&) = delete;
    FirebirdServer& operator=(const FirebirdServer&) = delete;

    // Bounded: a polite stop first, then a kill. Safe to call twice.
    void stop();
    bool running() const;
    // Another user of this server's security database (restarts the server).
    void addUser(const QString& name, const QString& password);
    // Statements run in the security database, e.g. "GRANT CREATE DATABASE
    // TO USER X;" (restarts the server).
    void changeSecurity(const QString& statements);
    // Stops and starts again on the same port, as an administrator's restart.
    void restart();
    // Killed outright and started again, as a crash: a polite stop may first
    // wait out what the server is doing.
    void crashAndRestart();
    // SIGSTOP and SIGCONT: a server that takes connections and never answers.
    void freeze();
    void thaw();

    quint16 port() const { return port_; }
    QString folder() const { return dir_.path(); }
    QString databaseFile() const;
    // "localhost/PORT:/path/db.fdb"
    QString databaseUrl() const;
    // The database's owner, a user of this server's own security database.
    QString user() const { return QStringLiteral("FROTA"); }
    // Made up per server, so no test shares or hard-codes one.
    QString password() const { return password_; }

    // Over the server, as the owner: one statement, committed.
    void execute(const QString& sql) const;
    // The first column of the first row as text; QVariant() for NULL or no
    // row, "<error>" when the server refused.
    QVariant scalar(const QString& sql) const;
    // -1 when the server refused.
    int count(const QString& whereClause = QString()) const;

    // The database header as `gstat -h` (fbstat) prints it over the server.
    QString headerStatistics() const;
    // One number of that header, such as "Oldest active"; -1 when missing.
    qint64 headerValue(const QString& name) const;

    // What the server printed, for failure reports.
    QString output() const;

private:
    void writeConfiguration();
    void createSecurityDatabase();
    void createVehicleDatabase();
    void start();
    // isql-fb on the embedded engine of this folder, the script on its input.
    void runIsql(const QString& user, const QString& script) const;
    QProcessEnvironment serverEnvironment() const;

    QTemporaryDir dir_;
    quint16 port_ = 0;
    QString password_;
    std::unique_ptr<QProcess> process_;
};

// A client of the server that keeps one transaction open across calls, to
// hold a row the way another user's unfinished edit does.
class ServerSession {
public:
    explicit ServerSession(const FirebirdServer& server);
    ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    void execute(const QString& sql);
    void commit();
    void rollback();

private:
    struct State;
    std::unique_ptr<State> d_;
};

// A free TCP port on the loopback address (nobody listens on it right now).
quint16 freeLoopbackPort();
