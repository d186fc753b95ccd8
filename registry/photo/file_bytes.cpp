#include "registry/photo/file_bytes.h"

#include "platform/exception.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Closes the descriptor on every way out of a read.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : fd_(fd) { }
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

QString openError(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason);
}

QString readError(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot read file \"%1\". %2").arg(path, reason);
}

QString writeError(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason);
}

// The largest file whose bytes, encoded as text four thirds as long, still
// fit one QByteArray.
constexpr qint64 kMaxFileSize = (std::numeric_limits<qsizetype>::max() / 4) * 3 - 3;

} // namespace

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray readFileBytes(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps a named pipe from hanging the open; it is cleared
    // again once the file is known to be a regular one.
    FileDescriptor fd(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0)
        throw EFOpenError(openError(path, systemReason(errno)));

    struct stat info { };
    if (::fstat(fd.get(), &info) != 0)
        throw EFOpenError(openError(path, systemReason(errno)));
    if (S_ISDIR(info.st_mode))
        throw EFOpenError(openError(path, systemReason(EISDIR)));
    if (!S_ISREG(info.st_mode))
        throw EFOpenError(openError(path, QStringLiteral("Not a regular file")));
    if (info.st_size > kMaxFileSize)
        throw EInOutError(readError(path, systemReason(EFBIG)));
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);

    QByteArray bytes(static_cast<qsizetype>(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EInOutError(readError(path, systemReason(errno)));
        }
        if (got == 0)
            break; // shrank while we read it
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

namespace {

QString createError(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason);
}

// Removes the file of a temporary name unless it was renamed into place.
class TemporaryName {
public:
    TemporaryName(int folder, QByteArray name)
        : folder_(folder),
          name_(std::move(name)) { }
    ~TemporaryName()
    {
        if (!name_.isEmpty())
            ::unlinkat(folder_, name_.constData(), 0);
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    const char* get() const { return name_.constData(); }
    void release() { name_.clear(); }

private:
    int folder_;
    QByteArray name_;
};

void writeAll(int fd, const QByteArray& bytes, const QString& path)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            throw EInOutError(writeError(path, systemReason(errno)));
        }
        done += put;
    }
}

} // namespace

void replaceFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(folder).filePath(name);
    FileDescriptor dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        throw EFCreateError(createError(path, systemReason(errno)));
    // Another user who can enter the folder could swap the file under us.
    struct stat info { };
    if (::fstat(dir.get(), &info) != 0)
        throw EFCreateError(createError(path, systemReason(errno)));
    if (info.st_uid != ::geteuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw EFCreateError(createError(path, QStringLiteral("The folder %1 is not private to the user").arg(folder)));

    const QByteArray target = QFile::encodeName(name);
    // rename() would replace a link rather than follow it; refusing it keeps
    // whatever the user put there.
    if (::fstatat(dir.get(), target.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        throw EFCreateError(createError(path, systemReason(ELOOP)));

    int fd = -1;
    QByteArray temporary;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = '.' + target + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        fd = ::openat(dir.get(), temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && (errno != EEXIST || attempt == 100))
            throw EFCreateError(createError(path, systemReason(errno)));
    }
    FileDescriptor file(fd);
    TemporaryName written(dir.get(), temporary);
    // The umask may have taken more than the group's and others' bits.
    if (::fchmod(file.get(), 0600) != 0)
        throw EFCreateError(createError(path, systemReason(errno)));
    writeAll(file.get(), bytes, path);
    // A full disk may only show at close on some file systems.
    if (::close(file.release()) != 0)
        throw EInOutError(writeError(path, systemReason(errno)));
    if (::renameat(dir.get(), written.get(), dir.get(), target.constData()) != 0)
        throw EFCreateError(createError(path, systemReason(errno)));
    written.release();
}
