// The version information of whatever file the host names.
#include "platform/file_version.h"
#include "platform/version_info.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// The results are mostly discarded: the calls are made so that a bad read inside them shows up
// under a sanitizer.
void queryBlock(std::span<const std::uint8_t> block)
{
    (void)VersionInfo::translations(block);
    const auto fixed = VersionInfo::query(block, u"\\");
    // The value found must lie wholly inside the block it was read from.
    if (fixed && (fixed->bytes.data() < block.data() || fixed->bytes.data() + fixed->bytes.size() > block.data() + block.size()))
        std::abort();
    (void)VersionInfo::query(block, u"\\VarFileInfo\\Translation");
    (void)VersionInfo::queryString(block, u"\\StringFileInfo\\041604E4\\FileVersion");
    (void)VersionInfo::queryString(block, u"\\StringFileInfo\\040904E4\\ProductName");
    // These paths come from the block's own translation list, so they can reach strings that the
    // two fixed language paths above miss.
    if (const auto list = VersionInfo::translations(block))
        for (const VersionInfo::Translation& translation : *list)
            (void)VersionInfo::queryString(block, VersionInfo::stringFileInfoPath(translation, u"FileVersion"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses: a version block alone, or a whole file.
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    // Bit 0 decides: 0x02 sends the rest to queryBlock, 0x03 writes it out as a file.
    if ((data[0] & 1) == 0) {
        queryBlock(rest);
        return 0;
    }
    // Made once per process; each run truncates and rewrites the same file.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.so"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(rest.data()), qint64(rest.size()));
    // Closing flushes the buffered bytes before the readers open the path themselves.
    file.close();
    (void)ReadFileVersion(path);
    const QByteArray section = readFileVersionSection(path);
    if (section.size() > 0x10000)
        std::abort();
    return 0;
}
