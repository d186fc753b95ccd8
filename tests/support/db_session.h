#pragma once

#include "registry/db/connection.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"

#include <QString>

// An attachment with one transaction and a query on it, for test set-up and
// checks. What is not committed is rolled back when it goes.
struct DbSession {
    DbSession(const QString& database, const QString& user, const QString& password = QString());
    ~DbSession();

    Connection connection;
    Transaction transaction;
    Query query;
};
