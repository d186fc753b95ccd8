#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class Connection;
class Field;

// The photo of one vehicle as stored now, read in a read-only snapshot of its
// own, never through the window's named components, whose states others
// rely on.
//
// Within one database file a committed row version never changes and no
// transaction number is given twice, and an UPDATE that leaves FOTO alone
// keeps its blob. So the plate, the row's RDB$RECORD_VERSION (the transaction
// that wrote it) and the photo's blob id name the photo's content exactly,
// and that name finds a picture shown before without reading the text. The
// blob id alone does not: the server gives a collected blob's id to newer
// blobs. A new attachment may reach another file by the same name (a
// restored copy numbers its transactions anew), so a name holds only within
// the attachment that read it.
class StoredPhotoVersion {
public:
    // Raises EDatabaseError when the row cannot be read.
    StoredPhotoVersion(Connection& connection, const QString& plate);
    ~StoredPhotoVersion();
    StoredPhotoVersion(const StoredPhotoVersion&) = delete;
    StoredPhotoVersion& operator=(const StoredPhotoVersion&) = delete;

    // The stored row's photo is the blob that `photo`, a FOTO field read
    // before, names; false when no row is stored or its FOTO is NULL.
    bool isBlobOf(const Field& photo) const;
    // The photo's name, and the attachment it holds in
    // (Connection::attachmentNumber).
    QByteArray name() const;
    quint64 scope() const;
    // The photo's text, read in this snapshot, so the one the name names;
    // none when the attachment was made again since the name was read.
    // Raises EDatabaseError when it cannot be read.
    std::optional<QString> text() const;

private:
    struct State;
    std::unique_ptr<State> d_;
};
