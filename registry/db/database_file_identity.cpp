#include "registry/db/database_file_identity.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

bool statPath(const QString& path, struct stat& info)
{
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

// Whether one of this process's open files is that file: the embedded engine
// opens the database in our process, a server in its own. Without /proc we
// cannot tell, and trust the path.
bool openInThisProcess(dev_t device, ino_t inode)
{
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return true;
    bool found = false;
    while (const dirent* entry = ::readdir(fds)) {
        struct stat info {};
        if (entry->d_name[0] != '.' && ::fstatat(::dirfd(fds), entry->d_name, &info, 0) == 0
            && info.st_dev == device && info.st_ino == inode) {
            found = true;
            break;
        }
    }
    ::closedir(fds);
    return found;
}

} // namespace

DatabaseFileIdentity::DatabaseFileIdentity(QString path, dev_t device, ino_t inode)
    : path_(std::move(path)), device_(device), inode_(inode)
{
}

std::optional<DatabaseFileIdentity> DatabaseFileIdentity::ofAttachedFile(const QString& path)
{
    // Resolved now: the engine took a relative path from the working folder
    // of the moment.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    struct stat info {};
    if (path.isEmpty() || !statPath(absolute, info) || !S_ISREG(info.st_mode))
        return std::nullopt;
    if (!openInThisProcess(info.st_dev, info.st_ino))
        return std::nullopt;
    return DatabaseFileIdentity(absolute, info.st_dev, info.st_ino);
}

void DatabaseFileIdentity::check() const
{
    struct stat info {};
    if (statPath(path_, info)) {
        if (info.st_dev == device_ && info.st_ino == inode_)
            return;
    } else if (errno != ENOENT && errno != ENOTDIR) {
        return;
    }
    throw EDatabaseFileReplaced(
        QStringLiteral("O arquivo do banco de dados foi removido ou substituído enquanto o módulo estava aberto: %1")
            .arg(path_));
}
