#pragma once

#include <QByteArray>
#include <QString>

namespace fbdb {
struct Value;
}

// The name of one stored version of a vehicle's photo: its plate, the row's
// RDB$RECORD_VERSION and the photo's blob id, which together give the
// photo's content within one attachment (registry/window/
// stored_photo_version.h says why). Empty when `photo` is not a blob.
QByteArray storedPhotoName(const QString& plate, qint64 recordVersion, const fbdb::Value& photo);
