/*
 * Carries a vehicle's values from a query row to the parameters of a write, keeping what was
 * stored apart from what was entered. fromRow fills the stored values and blob ids, change lays an
 * entered value over a column, and value picks between the two. sendBlobsBackAs settles which
 * blobs go by id, so it has to run before bindVehicle and asWritten, which both read those ids.
 * version digests the stored values alone, so an entered value does not alter it.
 */
#include "registry/fleet/vehicle.h"

#include "platform/win1252.h"
#include "registry/db/date_time.h"
#include "registry/db/field.h"
#include "registry/db/query.h"
#include "registry/db/value.h"

#include <QCryptographicHash>

bool VehicleVersion::operator==(const VehicleVersion& other) const
{
    // A version that was not read has no digest and so does not equal even itself. QString's ==
    // takes a null and an empty string as equal, so isNull is compared too, to keep a NULL photo
    // apart from an empty one.
    return !columns.isEmpty() && columns == other.columns && photo.isNull() == other.photo.isNull()
           && photo == other.photo;
}

QString blobText(const Query& row, const QString& column)
{
    const Field field = row.fieldByName(column);
    if (field.isNull())
        return QString();
    const QString text = field.asString();
    // An empty blob is a text, not NULL.
    return text.isNull() ? QStringLiteral("") : text;
}

ReadBlobs readBlobs(const Query& row)
{
    return {blobText(row, columnName(VehicleColumn::Notes)), blobText(row, columnName(VehicleColumn::Photo))};
}

namespace {

QVariant fieldValue(const Field& field, ColumnType type)
{
    if (field.isNull())
        return QVariant();
    switch (type) {
    case ColumnType::Integer: return QVariant(field.asInteger());
    case ColumnType::Date: return QVariant(field.asDateTime());
    case ColumnType::Double: return QVariant(field.asFloat());
    case ColumnType::Text:
    case ColumnType::Blob: break;
    }
    const QString text = field.asString();
    return QVariant(text.isNull() ? QStringLiteral("") : text);
}

QVariant blobValue(const QString& text)
{
    // QVariant(QString()) would be valid, so a null text is turned into the invalid QVariant that
    // means NULL.
    return text.isNull() ? QVariant() : QVariant(text);
}

std::shared_ptr<const fbdb::Value> blobId(const Query& row, VehicleColumn column)
{
    fbdb::Value value = row.fieldByName(columnName(column)).storedValue();
    if (value.type != fbdb::Value::Type::Blob)
        return nullptr;
    return std::make_shared<const fbdb::Value>(std::move(value));
}

} // namespace

Vehicle Vehicle::fromRow(const Query& row, const ReadBlobs& blobs, std::exception_ptr* failure)
{
    Vehicle vehicle;
    for (const VehicleColumnDefinition& definition : vehicleColumns()) {
        QVariant& value = vehicle.stored_[index(definition.column)];
        if (definition.column == VehicleColumn::Notes || definition.column == VehicleColumn::Photo) {
            const bool notes = definition.column == VehicleColumn::Notes;
            value = blobValue(notes ? blobs.notes : blobs.photo);
            if (value.isValid())
                vehicle.blobIds_[index(definition.column)] = blobId(row, definition.column);
            continue;
        }
        try {
            value = fieldValue(row.fieldByName(QLatin1String(definition.name)), definition.type);
        } catch (...) {
            // With `failure` given, the loop goes on to the remaining columns, so one bad column
            // does not cost the others. Later errors only mark their column as unreadable.
            if (!failure)
                throw;
            if (!*failure)
                *failure = std::current_exception();
            vehicle.setUnreadable(definition.column);
        }
    }
    return vehicle;
}

Vehicle Vehicle::fromRow(const Query& row)
{
    return fromRow(row, readBlobs(row));
}

QString Vehicle::storedText(VehicleColumn column) const
{
    const QVariant& value = stored(column);
    return value.isValid() ? value.toString() : QString();
}

const QVariant& Vehicle::value(VehicleColumn column) const
{
    return changed(column) ? entered_[index(column)] : stored(column);
}

void Vehicle::change(VehicleColumn column, QVariant entered)
{
    entered_[index(column)] = std::move(entered);
    // The bit marks the change, not the value: an invalid QVariant can be entered too, and then
    // means NULL.
    changed_.set(index(column));
}

// The five arrays move together. A leftover changed bit would make value() return the cleared
// entry, and the unreadable mark has to describe the reading now held.
void Vehicle::keepStored(VehicleColumn column, const Vehicle& row)
{
    const std::size_t i = index(column);
    stored_[i] = row.stored_[i];
    entered_[i] = QVariant();
    changed_.reset(i);
    unreadable_[i] = row.unreadable_[i];
    blobIds_[i] = row.blobIds_[i];
}

void Vehicle::sendBlobsBackAs(const Vehicle* row)
{
    // A changed blob loses its id, so its entered text is what goes. Columns that are not blobs
    // hold no id in either vehicle, so the loop need not tell them apart.
    for (std::size_t i = 0; i < blobIds_.size(); ++i)
        blobIds_[i] = row && !changed_[i] ? row->blobIds_[i] : nullptr;
}

Vehicle Vehicle::asWritten() const
{
    // As bindVehicle sends each value.
    Vehicle written;
    for (const VehicleColumnDefinition& definition : vehicleColumns()) {
        const QVariant& value = this->value(definition.column);
        if (!value.isValid())
            continue;
        QVariant& stored = written.stored_[index(definition.column)];
        // Back by its id: the server keeps the stored content.
        if (blobIds_[index(definition.column)] && !changed(definition.column)) {
            stored = value;
            continue;
        }
        switch (definition.type) {
        case ColumnType::Integer: stored = QVariant(value.value<qint32>()); break;
        case ColumnType::Date: stored = QVariant(DateTime::storedDate(value.toDouble())); break;
        case ColumnType::Double: stored = QVariant(value.toDouble()); break;
        case ColumnType::Text:
        case ColumnType::Blob: {
            // Encoding and decoding again leaves the text as Windows-1252 can hold it, so a
            // character outside that code page may come back different from what was entered.
            const QString text = Win1252::decode(Win1252::encode(value.toString()));
            stored = QVariant(text.isNull() ? QStringLiteral("") : text);
            break;
        }
        }
    }
    return written;
}

VehicleVersion Vehicle::version() const
{
    const QString photo = storedText(VehicleColumn::Photo);
    // One unread column is enough to give up the digest, as a digest of the rest could match a row
    // that differs in that column.
    if (!readable())
        return {QByteArray(), photo};
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const VehicleColumnDefinition& definition : vehicleColumns()) {
        if (definition.column == VehicleColumn::Photo)
            continue;
        const QVariant& value = stored(definition.column);
        // NULL adds the single byte "N", an empty text "V" and a length of zero, so the two give
        // different digests.
        if (!value.isValid()) {
            digest.addData(QByteArrayView("N", 1));
            continue;
        }
        QByteArray bytes;
        if (definition.type == ColumnType::Date || definition.type == ColumnType::Double) {
            // The eight bytes of the double itself, so two numbers that would print alike still
            // count as different.
            const double number = value.toDouble();
            bytes = QByteArray(reinterpret_cast<const char*>(&number), sizeof number);
        } else {
            bytes = value.toString().toUtf8();
        }
        // The length first, so no two rows run together into one digest.
        const qint64 length = bytes.size();
        // "AB" then "C" go in with lengths 2 and 1, "A" then "BC" with 1 and 2.
        digest.addData(QByteArrayView("V", 1));
        digest.addData(QByteArrayView(reinterpret_cast<const char*>(&length), sizeof length));
        digest.addData(bytes);
    }
    return {digest.result(), photo};
}

void bindVehicle(Query& statement, const Vehicle& vehicle)
{
    for (const VehicleColumnDefinition& definition : vehicleColumns()) {
        const QVariant& value = vehicle.value(definition.column);
        if (!value.isValid())
            continue;
        const int position = parameterOf(definition.column);
        // change() leaves the blob's id in place, so the changed test is needed as well: without
        // it the old blob could be sent back over the text just entered.
        if (const auto& id = vehicle.blobIds_[Vehicle::index(definition.column)]; id && !vehicle.changed(definition.column)) {
            statement.setParamStored(position, *id);
            continue;
        }
        switch (definition.type) {
        case ColumnType::Integer: statement.setParamInteger(position, value.value<qint32>()); break;
        case ColumnType::Date: statement.setParamDateTime(position, value.toDouble()); break;
        case ColumnType::Double: statement.setParamFloat(position, value.toDouble()); break;
        case ColumnType::Text:
        case ColumnType::Blob: statement.setParamText(position, value.toString()); break;
        }
    }
}
