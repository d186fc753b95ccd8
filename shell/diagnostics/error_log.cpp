#include "shell/diagnostics/error_log.h"

#include "platform/win1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString LogFileName = QStringLiteral("DUVError.log");
constexpr int RuleWidth = 62;

// The locale's long time format less its time-zone fields ('t' runs outside
// quotes), which the log has never carried.
QString timeFormatWithoutZone(const QString& format)
{
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            result += c;
        } else if (!quoted && c == QLatin1Char('t')) {
            // A blank that stood between the time and its zone goes with it.
            while (!result.isEmpty() && result.back().isSpace())
                result.chop(1);
        } else {
            result += c;
        }
    }
    return result.trimmed();
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// One line of the file, or several when the text holds line breaks: CR, LF
// and CR LF alike end a line of the file with CR LF.
QByteArray line(const QString& text)
{
    const QByteArray bytes = Win1252::encode(text);
    QByteArray result;
    result.reserve(bytes.size() + 2);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\r' || c == '\n') {
            result += "\r\n";
            if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
                ++i;
        } else {
            result += c;
        }
    }
    return result + "\r\n";
}

QString runningExecutableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

// As the process may write, by its effective user.
bool mayWrite(const QString& path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
}

QString stateHome()
{
    // A relative XDG_STATE_HOME is to be ignored.
    const QString configured = qEnvironmentVariable("XDG_STATE_HOME");
    if (QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return QDir::homePath() + QStringLiteral("/.local/state");
}

// Makes every missing part of `folder` readable by its user alone. The
// folder itself must end up a real folder, not a symbolic link to one.
bool makePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(QDir::cleanPath(folder));
    for (qsizetype slash = path.indexOf('/', 1); slash != -1; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0700);
    ::mkdir(path.constData(), 0700);
    struct stat status { };
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

QString errorLogPath(const QString& executableFolder)
{
    const QString beside = executableFolder + QLatin1Char('/') + LogFileName;
    if (!executableFolder.isEmpty() && mayWrite(executableFolder)
        && (!QFileInfo::exists(beside) || mayWrite(beside)))
        return beside;
    const QString state = stateFolderLogPath();
    return makePrivateFolder(QFileInfo(state).path()) ? state : QString();
}

QString errorLogPath()
{
    return errorLogPath(runningExecutableFolder());
}

QString stateFolderLogPath()
{
    return stateHome() + QStringLiteral("/frota/") + LogFileName;
}

QString dateTimeText(const QDateTime& dateTime)
{
    const QLocale locale;
    const QString date = locale.toString(dateTime.date(), QLocale::ShortFormat);
    const QTime time = dateTime.time();
    if (time.msecsSinceStartOfDay() == 0)
        return date;
    return date + QLatin1Char(' ')
           + locale.toString(time, timeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
}

namespace {

enum class Opened { Created,
                    Existing,
                    Refused,
                    Failed };

// An existing log that another account owns, or that others may write and
// that cannot be made private, could be read or rewritten behind the user's
// back: it is refused. One of the user's own with a wider mode becomes 0600.
bool mayKeep(int fd)
{
    struct stat status { };
    if (::fstat(fd, &status) != 0 || status.st_uid != ::geteuid())
        return false;
    if ((status.st_mode & 07077) == 0)
        return true;
    return ::fchmod(fd, 0600) == 0 || (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

Opened openLog(const QString& logPath, int* fd)
{
    const QByteArray path = QFile::encodeName(logPath);
    // Creating exclusively tells a new file from an existing one without a
    // race, and neither open can truncate. Non-blocking, so that a pipe in
    // the log's place fails at once instead of waiting for a reader. A
    // symbolic link is refused: it could point the record anywhere. The
    // log holds plates, names and messages, so only its user reads it.
    constexpr int Flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
    *fd = ::open(path.constData(), Flags | O_CREAT | O_EXCL, 0600);
    if (*fd >= 0)
        return Opened::Created;
    if (errno != EEXIST)
        return Opened::Failed;
    *fd = ::open(path.constData(), Flags);
    if (*fd < 0)
        return Opened::Failed;
    if (mayKeep(*fd))
        return Opened::Existing;
    ::close(*fd);
    *fd = -1;
    return Opened::Refused;
}

} // namespace

void writeErrorLog(const QString& logPath, const QDateTime& now, const QString& message,
                   const QString& className, const QString& caption, const QString& focusName) noexcept
{
    try {
        if (logPath.isEmpty())
            return;
        int fd = -1;
        Opened opened = openLog(logPath, &fd);
        if (opened == Opened::Refused) {
            // The record is kept all the same, where only this user reaches it.
            const QString state = stateFolderLogPath();
            if (state == logPath || !makePrivateFolder(QFileInfo(state).path()))
                return;
            opened = openLog(state, &fd);
        }
        if (opened != Opened::Created && opened != Opened::Existing)
            return;

        QByteArray record;
        if (opened == Opened::Created) {
            record += line(QString(RuleWidth, QLatin1Char('=')));
            record += line(QString());
        } else {
            record += line(QString());
            record += line(QString(RuleWidth, QLatin1Char('-')));
            record += line(QString());
        }
        record += line(QStringLiteral("DATA/HORA............: ") + dateTimeText(now));
        record += line(QStringLiteral("Tipo de Erro.........: ") + className);
        record += line(QStringLiteral("Descrição............: ") + message);
        record += line(QStringLiteral("Objeto com foco......: ") + focusName);
        record += line(QStringLiteral("Módulo...............: ") + caption);
        record += line(QString());

        writeAll(fd, record);
        ::close(fd);
    } catch (...) {
        // The log is the last resort; its own failure has nowhere to go.
    }
}
