#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

class Query;

// One stored version of a vehicle as the save compares it with another: a
// digest of every written column but the photo, and the photo's text itself,
// compared whole (4.9 MB of Base64 compare in a millisecond; hashing them
// took twenty). Two readings of one stored version are equal, and any change
// of a value makes them differ.
struct VehicleVersion {
    // Empty when the version could not be read: then it equals no other.
    QByteArray columns;
    // A null string for NULL, which differs from an empty text.
    QString photo;

    bool operator==(const VehicleVersion& other) const;
    bool operator!=(const VehicleVersion& other) const { return !(*this == other); }
};

// The stored vehicle that the form's controls were filled from, as it was
// then. The save compares it with the row as stored now, to find out whether
// another user changed or deleted the vehicle meanwhile, and writes back the
// stored values that no control could show.
struct LoadedVehicle {
    // False: the controls show no stored vehicle (after "Novo").
    bool shown = false;
    QString plate;
    VehicleVersion version;
    // The stored photo text (a null string for NULL); none when it could not
    // be read.
    std::optional<QString> photo;
    // A stored date before the picker's first day: written back while the
    // picker still shows the day the load put there.
    std::optional<double> purchaseDate;
    QDate purchaseDateShown;
    // A stored amount that the currency edits cannot hold: written back while
    // the edit still holds the 0 the load put there.
    std::optional<double> purchaseValue;
    std::optional<double> marketValue;
};

// The blob columns of a row, read: a null string for NULL, an empty one for
// an empty blob.
struct ReadBlobs {
    QString notes; // OBSERVACAO
    QString photo; // FOTO
};

// The text of a blob column of the query's current row, read now. Raises when
// the server no longer has it.
QString blobText(const Query& row, const QString& column);
// OBSERVACAO and FOTO of the query's current row, read once.
ReadBlobs readBlobs(const Query& row);

// The version that the query's current row holds, its blobs as read already.
// Raises when a column cannot be read.
VehicleVersion vehicleVersion(const Query& row, const ReadBlobs& blobs);
// The same, reading the blobs.
VehicleVersion vehicleVersion(const Query& row);
