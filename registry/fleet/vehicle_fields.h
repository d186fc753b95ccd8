#pragma once

#include "registry/db/field_def.h"
#include "registry/fleet/vehicle_columns.h"

#include <QList>

// The fields the window declares on the driver query; the browse query's
// come from the vehicle column table (vehicleFieldDefs).
QList<FieldDef> driverFieldDefs();
