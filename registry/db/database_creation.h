#pragma once

#include "registry/db/database_error.h"

#include <QString>
#include <QStringList>

// A creation that failed: the server's refusal, and reason() saying why in
// words for the user, empty when the refusal is none we know.
class EDatabaseCreationError : public EDatabaseError {
public:
    EDatabaseCreationError(const EDatabaseError& refusal, QString reason)
        : EDatabaseError(refusal),
          reason_(std::move(reason)) { }
    const QString& reason() const noexcept { return reason_; }

private:
    QString reason_;
};

// Creates a Firebird database (WIN1252, page size 8192) and runs the given
// statements in it, in one transaction. A failure raises
// EDatabaseCreationError; once the database was made, it is dropped again
// first, on a server as well, so nothing of it is left.
void createDatabase(const QString& path, const QString& user, const QString& password,
                    const QStringList& statements);

// Drops a database that createDatabase made but that could not be finished
// (the demo fleet did not go in): false when it could not be attached.
bool dropDatabase(const QString& path, const QString& user, const QString& password) noexcept;

// The statements of an SQL script: each ends with ";" at the end of a line;
// "--" lines are comments.
QStringList scriptStatements(const QString& script);
