#pragma once

#include "registry/fleet/vehicle.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <array>

// The stored vehicle that the form's controls were filled from, as it was
// then, and what each control showed right after. The save compares the
// stored version with the row as stored now, to find out whether another user
// changed or deleted the vehicle meanwhile, and a control that still shows
// what it showed then writes back the stored value.
struct LoadedVehicle {
    // False: the controls show no stored vehicle (after "Novo").
    bool shown = false;
    QString plate;
    Vehicle vehicle;
    // By column; invalid for a column without a control of its own.
    std::array<QVariant, kVehicleColumnCount> shownValues;
    // The name of the photo's stored version (storedBlobName) and the
    // attachment it holds in; empty when not known.
    QByteArray photoName;
    quint64 photoScope = 0;
};
