#include "registry/db/database_file_identity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FileKey {
    dev_t device;
    ino_t inode;

    bool operator==(const FileKey& other) const { return device == other.device && inode == other.inode; }
};

std::optional<FileKey> statPath(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileKey{info.st_dev, info.st_ino};
}

// Walks this process's open files; stops at the first for which `match`
// says yes and gives its key. Nothing when /proc cannot be read.
template <typename Match>
std::optional<FileKey> findOpenFile(bool* procReadable, Match match)
{
    DIR* fds = ::opendir("/proc/self/fd");
    *procReadable = fds != nullptr;
    if (!fds)
        return std::nullopt;
    std::optional<FileKey> found;
    while (const dirent* entry = ::readdir(fds)) {
        struct stat info { };
        if (entry->d_name[0] == '.' || ::fstatat(::dirfd(fds), entry->d_name, &info, 0) != 0
            || !S_ISREG(info.st_mode))
            continue;
        const FileKey key{info.st_dev, info.st_ino};
        if (match(::dirfd(fds), entry->d_name, key)) {
            found = key;
            break;
        }
    }
    ::closedir(fds);
    return found;
}

// The name an open file was opened under, without the mark of a file removed
// since.
QByteArray openedName(int folder, const char* fd)
{
    char target[4096];
    const ssize_t length = ::readlinkat(folder, fd, target, sizeof target);
    if (length <= 0)
        return {};
    QByteArray name(target, length);
    if (name.endsWith(" (deleted)"))
        name.chop(10);
    return name;
}

} // namespace

DatabaseFileIdentity::DatabaseFileIdentity(QString path, dev_t device, ino_t inode)
    : path_(std::move(path)),
      device_(device),
      inode_(inode)
{
}

std::optional<DatabaseFileIdentity> DatabaseFileIdentity::ofAttachedFile(const QString& path)
{
    if (path.trimmed().isEmpty())
        return std::nullopt;
    // Resolved now: the engine took a relative path from the working folder
    // of the moment, and opened it with its links resolved.
    const QFileInfo file(path);
    const QString absolute = file.absoluteFilePath();
    const QByteArray names[] = {QFile::encodeName(absolute), QFile::encodeName(file.canonicalFilePath())};

    // The file the engine holds under that name. Another attachment of this
    // process may hold it since before the file was replaced: this one then
    // joined the old file too, which the key must say.
    bool procReadable = false;
    const auto byName = findOpenFile(&procReadable, [&](int folder, const char* fd, const FileKey&) {
        const QByteArray name = openedName(folder, fd);
        return !name.isEmpty() && (name == names[0] || name == names[1]);
    });
    if (byName)
        return DatabaseFileIdentity(absolute, byName->device, byName->inode);

    // Opened under another spelling of the name: the file the path names, if
    // this process has it open. A server opens its files in its own process.
    const std::optional<FileKey> named = statPath(absolute);
    if (!named)
        return std::nullopt;
    const auto byKey = findOpenFile(&procReadable, [&](int, const char*, const FileKey& key) {
        return key.device == named->device && key.inode == named->inode;
    });
    if (byKey || !procReadable)
        return DatabaseFileIdentity(absolute, named->device, named->inode);
    return std::nullopt;
}

void DatabaseFileIdentity::check() const
{
    errno = 0;
    if (const std::optional<FileKey> now = statPath(path_)) {
        if (now->device == device_ && now->inode == inode_)
            return;
    } else if (errno != ENOENT && errno != ENOTDIR) {
        return;
    }
    throw EDatabaseFileReplaced(
        QStringLiteral("O arquivo do banco de dados foi removido ou substituído enquanto o módulo estava aberto: %1")
            .arg(path_));
}

bool namesSameFile(const QString& first, const QString& second)
{
    const QFileInfo a(first);
    const QFileInfo b(second);
    const std::optional<FileKey> fileA = statPath(a.absoluteFilePath());
    const std::optional<FileKey> fileB = statPath(b.absoluteFilePath());
    if (fileA || fileB)
        return fileA && fileB && *fileA == *fileB;
    const std::optional<FileKey> folderA = statPath(a.absolutePath());
    const std::optional<FileKey> folderB = statPath(b.absolutePath());
    if (folderA && folderB)
        return *folderA == *folderB && a.fileName() == b.fileName();
    return QDir::cleanPath(a.absoluteFilePath()) == QDir::cleanPath(b.absoluteFilePath());
}
