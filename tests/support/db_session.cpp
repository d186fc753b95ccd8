/*
 * Opens the attachment and starts its transaction in the constructor, so the query is usable at
 * once; the destructor swallows errors, since an exception leaving it would end the program.
 */
#include "support/db_session.h"

DbSession::DbSession(const QString& database, const QString& user, const QString& password)
    : transaction(&connection),
      query(&connection, &transaction)
{
    connection.setDatabaseName(database);
    connection.params() << QStringLiteral("user_name=%1").arg(user);
    if (!password.isEmpty())
        connection.params() << QStringLiteral("password=%1").arg(password);
    connection.open();
    transaction.start();
}

DbSession::~DbSession()
{
    try {
        if (transaction.active())
            transaction.rollback();
        connection.close();
    } catch (...) {
    }
}
