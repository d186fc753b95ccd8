#pragma once

#include "host/database_location.h"

// What the host remembers between runs: the database, the user name and the
// window's size and place. The password is never stored.
namespace HostSettings {

QString database(); // empty when nothing is remembered
QString user();
void remember(const DatabaseLogin& login);

// QWidget::saveGeometry()'s bytes; empty when nothing is remembered.
QByteArray windowGeometry();
void rememberWindowGeometry(const QByteArray& geometry);

} // namespace HostSettings
