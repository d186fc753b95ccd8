#pragma once

#include <QByteArray>
#include <QString>

namespace fbdb {
struct Value;
}

// The name of one stored version of a vehicle's blob (its notes or its
// photo): the plate, the row's RDB$RECORD_VERSION and the blob's id, which
// together give the blob's content within one attachment (registry/window/
// stored_photo_version.h says why). Empty when `blob` is not a blob.
QByteArray storedBlobName(const QString& plate, qint64 recordVersion, const fbdb::Value& blob);
