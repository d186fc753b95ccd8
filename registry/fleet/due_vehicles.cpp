#include "registry/fleet/due_vehicles.h"

#include "registry/db/query.h"
#include "registry/fleet/vehicle_columns.h"

namespace {

int columnOf(const Query& query, VehicleColumn wanted)
{
    const QString name = columnName(wanted);
    const QList<FieldDef> defs = query.fieldDefs();
    for (int i = 0; i < defs.size(); ++i)
        if (defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    query.fieldByName(name); // raises the missing field's error
    return -1;
}

} // namespace

FetchedDueVehicles::FetchedDueVehicles(const Query& query)
    : query_(query),
      columns_{columnOf(query, VehicleColumn::Plate), columnOf(query, VehicleColumn::Description),
               columnOf(query, VehicleColumn::Driver)}
{
}

int FetchedDueVehicles::size() const
{
    return query_.recordCount();
}

void FetchedDueVehicles::appendCell(int row, DueCell cell, QString& text) const
{
    query_.appendTextAt(row, columns_[size_t(cell)], text);
}
