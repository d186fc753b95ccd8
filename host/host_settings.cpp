/*
 * Reads and writes the remembered values through short-lived default QSettings objects, so the
 * application's organisation and name must be set before the first call. A missing key reads back
 * as empty.
 */
#include "host/host_settings.h"

#include <QSettings>

namespace HostSettings {

namespace {
// Renaming a key orphans what earlier runs stored under it.
const QString databaseKey = QStringLiteral("conexao/banco");
const QString userKey = QStringLiteral("conexao/usuario");
const QString windowGeometryKey = QStringLiteral("janela/geometria");
} // namespace

QString database()
{
    return QSettings().value(databaseKey).toString();
}

QString user()
{
    return QSettings().value(userKey).toString();
}

void remember(const DatabaseLogin& login)
{
    QSettings settings;
    settings.setValue(databaseKey, login.database);
    settings.setValue(userKey, login.user);
}

QByteArray windowGeometry()
{
    return QSettings().value(windowGeometryKey).toByteArray();
}

void rememberWindowGeometry(const QByteArray& geometry)
{
    QSettings().setValue(windowGeometryKey, geometry);
}

} // namespace HostSettings
