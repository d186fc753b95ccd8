/*
 * Gives the database engine lock and temporary folders that belong to the current user, by setting
 * two environment variables before it starts. A folder that cannot be made leaves its variable
 * unset, so the engine falls back to its own default.
 */
#include "host/engine_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace EngineFolders {

namespace {

void usePrivateFolder(const char* variable, const QString& path)
{
    // A variable set to an empty value counts as set too and is left alone.
    if (qEnvironmentVariableIsSet(variable))
        return;
    if (!QDir().mkpath(path))
        return;
    // Lock files tell other processes what this user's engine holds.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv(variable, QFile::encodeName(path));
}

} // namespace

QString privateRoot()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo runtimeDir(runtime);
    // A runtime folder that is named but missing or not writable is passed over for the cache
    // folder.
    if (!runtime.isEmpty() && runtimeDir.isDir() && runtimeDir.isWritable())
        return QDir(runtime).filePath(QStringLiteral("frota/firebird"));
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty())
        cache = QDir::home().filePath(QStringLiteral(".cache"));
    return QDir(cache).filePath(QStringLiteral("frota/firebird"));
}

void usePrivateFolders()
{
    const QDir root(privateRoot());
    usePrivateFolder("FIREBIRD_LOCK", root.filePath(QStringLiteral("lock")));
    usePrivateFolder("FIREBIRD_TMP", root.filePath(QStringLiteral("tmp")));
}

} // namespace EngineFolders
