/*
 * Makes the copy of a local database when the host closes, in two halves meant for different
 * processes. startAfterClose, in the closing host, starts the program with --close-copy once per
 * database; run does the backup there and then removes old copies. The halves share only
 * QSettings, which holds the switch and the folder, and CloseCopyLog, which carries failures to a
 * later start.
 */
#include "host/close_copy.h"

#include "host/backup_files.h"
#include "host/backup_job.h"
#include "host/close_copy_log.h"
#include "host/database_location.h"
#include "registry/db/database_file_identity.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include <csignal>

namespace CloseCopy {

namespace {

const QString enabledKey = QStringLiteral("copias/ao_fechar");
const QString folderKey = QStringLiteral("copias/pasta");

} // namespace

bool enabled()
{
    return QSettings().value(enabledKey, true).toBool();
}

void setEnabled(bool on)
{
    QSettings().setValue(enabledKey, on);
}

QString folder()
{
    const QString chosen = QSettings().value(folderKey).toString().trimmed();
    return chosen.isEmpty() ? BackupFiles::defaultFolder() : DatabaseLocation::normalized(chosen);
}

void setFolder(const QString& folder)
{
    // The default folder is stored as no setting at all, so accepting it unchanged in the dialog
    // does not pin its present path, which follows the user's data folder.
    if (folder.trimmed().isEmpty() || DatabaseLocation::normalized(folder) == BackupFiles::defaultFolder())
        QSettings().remove(folderKey);
    else
        QSettings().setValue(folderKey, DatabaseLocation::normalized(folder));
}

void startAfterClose(const QStringList& databases, const QString& program, int waitMs)
{
    if (!enabled())
        return;
    QStringList distinct = databases;
    distinct.removeDuplicates();
    QList<qint64> started;
    for (const QString& database : distinct) {
        // Databases on a server get no copy, and a file that no longer exists is passed over
        // without recording a failure.
        if (!DatabaseLocation::isLocal(database) || !DatabaseLocation::exists(database))
            continue;
        qint64 pid = 0;
        if (QProcess::startDetached(program, {QStringLiteral("--close-copy"), database}, QString(), &pid))
            started << pid;
        else
            CloseCopyLog::recordFailure(QStringLiteral("Não foi possível começar a cópia de segurança de \"%1\" ao fechar.").arg(database));
    }
    // The process is not our child (it is started detached), so it is gone
    // once no signal reaches it.
    const QDeadlineTimer deadline(waitMs);
    // Looks every 50 ms until each process is gone or the time is up. Signal 0 only tests whether
    // the pid can be reached, so a process still running at the deadline is left to finish.
    while (!started.isEmpty() && !deadline.hasExpired()) {
        started.removeIf([](qint64 pid) { return ::kill(pid_t(pid), 0) != 0; });
        if (!started.isEmpty())
            QThread::msleep(50);
    }
}

int run(const QString& database)
{
    const QString path = DatabaseLocation::normalized(database);
    const QString into = folder();
    // Two closes within a second get a name each.
    QDateTime when = QDateTime::currentDateTime();
    // If a copy is already named for 10:15:30, the next one takes 10:15:31, so the time in a name
    // can run slightly ahead of the clock.
    while (QFileInfo::exists(QDir(into).filePath(BackupFiles::closeCopyName(path, when))))
        when = when.addSecs(1);
    const QString file = QDir(into).filePath(BackupFiles::closeCopyName(path, when));
    const DatabaseLogin login{path, DatabaseLocation::defaultUserName(), QString()};
    if (!QDir().mkpath(into)) {
        CloseCopyLog::recordFailure(QStringLiteral("A cópia de segurança de \"%1\" feita ao fechar falhou: não foi possível criar a pasta "
                                                   "\"%2\".")
                                        .arg(path, into));
        return 1;
    }
    // Each failure returns 1 before the rotation below, so older copies are removed only once a
    // new one has been written.
    try {
        const BackupJob::Summary summary = BackupJob::backup(login, file);
        CloseCopyLog::write(QStringLiteral("cópia de %1 em %2 (%3)").arg(path, file, BackupFiles::sizeText(summary.bytes)));
    } catch (const EServiceError& error) {
        CloseCopyLog::recordFailure(QStringLiteral("A cópia de segurança de \"%1\" feita ao fechar falhou:\r%2")
                                        .arg(path, BackupJob::backupFailureText(error, login, file)));
        return 1;
    } catch (const std::exception& error) {
        CloseCopyLog::recordFailure(QStringLiteral("A cópia de segurança de \"%1\" feita ao fechar falhou:\r%2")
                                        .arg(path, QString::fromLocal8Bit(error.what())));
        return 1;
    }
    // A copy's name that is a link to the database itself stays.
    for (const QString& old : BackupFiles::copiesToRemove(into, path, QDateTime::currentDateTime()))
        if (!namesSameFile(old, path))
            QFile::remove(old);
    return 0;
}

} // namespace CloseCopy
