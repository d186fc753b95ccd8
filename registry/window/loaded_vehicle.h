#pragma once

#include "registry/fleet/vehicle.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>
#include <utility>

// The stored vehicle that the form's controls were filled from, as it was
// then, and what each control showed right after. The save compares the
// stored version with the row as stored now, to find out whether another user
// changed or deleted the vehicle meanwhile, and a control that still shows
// what it showed then writes back the stored value. A form whose controls
// all still show it holds no edits of the user's.
struct LoadedVehicle {
    using ShownValues = std::array<QVariant, kVehicleColumnCount>;

    // False: the controls show no stored vehicle (after "Novo").
    bool shown = false;
    // "Novo" emptied the controls: a save writes what each one shows, also
    // what the user left as it was emptied.
    bool emptied = false;
    QString plate;
    Vehicle vehicle;
    // By column, right after the form was filled, emptied or saved; invalid
    // for a column without a control of its own.
    ShownValues shownValues;
    // The pending photo then: another one chosen since is an edit.
    QString pendingPhoto;
    // What the controls and the pending photo held when the user chose to
    // drop them.
    std::optional<std::pair<ShownValues, QString>> dropped;
    // The name of the photo's stored version (storedBlobName) and the
    // attachment it holds in; empty when not known.
    QByteArray photoName;
    quint64 photoScope = 0;
};
