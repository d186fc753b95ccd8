#include "shell/diagnostics/error_log.h"

#include "platform/win1252.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <fcntl.h>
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
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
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

QByteArray line(const QString& text) { return Win1252::encode(text) + "\r\n"; }

} // namespace

QString errorLogPath()
{
    QString folder;
    if (QCoreApplication::instance())
        folder = QCoreApplication::applicationDirPath();
    else
        folder = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
    return folder + QLatin1Char('/') + LogFileName;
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

void writeErrorLog(const QString& logPath, const QDateTime& now, const QString& message,
                   const QString& className, const QString& caption, const QString& focusName) noexcept
{
    try {
        if (logPath.isEmpty())
            return;
        const QByteArray path = QFile::encodeName(logPath);
        // Creating exclusively tells a new file from an existing one without a
        // race, and neither open can truncate. Non-blocking, so that a pipe in
        // the log's place fails at once instead of waiting for a reader.
        bool created = true;
        int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0666);
        if (fd < 0 && errno == EEXIST) {
            created = false;
            fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
        }
        if (fd < 0)
            return;

        QByteArray record;
        if (created) {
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
