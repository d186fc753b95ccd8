#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// One module window in a process of its own (window_driver), commanded line
// by line. Every wait is bounded; the process is killed when the client goes.
class DriverClient {
public:
    struct Reply {
        bool ok = false;
        QString value; // after "ok", or the error's message
        QStringList boxes; // "TITLE|TEXT" of each box answered meanwhile
        bool timedOut = false;
    };

    // The password reaches the window the way the host passes it on: through
    // ISC_PASSWORD in the driver's environment, never its command line.
    // The driver runs from a copy in `folder`, so its error log is this
    // test's alone.
    DriverClient(const QString& folder, const QString& password);
    ~DriverClient();
    DriverClient(const DriverClient&) = delete;
    DriverClient& operator=(const DriverClient&) = delete;

    Reply open(const QString& database, const QString& user, const QString& caption = QStringLiteral("Veículos"));
    Reply command(const QStringList& fields, int timeoutMs = 60000);

    // For a command that is expected to block: send it now, collect later.
    void send(const QStringList& fields);
    // False when no reply arrived within the time; the reply stays pending.
    bool replied(int timeoutMs);
    Reply collect(int timeoutMs = 60000);

    // Sends quit (or `how`: "exit") with the window still open and waits:
    // true when the driver ended with exit code 0 (no crash on the way out).
    bool quitCleanly(const char* how = "quit", int timeoutMs = 30000);

    qint64 pid() const { return process_.processId(); }
    bool running() const { return process_.state() == QProcess::Running; }
    QString errors() { return QString::fromUtf8(process_.readAllStandardError()); }
    // The error log beside the driver's executable.
    QString errorLogPath() const;
    QString errorLog() const;

private:
    bool readLine(QString* line, int timeoutMs);

    QString program_;
    QProcess process_;
    QByteArray buffer_;
};
