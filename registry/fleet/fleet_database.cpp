#include "registry/fleet/fleet_database.h"

#include "frota/schema_sql.h"
#include "registry/db/database_creation.h"

QStringList schemaStatements()
{
    return scriptStatements(QString::fromUtf8(kSchemaSql));
}

void createFleetDatabase(const QString& path, const QString& user, const QString& password)
{
    createDatabase(path, user, password, schemaStatements());
}
