#pragma once

#include "registry/db/database_error.h"

#include <QString>
#include <QStringList>

// A creation that failed: reason() says why in words for the user, empty
// when the refusal is none we know; the message keeps the server's own text.
// It is a refusal of the database like any other, for callers that need no more.
class EDatabaseCreationError : public EDatabaseError {
public:
    EDatabaseCreationError(QString reason, QString serverText)
        : EDatabaseError(std::move(serverText)),
          reason_(std::move(reason)) { }
    const char* className() const noexcept override { return "EDatabaseCreationError"; }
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
