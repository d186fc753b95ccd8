/*
 * Keeps two records of the copies made at close: a text file that gains a dated line per entry,
 * and one setting that holds the latest failure until takeLastFailure reads and clears it.
 */
#include "host/close_copy_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace CloseCopyLog {

namespace {

const QString failureKey = QStringLiteral("copias/ultima_falha");

} // namespace

QString path()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(state).filePath(QStringLiteral("frota/copias.log"));
}

void write(const QString& line)
{
    const QString file = path();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile log(file);
    if (log.open(QIODevice::Append | QIODevice::Text))
        log.write((QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + line + u'\n').toUtf8());
}

void recordFailure(const QString& failure)
{
    // An entry takes one line in the log, so a \r in the message becomes a space there; the
    // setting keeps the text with its break.
    write(QStringLiteral("FALHOU: ") + QString(failure).replace(u'\r', u' '));
    QSettings().setValue(failureKey, failure);
}

QString takeLastFailure()
{
    QSettings settings;
    const QString failure = settings.value(failureKey).toString();
    if (!failure.isEmpty())
        settings.remove(failureKey);
    return failure;
}

} // namespace CloseCopyLog
