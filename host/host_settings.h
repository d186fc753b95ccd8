#pragma once

#include "host/database_location.h"

// What the host remembers between runs: the database and the user name.
// The password is never stored.
namespace HostSettings {

QString database();  // empty when nothing is remembered
QString user();
void remember(const DatabaseLogin& login);

} // namespace HostSettings
