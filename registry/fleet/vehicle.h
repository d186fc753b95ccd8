#pragma once

#include "registry/fleet/vehicle_columns.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <array>
#include <bitset>
#include <exception>
#include <memory>

class Query;
namespace fbdb {
struct Value;
}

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

// A vehicle's 19 values as stored, NULL included, and the values the user
// entered in place of some of them. A save writes an entered value where the
// user changed a column and the stored one everywhere else, so that what no
// control could show (NULL, a text outside a list, a lone line feed, a
// double beyond the currency edit) goes back as it was.
//
// Values: an invalid QVariant is NULL; texts and blobs are QString, whole
// numbers qint32, the date and the amounts double.
class Vehicle {
public:
    // Every value NULL, none changed.
    Vehicle() = default;

    // The query's current row, its blobs as read already. A column that
    // cannot be read is left unreadable and its error kept in `failure`
    // (the first one only); without `failure` the error is raised.
    static Vehicle fromRow(const Query& row, const ReadBlobs& blobs, std::exception_ptr* failure = nullptr);
    // The same, reading the blobs.
    static Vehicle fromRow(const Query& row);

    const QVariant& stored(VehicleColumn column) const { return stored_[index(column)]; }
    // The stored value as a text, NULL as the empty text.
    QString storedText(VehicleColumn column) const;
    bool readable(VehicleColumn column) const { return !unreadable_[index(column)]; }
    // The column was not read: the stored value is not known.
    void setUnreadable(VehicleColumn column) { unreadable_.set(index(column)); }
    bool readable() const { return unreadable_.none(); }

    // What a save writes for the column.
    const QVariant& value(VehicleColumn column) const;
    bool changed(VehicleColumn column) const { return changed_[index(column)]; }
    void change(VehicleColumn column, QVariant entered);

    // Takes `row`'s reading of the column, unchanged.
    void keepStored(VehicleColumn column, const Vehicle& row);
    // The ids of `row`'s blobs, for the blobs left unchanged here: `row` is
    // this stored version read in the transaction that writes it, so they go
    // back by id, neither encoded nor sent again. Without a row (an INSERT,
    // or another transaction's reading) each goes as its text.
    void sendBlobsBackAs(const Vehicle* row);

    // The vehicle as its row holds it once value() of every column has been
    // written, none changed: what the server stores for each value sent.
    Vehicle asWritten() const;

    // The stored version; empty (equal to none) when a column was not read.
    VehicleVersion version() const;

private:
    static std::size_t index(VehicleColumn column) { return std::size_t(column); }

    std::array<QVariant, kVehicleColumnCount> stored_;
    std::array<QVariant, kVehicleColumnCount> entered_;
    std::bitset<kVehicleColumnCount> changed_;
    std::bitset<kVehicleColumnCount> unreadable_;
    // The blob columns' ids as the reading found them; none for NULL.
    std::array<std::shared_ptr<const fbdb::Value>, kVehicleColumnCount> blobIds_;

    friend void bindVehicle(Query& statement, const Vehicle& vehicle);
};

// Sets the values a save writes as parameters 0 to 18 of the UPDATE or the
// INSERT, in ascending order. A NULL is left unset, so it goes as NULL; a
// blob sent back by its id goes as that id.
void bindVehicle(Query& statement, const Vehicle& vehicle);
