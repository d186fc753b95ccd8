#pragma once

#include "registry/db/field_def.h"

#include <QList>

// The fields the window declares on the browse query and the driver query.
QList<FieldDef> vehicleFieldDefs();
QList<FieldDef> driverFieldDefs();
