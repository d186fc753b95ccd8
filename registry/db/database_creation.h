#pragma once

#include <QString>
#include <QStringList>

// Creates a Firebird database (WIN1252, page size 8192) and runs the given
// statements in it, in one transaction.
void createDatabase(const QString& path, const QString& user, const QString& password,
                    const QStringList& statements);

// The statements of an SQL script: each ends with ";" at the end of a line;
// "--" lines are comments.
QStringList scriptStatements(const QString& script);
