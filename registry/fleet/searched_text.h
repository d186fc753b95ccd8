#pragma once

#include "registry/fleet/search_result.h"
#include "registry/fleet/vehicle_columns.h"

#include <QList>
#include <QString>
#include <utility>

// The text as it is searched for: without the blanks around it. Empty when
// there is nothing to look for (blanks and hyphens alone).
QString searchedText(const QString& typed);

// The text as a plate is compared: upper case, without hyphens.
QString searchedPlate(const QString& text);
// How a plate that begins with the text begins: "ABC1" is "ABC-1".
QString searchedPlateBeginning(const QString& text);
// The columns searched besides the plate, in the order that decides which
// field a vehicle is found in.
QList<std::pair<FoundIn, VehicleColumn>> searchedColumns();
