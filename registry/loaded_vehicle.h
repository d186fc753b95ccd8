#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <optional>

class Query;

// The stored vehicle that the form's controls were filled from, as it was
// then. The save compares it with the row as stored now, to find out whether
// another user changed or deleted the vehicle meanwhile, and writes back the
// stored values that no control could show.
struct LoadedVehicle {
    // False: the controls show no stored vehicle (after "Novo").
    bool shown = false;
    QString plate;
    QByteArray fingerprint;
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

// Blob columns already read from a row, by column name: a null string for
// NULL, so the digest does not read them from the server again.
using ReadBlobs = QHash<QString, QString>;

// The blob columns OBSERVACAO and FOTO of the query's current row, read once.
// Raises when the server no longer has them.
ReadBlobs readBlobs(const Query& row);

// A digest of every written column of the query's current row, blobs by their
// content, so two readings of one stored version give the same digest and any
// change of a value gives another. Raises when a column cannot be read.
QByteArray vehicleFingerprint(const Query& row, const ReadBlobs& blobs = {});
