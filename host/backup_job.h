#pragma once

#include "host/database_location.h"
#include "registry/db/service_manager.h"

#include <QString>

#include <atomic>
#include <functional>

// A backup or a restore as the host runs it, from the menu, the command
// line and at close: the engine's service, a progress estimate from its
// output, and the Portuguese words for what came of it.
namespace BackupJob {

struct Summary {
    QString file; // the backup file, or the restored database
    qint64 vehicles = -1; // -1: the copy did not say
    qint64 drivers = -1;
    qint64 bytes = -1;
};

// Percent done (-1 while unknown) and the service's current step.
using Progress = std::function<void(int percent, const QString& step)>;

Summary backup(const DatabaseLogin& login, const QString& file, const Progress& progress = {},
               const std::atomic_bool* cancel = nullptr);

// Restores `file` into the new database `target.database`. With `replace`
// an existing local file is replaced, once the restore is whole.
Summary restore(const QString& file, const DatabaseLogin& target, bool replace = false,
                const Progress& progress = {}, const std::atomic_bool* cancel = nullptr);

// Removes the partial files that backups and restores killed midway left in
// `folder`; a copy at close among them is reported as a failed one.
void removeUnfinished(const QString& folder);

QString backupDoneText(const Summary& summary);
QString restoreDoneText(const Summary& summary);
QString backupFailureText(const EServiceError& error, const DatabaseLogin& login, const QString& file);
QString restoreFailureText(const EServiceError& error, const DatabaseLogin& target, const QString& file);

} // namespace BackupJob
