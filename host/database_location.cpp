/*
 * Decides from its text alone whether a database is a local file or on a server, and gives local
 * paths one absolute form. isLocal() is the base: normalized() and exists() both ask it first and
 * leave server paths alone.
 */
#include "host/database_location.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace DatabaseLocation {

QString defaultDatabasePath()
{
    // GenericDataLocation follows XDG_DATA_HOME, as the set-up script does.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(dataHome).filePath(QStringLiteral("frota/frota.fdb"));
}

QString defaultUserName()
{
    const QString user = qEnvironmentVariable("ISC_USER").trimmed();
    return user.isEmpty() ? QStringLiteral("SYSDBA") : user;
}

bool isLocal(const QString& database)
{
    const QString path = database.trimmed();
    if (path.startsWith(u'/') || path.startsWith(u'.') || path.startsWith(u'~'))
        return true;
    if (path.startsWith(QLatin1String("inet://"), Qt::CaseInsensitive)
        || path.startsWith(QLatin1String("wnet://"), Qt::CaseInsensitive))
        return false;
    // A colon before any slash marks "host:" or "host/port:".
    const qsizetype colon = path.indexOf(u':');
    // "servidor/3050:/x.fdb" has its colon at 13 and names a server; "frota.fdb" gives -1 and is
    // local.
    return colon <= 0;
}

QString normalized(const QString& database)
{
    QString path = database.trimmed();
    // Empty text stays empty, so a caller can still see that nothing was given.
    if (!isLocal(path) || path.isEmpty())
        return path;
    // "~/frota.fdb" becomes the home folder plus "/frota.fdb"; "~ana/x.fdb" is not expanded.
    if (path == u'~' || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    return QFileInfo(path).absoluteFilePath();
}

bool exists(const QString& database)
{
    // A folder at that path does not count as a database.
    return !isLocal(database) || QFileInfo(normalized(database)).isFile();
}

} // namespace DatabaseLocation
