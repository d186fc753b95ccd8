#include "registry/fleet/stray_temporary_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace {

const QString kDescriptors = QStringLiteral("/proc/self/fd");

// What the descriptor is open on, as the kernel names it ("PATH (deleted)"
// once unlinked).
QString target(int descriptor)
{
    const QByteArray link = QFile::encodeName(kDescriptors + QLatin1Char('/') + QString::number(descriptor));
    char buffer[4096];
    const ssize_t size = ::readlink(link.constData(), buffer, sizeof buffer);
    return size > 0 ? QFile::decodeName(QByteArray(buffer, int(size))) : QString();
}

} // namespace

StrayTemporaryFiles::StrayTemporaryFiles(const QString& folder)
    : folder_(QFileInfo(folder).canonicalFilePath())
{
    for (const auto& [descriptor, file] : temporaryFiles())
        before_.insert(file);
}

std::map<int, QString> StrayTemporaryFiles::temporaryFiles() const
{
    const QString prefix = folder_ + QStringLiteral("/tmp.");
    const QString deleted = QStringLiteral(" (deleted)");
    std::map<int, QString> files;
    const QStringList names = QDir(kDescriptors).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool ok = false;
        const int descriptor = name.toInt(&ok);
        if (!ok)
            continue;
        const QString file = target(descriptor);
        // The library's own files only: right in the folder, named "tmp.*".
        if (file.startsWith(prefix) && file.endsWith(deleted) && !file.mid(prefix.size()).contains(QLatin1Char('/')))
            files.emplace(descriptor, file);
    }
    return files;
}

void StrayTemporaryFiles::close() const
{
    // A descriptor's number is used again once closed; the file's own
    // random name is not.
    for (const auto& [descriptor, file] : temporaryFiles()) {
        if (before_.count(file) == 0)
            ::close(descriptor);
    }
}
