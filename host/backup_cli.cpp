/*
 * Runs a backup or a restore to its end within the call and turns the outcome into printed text
 * and an exit status. Both functions settle the file's path first, and both wrap any other
 * standard exception as a service error, so the failure texts deal with one error type.
 */
#include "host/backup_cli.h"

#include "host/backup_job.h"
#include "host/host_messages.h"
#include "platform/message_box.h"

#include <QFileInfo>
#include <cstdio>

namespace BackupCli {

namespace {

void printOut(const QString& text)
{
    const QByteArray bytes = MessageBox::displayText(text).toLocal8Bit() + '\n';
    std::fputs(bytes.constData(), stdout);
    // Flushed at once, so the line does not wait in the buffer when stdout is a pipe or a file.
    std::fflush(stdout);
}

// A local file as an absolute path; a server's path as given.
QString fileOn(const QString& database, const QString& file)
{
    return ServiceManager::onServer(database) ? file : QFileInfo(DatabaseLocation::normalized(file)).absoluteFilePath();
}

// A failure that is no service's, in the same words as one of unknown cause.
EServiceError unexpected(const std::exception& error)
{
    return EServiceError(ServiceFault::Other, QString::fromLocal8Bit(error.what()));
}

} // namespace

int backup(const DatabaseLogin& login, const QString& file)
{
    const QString target = fileOn(login.database, file);
    try {
        printOut(BackupJob::backupDoneText(BackupJob::backup(login, target)));
        return 0;
    } catch (const EServiceError& error) {
        HostMessages::print(BackupJob::backupFailureText(error, login, target));
    } catch (const std::exception& error) {
        HostMessages::print(BackupJob::backupFailureText(unexpected(error), login, target));
    }
    return 1;
}

// The target database decides how the backup's path is read: with a target on a server it is
// passed on unchanged, otherwise it becomes absolute on this computer.
int restore(const QString& file, const DatabaseLogin& target)
{
    const QString source = fileOn(target.database, file);
    try {
        printOut(BackupJob::restoreDoneText(BackupJob::restore(source, target)));
        return 0;
    } catch (const EServiceError& error) {
        HostMessages::print(BackupJob::restoreFailureText(error, target, source));
    } catch (const std::exception& error) {
        HostMessages::print(BackupJob::restoreFailureText(unexpected(error), target, source));
    }
    return 1;
}

} // namespace BackupCli
