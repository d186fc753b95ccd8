#pragma once

#include "platform/exception.h"

#include <QString>

// A database the host refuses to create, with the reason in Portuguese.
FROTA_DECLARE_EXCEPTION(EDatabaseSetupError, Exception)

namespace DatabaseSetup {

struct Result {
    QString database; // as created: a local file as an absolute path
    int demoVehicles = 0;
};

// Creates a new database with its tables and, with `demo`, the demo fleet.
// An existing local file is never overwritten; a database that cannot be
// filled is removed again, so a failure leaves nothing behind.
Result create(const QString& database, const QString& user, const QString& password, bool demo);

// Gives `user` the fleet role on `database`, connecting as `owner`; a
// failure raises EDatabaseSetupError with the reason in Portuguese.
void grant(const QString& database, const QString& owner, const QString& password, const QString& user);

} // namespace DatabaseSetup
