#include "registry/photo/file_bytes.h"

#include "platform/exception.h"

#include <QFile>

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

OutputFile::OutputFile(QString path)
    : path_(std::move(path))
{
    const QByteArray native = QFile::encodeName(path_);
    fd_ = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0)
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(path_, systemReason(errno)));
}

OutputFile::~OutputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void OutputFile::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            throw EInOutError(writeError(path_, systemReason(errno)));
        }
        done += put;
    }
}

void OutputFile::close()
{
    // A full disk may only show at close on some file systems.
    if (::close(std::exchange(fd_, -1)) != 0)
        throw EInOutError(writeError(path_, systemReason(errno)));
}
