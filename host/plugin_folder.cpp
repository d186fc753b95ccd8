#include "host/plugin_folder.h"

#include <QDir>
#include <QFileInfo>

QString pluginFolder(const QString& executableFolder, const QString& requested)
{
    if (!requested.isEmpty())
        return QFileInfo(requested).absoluteFilePath();

    const QDir executableDir(executableFolder);
    // The relative path comes from the configured install folders; Debian's
    // default layout is the fallback when those were changed afterwards.
    for (const QString& relative : {QStringLiteral(FROTA_PLUGIN_RELATIVE_DIR), QStringLiteral("../lib/frota/plugins")}) {
        const QString candidate = QDir::cleanPath(executableDir.absoluteFilePath(relative));
        if (QFileInfo(candidate).isDir())
            return candidate;
    }
    return QDir::cleanPath(executableDir.absolutePath());
}
