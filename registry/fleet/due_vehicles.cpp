/*
 * Serves due-vehicle cells from a query's fetched rows, looking up the column indexes once, in the
 * order of DueCell, because appendCell() uses the cell's value as the place in that array.
 */
#include "registry/fleet/due_vehicles.h"

#include "registry/db/query.h"
#include "registry/fleet/vehicle_columns.h"

FetchedDueVehicles::FetchedDueVehicles(const Query& query)
    : query_(query),
      columns_{query.columnIndex(columnName(VehicleColumn::Plate)),
               query.columnIndex(columnName(VehicleColumn::Description)),
               query.columnIndex(columnName(VehicleColumn::Driver))}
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
