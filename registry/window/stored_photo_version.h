#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class Connection;
class Field;
class Transaction;

// The photo of one vehicle as stored now. Its name is read in the given
// read-only transaction (the list's, already open, so no start and no end),
// through a query of its own and never through the window's named
// components, whose states others rely on; its text in a read-only snapshot
// of its own, which keeps the named version until it has been read.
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
    // Raises EDatabaseError when the row cannot be read. Without an active
    // `reading` transaction the name is read in the snapshot too.
    StoredPhotoVersion(Connection& connection, Transaction* reading, const QString& plate);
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
    // The name of the stored row's notes when `notes`, an OBSERVACAO field
    // read before, is the blob they are; empty otherwise.
    QByteArray notesName(const Field& notes) const;
    // The photo's text, read in the snapshot, so the one the name names;
    // none when the attachment was made again since the name was read, or
    // the row no longer holds that version. Raises EDatabaseError when it
    // cannot be read.
    std::optional<QString> text() const;

private:
    struct State;
    std::unique_ptr<State> d_;
};
