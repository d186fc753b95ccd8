/*
 * Turns the stored values of a query's current row into one SHA-256 digest, column by column in
 * the order writtenColumns() gives. A map from readBlobs() can be passed along; its texts then
 * stand in for the row's own fields, so the digest covers the same text that the caller holds.
 */
#include "registry/loaded_vehicle.h"

#include "registry/db/query.h"
#include "registry/vehicle_statements.h"

#include <QCryptographicHash>

ReadBlobs readBlobs(const Query& row)
{
    ReadBlobs blobs;
    for (const QString column : {QStringLiteral("OBSERVACAO"), QStringLiteral("FOTO")}) {
        const Field field = row.fieldByName(column);
        QString text;
        if (!field.isNull()) {
            text = field.asString();
            // An empty blob is a text, not NULL.
            if (text.isNull())
                text = QStringLiteral("");
        }
        blobs.insert(column, text);
    }
    return blobs;
}

QByteArray vehicleFingerprint(const Query& row, const ReadBlobs& blobs)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const QString& column : VehicleStatements::writtenColumns()) {
        const auto known = blobs.constFind(column);
        const Field field = row.fieldByName(column);
        // A column found in the map is judged by its string alone, the others by the row's field.
        if (known != blobs.cend() ? known->isNull() : field.isNull()) {
            digest.addData(QByteArrayView("N", 1));
            continue;
        }
        QByteArray value;
        if (known != blobs.cend()) {
            value = known->toUtf8();
        } else if (column == QLatin1String("VALOR_COMPRA") || column == QLatin1String("VALOR_MERCADO")) {
            // The raw bytes of the double go in, so no number formatting or rounding can hide a
            // small change.
            const double amount = field.asFloat();
            value = QByteArray(reinterpret_cast<const char*>(&amount), sizeof amount);
        } else if (column == QLatin1String("DATA_COMPRA")) {
            const double day = field.asDateTime();
            value = QByteArray(reinterpret_cast<const char*>(&day), sizeof day);
        } else {
            value = field.asString().toUtf8();
        }
        // The length first, so no two rows run together into one digest.
        const qint64 length = value.size();
        // The tag keeps NULL apart from empty text: NULL adds the single byte "N", empty text adds
        // "V" and eight zero bytes.
        digest.addData(QByteArrayView("V", 1));
        digest.addData(QByteArrayView(reinterpret_cast<const char*>(&length), sizeof length));
        digest.addData(value);
    }
    return digest.result();
}
