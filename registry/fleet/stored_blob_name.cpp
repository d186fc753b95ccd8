/*
 * Builds a binary name from the plate, a zero byte and two 8-byte numbers in the machine's own
 * byte order.
 */
#include "registry/fleet/stored_blob_name.h"

#include "registry/db/value.h"

QByteArray storedBlobName(const QString& plate, qint64 recordVersion, const fbdb::Value& blob)
{
    if (blob.type != fbdb::Value::Type::Blob)
        return QByteArray();
    const quint64 id = blob.blob;
    return plate.toUtf8() + '\0' + QByteArray(reinterpret_cast<const char*>(&recordVersion), sizeof recordVersion)
           + QByteArray(reinterpret_cast<const char*>(&id), sizeof id);
}
