/*
 * Builds a binary key from the UTF-8 plate, a zero byte, the record version and the blob id's two
 * 32-bit halves, the high one first.
 */
#include "registry/fleet/stored_photo_name.h"

#include "registry/db/value.h"

QByteArray storedPhotoName(const QString& plate, qint64 recordVersion, const fbdb::Value& photo)
{
    if (photo.type != fbdb::Value::Type::Blob)
        return QByteArray();
    const quint32 blob[2] = {quint32(photo.blob.gds_quad_high), photo.blob.gds_quad_low};
    return plate.toUtf8() + '\0' + QByteArray(reinterpret_cast<const char*>(&recordVersion), sizeof recordVersion)
           + QByteArray(reinterpret_cast<const char*>(blob), sizeof blob);
}
