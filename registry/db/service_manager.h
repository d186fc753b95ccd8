#pragma once

#include "registry/db/database_error.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Why a backup or a restore did not finish, for the caller's own words.
enum class ServiceFault {
    Other,
    Cancelled,
    NotABackup, // the file is no backup at all
    Truncated, // a backup cut short
    DiskFull,
    NoPermission, // the user may not back up or create that database
    WrongLogin,
    Unreachable, // no server answers
    NoSuchFile, // the database or the backup file is not there
    AlreadyExists, // the database to restore into is there already
    InUse, // a local database that another program holds
};

// A backup or a restore that the engine's service refused or that did not
// finish. Callers that know only EDatabaseError still catch it.
class EServiceError : public EDatabaseError {
public:
    EServiceError(ServiceFault fault, QString message)
        : EDatabaseError(std::move(message), databaseFault(fault)),
          fault_(fault) { }
    ServiceFault serviceFault() const noexcept { return fault_; }

    // The fault as callers that know only EDatabaseError see it.
    static DatabaseFault databaseFault(ServiceFault fault) noexcept
    {
        switch (fault) {
        case ServiceFault::Cancelled: return DatabaseFault::Cancelled;
        case ServiceFault::NoPermission: return DatabaseFault::NoPermission;
        case ServiceFault::WrongLogin: return DatabaseFault::WrongLogin;
        case ServiceFault::Unreachable: return DatabaseFault::Unreachable;
        case ServiceFault::NoSuchFile: return DatabaseFault::NoSuchFile;
        case ServiceFault::InUse: return DatabaseFault::FileInUse;
        case ServiceFault::NotABackup:
        case ServiceFault::Truncated:
        case ServiceFault::DiskFull:
        case ServiceFault::AlreadyExists:
        case ServiceFault::Other: break;
        }
        return DatabaseFault::Other;
    }

private:
    ServiceFault fault_;
};

// The engine's own backup and restore, through its service manager: in this
// process's engine for a local file, on the server for "host[/port]:path"
// (and then every path is one on the server). The backup file is the one
// gbak writes and reads.
namespace ServiceManager {

struct Login {
    QString database; // a local path, or host[/port]:path
    QString user;
    QString password;
};

// What the service said it did.
struct Report {
    QMap<QString, qint64> records; // rows per table, as written or restored
    qint64 bytes = -1; // size of the backup written; -1 when not said
};

// One line of the service's verbose output, without the "gbak:" prefix.
using LineHandler = std::function<void(const QString& line)>;

bool onServer(const QString& database);

// Raises EServiceError (NoPermission) unless the login is SYSDBA, the
// database's owner or an administrator: only they take backups.
void checkMayBackUp(const Login& login);

// Writes a consistent snapshot of `login.database` to `backupFile` while
// others keep working on it. On a server only checkMayBackUp()'s users
// may. `cancel`, when set, stops it; a cancelled or
// failed backup leaves no backup file behind.
Report backup(const Login& login, const QString& backupFile, const LineHandler& onLine = {},
              const std::atomic_bool* cancel = nullptr);

// Creates `login.database`, which must not exist, from `backupFile`. With
// `replace` an existing local file is replaced, once the restore is whole;
// never the copy itself. A restore that fails or is cancelled leaves no
// database behind. The database is ready for use when this returns.
Report restore(const Login& login, const QString& backupFile, const LineHandler& onLine = {},
               const std::atomic_bool* cancel = nullptr, bool replace = false);

} // namespace ServiceManager
