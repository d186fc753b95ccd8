/*
 * Runs a module window in a child process and talks to it through lines of tab-separated, escaped
 * fields on its standard input and output. The constructor returns only after the driver has said
 * "ready". A command is send() followed by collect(), which gathers box lines until the line that
 * ends the reply. Replies carry no mark of their command, so they must be collected in the order
 * sent. Output waits in buffer_, which replied() only adds to and readLine() takes lines from.
 */
#include "server/driver_client.h"
#include "server/driver_protocol.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

using DriverProtocol::escaped;
using DriverProtocol::unescaped;

} // namespace

QString DriverClient::errorLogPath() const
{
    return QFileInfo(program_).absoluteDir().filePath(QStringLiteral("DUVError.log"));
}

QString DriverClient::errorLog() const
{
    // A log that does not exist reads as empty text, the same as one with nothing in it.
    QFile file(errorLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readAll());
}

DriverClient::DriverClient(const QString& folder, const QString& password)
    : program_(QDir(folder).filePath(QStringLiteral("window_driver")))
{
    // QFile::copy does not overwrite, so a second client in the same folder reuses the copy
    // already there.
    if (!QFile::exists(program_) && !QFile::copy(QStringLiteral(FROTA_WINDOW_DRIVER), program_))
        throw std::runtime_error("cannot copy the window driver");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    env.remove(QStringLiteral("ISC_USER"));
    process_.setProcessEnvironment(env);
    // The window's own messages (a sanitizer's report among them) go to the
    // test's log.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program_, {QStringLiteral(FROTA_MODULE_LIBRARY)});
    QString line;
    if (!process_.waitForStarted(10000) || !readLine(&line, 30000) || line != QLatin1String("ready"))
        throw std::runtime_error("the window driver does not start");
}

DriverClient::~DriverClient()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // A driver that ignores both the command and the end of its input is killed after ten seconds.
    process_.write("quit\n");
    process_.closeWriteChannel();
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool DriverClient::quitCleanly(const char* how, int timeoutMs)
{
    // A driver that ended earlier counts as a failure, whatever its exit code was.
    if (process_.state() == QProcess::NotRunning)
        return false;
    process_.write(QByteArray(how) + '\n');
    if (!process_.waitForFinished(timeoutMs)) {
        process_.kill();
        process_.waitForFinished(5000);
        return false;
    }
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

DriverClient::Reply DriverClient::open(const QString& database, const QString& user, const QString& caption)
{
    return command({QStringLiteral("open"), database, user, caption});
}

DriverClient::Reply DriverClient::command(const QStringList& fields, int timeoutMs)
{
    send(fields);
    return collect(timeoutMs);
}

void DriverClient::send(const QStringList& fields)
{
    QStringList line;
    // Escaping comes before joining, so a tab inside a field cannot be taken for a separator.
    for (const QString& field : fields)
        line << escaped(field);
    process_.write(line.join(QLatin1Char('\t')).toUtf8() + '\n');
    process_.waitForBytesWritten(5000);
}

bool DriverClient::replied(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        // A reply is complete once its "ok" or "error" line is in.
        for (const QByteArray& line : buffer_.split('\n'))
            if (line.startsWith("ok") || line.startsWith("error"))
                return true;
        // The buffer is searched before this check, so a reply already received counts even with a
        // timeout of 0.
        if (deadline.hasExpired() || process_.state() != QProcess::Running)
            return false;
        if (process_.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            buffer_ += process_.readAllStandardOutput();
    }
}

DriverClient::Reply DriverClient::collect(int timeoutMs)
{
    Reply reply;
    QString line;
    // The time limit applies to each line, so every box line starts it afresh. The loop also ends
    // when the driver stops without a full line, and that too is reported as timedOut.
    while (readLine(&line, timeoutMs)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields[0] == QLatin1String("box")) {
            // The line box, Aviso, Salvo is kept as "Aviso|Salvo"; value() gives empty text for a
            // field that is absent.
            reply.boxes << unescaped(fields.value(1)) + QLatin1Char('|') + unescaped(fields.value(2));
            continue;
        }
        reply.ok = fields[0] == QLatin1String("ok");
        reply.value = unescaped(fields.value(1));
        return reply;
    }
    reply.timedOut = true;
    reply.value = QStringLiteral("no reply from the window driver");
    return reply;
}

bool DriverClient::readLine(QString* line, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        const qsizetype end = buffer_.indexOf('\n');
        if (end >= 0) {
            *line = QString::fromUtf8(buffer_.left(end));
            buffer_.remove(0, end + 1);
            return true;
        }
        if (deadline.hasExpired())
            return false;
        // The last output of an ended driver is still read, but an unfinished line is not
        // returned.
        if (process_.state() != QProcess::Running) {
            buffer_ += process_.readAllStandardOutput();
            if (buffer_.indexOf('\n') < 0)
                return false;
            continue;
        }
        // A chunk may hold part of a line or several lines, so the loop looks at buffer_ again
        // after each read.
        if (process_.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            buffer_ += process_.readAllStandardOutput();
    }
}
