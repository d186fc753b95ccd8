#pragma once

#include "host/database_location.h"

#include <QString>

// Tries a login the way the module will use it (attach with the fleet role,
// read the vehicle table) and says in Portuguese why it fails.
namespace ConnectionCheck {

enum class Failure {
    None,
    WrongLogin, // wrong user or password
    NoSuchFile, // the database file does not exist
    NotADatabase, // not a Firebird database, or one without the fleet's tables
    NoPermission, // the user may not read the fleet's tables
    Unreachable, // no server answers at that address
    InUse, // a local file that another program holds
    Other,
};

struct Result {
    Failure failure = Failure::None;
    QString message; // empty when the login works
};

Result check(const DatabaseLogin& login);

} // namespace ConnectionCheck
