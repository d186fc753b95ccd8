#pragma once

#include <QString>
#include <QStringList>

// The statements of db/schema.sql, embedded at build time.
QStringList schemaStatements();

// A new, empty fleet database: the tables and indexes of the schema.
void createFleetDatabase(const QString& path, const QString& user, const QString& password);
