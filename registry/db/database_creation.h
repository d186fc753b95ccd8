#pragma once

#include "registry/db/database_error.h"

#include <QString>
#include <QStringList>

// A creation that failed: the server's refusal, and reason() saying why in
// words for the user, empty when the refusal is none we know.
class EDatabaseCreationError : public EDatabaseError {
public:
    EDatabaseCreationError(const EDatabaseError& refusal, QString reason, bool outOfRoom = false)
        : EDatabaseError(refusal),
          reason_(std::move(reason)),
          outOfRoom_(outOfRoom) { }
    const QString& reason() const noexcept { return reason_; }
    // The disk filled while the file was written.
    bool outOfRoom() const noexcept { return outOfRoom_; }
    // The file that the engine began and that is no database it can drop
    // again: only the server's own administrator can remove it. Empty when
    // nothing was left.
    const QString& leftBehind() const noexcept { return leftBehind_; }
    void setLeftBehind(QString path) { leftBehind_ = std::move(path); }

private:
    QString reason_;
    bool outOfRoom_;
    QString leftBehind_;
};

// Creates a Firebird database (WIN1252, page size 8192) and runs the given
// statements in it, in one transaction. A failure raises
// EDatabaseCreationError; once the database was made, it is dropped again
// first, on a server as well, so nothing of it is left. A file that the disk
// filled up before it became a database cannot be dropped: leftBehind()
// names it.
void createDatabase(const QString& path, const QString& user, const QString& password,
                    const QStringList& statements);

// Drops a database that createDatabase made but that could not be finished
// (the demo fleet did not go in): false when it could not be attached.
bool dropDatabase(const QString& path, const QString& user, const QString& password) noexcept;

// The statements of an SQL script: each ends with ";" at the end of a line;
// "--" lines are comments.
QStringList scriptStatements(const QString& script);
