/*
 * Turns a stored row into a version that can be compared later: a SHA-256 digest over the written
 * columns other than the photo, next to the photo's text itself. The blob texts are read apart
 * from the digest, so a caller that already has them passes them in and nothing is read twice. A
 * null QString stands for NULL on the whole way from the field to the comparison.
 */
#include "registry/window/loaded_vehicle.h"

#include "registry/db/query.h"
#include "registry/fleet/vehicle_statements.h"

#include <QCryptographicHash>

bool VehicleVersion::operator==(const VehicleVersion& other) const
{
    // Without columns a version equals nothing, not even itself, so the save treats the default
    // one that versionInList() gives for an unreadable row as changed. The isNull() test is needed
    // because Qt's == finds a null and an empty string equal.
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
    return {blobText(row, QStringLiteral("OBSERVACAO")), blobText(row, QStringLiteral("FOTO"))};
}

VehicleVersion vehicleVersion(const Query& row, const ReadBlobs& blobs)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const QString& column : VehicleStatements::writtenColumns()) {
        if (column == QLatin1String("FOTO"))
            continue;
        const bool notes = column == QLatin1String("OBSERVACAO");
        const Field field = row.fieldByName(column);
        // The notes are judged by the text passed in, not by the field, so their blob is not read
        // again here.
        if (notes ? blobs.notes.isNull() : field.isNull()) {
            digest.addData(QByteArrayView("N", 1));
            continue;
        }
        QByteArray value;
        if (notes) {
            value = blobs.notes.toUtf8();
        } else if (column == QLatin1String("VALOR_COMPRA") || column == QLatin1String("VALOR_MERCADO")) {
            const double amount = field.asFloat();
            // The raw bytes of the double go in, so no rounding through text can hide a changed
            // amount.
            value = QByteArray(reinterpret_cast<const char*>(&amount), sizeof amount);
        } else if (column == QLatin1String("DATA_COMPRA")) {
            const double day = field.asDateTime();
            value = QByteArray(reinterpret_cast<const char*>(&day), sizeof day);
        } else {
            value = field.asString().toUtf8();
        }
        // The length first, so no two rows run together into one digest.
        const qint64 length = value.size();
        // NULL adds the single byte N; a value adds V, eight length bytes and its own bytes. The
        // text "AB" thus adds 1 + 8 + 2 = 11 bytes and an empty text 9, which keeps empty apart
        // from NULL.
        digest.addData(QByteArrayView("V", 1));
        digest.addData(QByteArrayView(reinterpret_cast<const char*>(&length), sizeof length));
        digest.addData(value);
    }
    return {digest.result(), blobs.photo};
}

VehicleVersion vehicleVersion(const Query& row)
{
    return vehicleVersion(row, readBlobs(row));
}
