#pragma once

#include "platform/exception.h"

#include <QString>
#include <functional>

// A database the host refuses to create, with the reason in Portuguese.
FROTA_DECLARE_EXCEPTION(EDatabaseSetupError, Exception)

namespace DatabaseSetup {

struct Result {
    QString database; // as created: a local file as an absolute path
    int demoVehicles = 0;
};

// Creates a new database with its tables and, with `demo`, the demo fleet.
// An existing file is never overwritten; a database that cannot be filled,
// or whose making `interrupted` says to stop, is dropped again, on a server
// as well, so a failure leaves nothing behind. The reason is in Portuguese.
Result create(const QString& database, const QString& user, const QString& password, bool demo,
              const std::function<bool()>& interrupted = {});

// Gives `user` the fleet role on `database`, connecting as `owner`; a
// failure raises EDatabaseSetupError with the reason in Portuguese.
void grant(const QString& database, const QString& owner, const QString& password, const QString& user);

} // namespace DatabaseSetup
