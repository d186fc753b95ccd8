#pragma once

#include "host/database_location.h"

// `frota --backup DATABASE FILE.fbk` and `frota --restore FILE.fbk
// NEW_DATABASE`, for an administrator's cron: a line on stdout and exit 0,
// or the reason on stderr and 1.
namespace BackupCli {

int backup(const DatabaseLogin& login, const QString& file);
int restore(const QString& file, const DatabaseLogin& target);

} // namespace BackupCli
