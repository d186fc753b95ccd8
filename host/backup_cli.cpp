/*
 * Runs one backup or restore without a window and turns its outcome into an exit code: 0 with a
 * line on stdout, 1 with the reason. Both entry points settle the file path first, then call
 * BackupJob without progress or cancel flag, so no rows are counted beforehand. EServiceError is
 * caught ahead of std::exception because its fault selects a precise message.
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
    std::fflush(stdout);
}

// A local file as an absolute path; a server's path as given.
QString fileOn(const QString& database, const QString& file)
{
    // A server opens the file itself, so resolving its path against this machine's working
    // directory would point it elsewhere.
    return ServiceManager::onServer(database) ? file : QFileInfo(DatabaseLocation::normalized(file)).absoluteFilePath();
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
        HostMessages::print(QStringLiteral("Não foi possível fazer a cópia de segurança de \"%1\":\r%2")
                                .arg(login.database, QString::fromLocal8Bit(error.what())));
    }
    return 1;
}

// The replace argument keeps its default of false, so the restore goes straight to the named
// database, without the temporary name and rename.
int restore(const QString& file, const DatabaseLogin& target)
{
    const QString source = fileOn(target.database, file);
    try {
        printOut(BackupJob::restoreDoneText(BackupJob::restore(source, target)));
        return 0;
    } catch (const EServiceError& error) {
        HostMessages::print(BackupJob::restoreFailureText(error, target, source));
    } catch (const std::exception& error) {
        HostMessages::print(QStringLiteral("Não foi possível restaurar a cópia \"%1\":\r%2")
                                .arg(source, QString::fromLocal8Bit(error.what())));
    }
    return 1;
}

} // namespace BackupCli
