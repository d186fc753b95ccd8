#pragma once

#include <QString>
#include <QStringList>

// Creates a Firebird database (WIN1252, page size 8192) and its tables.
void createDatabase(const QString& path, const QString& user, const QString& password);

// The statements of db/schema.sql, embedded at build time.
QStringList schemaStatements();
