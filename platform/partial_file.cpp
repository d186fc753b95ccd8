#include "platform/partial_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QLatin1String kLockSuffix(".trava");

// ".frota-KIND-TAG-NAME"; older versions wrote no TAG, and restored over
// an existing file through ".frota-nova-NAME". Never "..NAME": the engine
// takes a leading ".." for the parent folder.
const QRegularExpression& partialName()
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\.frota-(?:incompleta|restaurando|nova)-(?:[0-9a-f]{8}-)?(.+)$"));
    return pattern;
}

QLatin1String kindName(PartialFile::Kind kind)
{
    return kind == PartialFile::Kind::Backup ? QLatin1String("incompleta") : QLatin1String("restaurando");
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// The lock is held only while its path still names the file locked: a sweep
// removes the lock files it took, and another maker may then make a new one.
bool lockedInPlace(int fd, const QString& lockPath)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    struct stat held { };
    struct stat named { };
    return ::fstat(fd, &held) == 0 && ::lstat(encoded(lockPath).constData(), &named) == 0
           && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

} // namespace

PartialFile::PartialFile(const QString& finalPath, Kind kind)
    : final_(QFileInfo(finalPath).absoluteFilePath())
{
    const QFileInfo place(final_);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString tag = QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
        path_ = place.dir().filePath(QStringLiteral(".frota-%1-%2-%3").arg(kindName(kind), tag, place.fileName()));
        const QString lockPath = path_ + kLockSuffix;
        const int fd = ::open(encoded(lockPath).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            error_ = errno;
            if (error_ == EEXIST)
                continue;
            return;
        }
        if (lockedInPlace(fd, lockPath)) {
            lock_ = fd;
            error_ = 0;
            return;
        }
        // A sweep took this lock file between its making and the lock.
        ::close(fd);
        error_ = EEXIST;
    }
}

PartialFile::~PartialFile()
{
    if (lock_ < 0)
        return;
    if (!moved_)
        ::unlink(encoded(path_).constData());
    ::unlink(encoded(path_ + kLockSuffix).constData());
    ::close(lock_);
}

int PartialFile::createPrivate()
{
    const int fd = ::open(encoded(path_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno;
    // The umask may have taken more than the group's and others' bits.
    const int error = ::fchmod(fd, 0600) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

int PartialFile::moveIntoPlace(bool replace)
{
    const QByteArray from = encoded(path_);
    const QByteArray to = encoded(final_);
    const bool moved = replace ? ::rename(from.constData(), to.constData()) == 0
                               : ::link(from.constData(), to.constData()) == 0 && ::unlink(from.constData()) == 0;
    if (!moved) {
        const int error = errno;
        ::unlink(from.constData());
        return error;
    }
    moved_ = true;
    return 0;
}

QStringList PartialFile::removeOrphans(const QString& folder)
{
    const QDir dir(folder);
    QStringList partials;
    for (QString name : dir.entryList({QStringLiteral(".frota-*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.endsWith(kLockSuffix))
            name.chop(kLockSuffix.size());
        if (partialName().match(name).hasMatch() && !partials.contains(name))
            partials << name;
    }
    QStringList removed;
    for (const QString& name : partials) {
        const QString lockPath = dir.filePath(name + kLockSuffix);
        const int fd = ::open(encoded(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            continue;
        if (lockedInPlace(fd, lockPath)) {
            if (::unlink(encoded(dir.filePath(name)).constData()) == 0)
                removed << dir.filePath(partialName().match(name).captured(1));
            ::unlink(encoded(lockPath).constData());
        }
        ::close(fd);
    }
    return removed;
}
