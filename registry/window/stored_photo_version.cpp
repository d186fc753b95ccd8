/*
 * Reads one vehicle's row once, at construction, and keeps its record version and the blob ids of
 * its photo and notes. isBlobOf, name and notesName then answer from those kept values without a
 * further query. The row is read in the caller's transaction when that one is active, otherwise in
 * the object's own snapshot. Only text() goes back to the database, and it gives a text only while
 * row version, photo blob and attachment are still the ones kept.
 */
#include "registry/window/stored_photo_version.h"

#include "registry/db/connection.h"
#include "registry/db/field.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/db/value.h"
#include "registry/fleet/stored_blob_name.h"
#include "registry/fleet/vehicle.h"
#include "registry/fleet/vehicle_statements.h"

namespace {

// Compares the ids alone, so both values must already be known to be of type Blob.
bool sameBlob(const fbdb::Value& a, const fbdb::Value& b)
{
    return a.blob == b.blob;
}

// The stored row with its version: the save's own read, so that the
// opening has prepared it for the first save.
const QString kRecordVersion = QStringLiteral("RDB$RECORD_VERSION");

} // namespace

struct StoredPhotoVersion::State {
    explicit State(Connection& c)
        : connection(c),
          snapshot(&c) { }

    // Opens the row in `transaction`; false when no row with a photo is stored.
    bool open(Transaction& transaction)
    {
        // Destroys the old query before its successor is made; the assignment alone would build
        // the new one first.
        query.reset();
        query = std::make_unique<Query>(&connection, &transaction);
        for (const QString& line : VehicleStatements::selectByPlate())
            query->addSql(line);
        query->setParamText(0, plate);
        query->open();
        // The order matters: photo() needs a current row, so eof() is tested first. A row whose
        // photo is NULL counts as not found.
        return !query->eof() && photo().type == fbdb::Value::Type::Blob;
    }
    qint64 rowVersion() const { return query->fieldByName(kRecordVersion).storedValue().integer; }
    fbdb::Value photo() const { return query->fieldByName(columnName(VehicleColumn::Photo)).storedValue(); }
    void startSnapshot()
    {
        // Read-only and a snapshot: the row version read stays, with its
        // blob, until the photo is read.
        snapshot.setParameters(Transaction::readOnlySnapshot());
        snapshot.start();
    }

    Connection& connection;
    // Declared before the query that may run on it: members are destroyed in reverse order, so the
    // query goes first.
    Transaction snapshot;
    std::unique_ptr<Query> query;
    bool inSnapshot = false;
    bool found = false;
    qint64 recordVersion = 0;
    fbdb::Value storedPhoto;
    fbdb::Value notes;
    QString plate;
    quint64 scope = 0;
};

StoredPhotoVersion::StoredPhotoVersion(Connection& connection, Transaction* reading, const QString& plate)
    : d_(std::make_unique<State>(connection))
{
    d_->plate = plate;
    // A null or inactive transaction makes the snapshot serve from the start, and text() then need
    // not open the row again.
    d_->inSnapshot = !reading || !reading->active();
    if (d_->inSnapshot)
        d_->startSnapshot();
    const bool found = d_->open(d_->inSnapshot ? d_->snapshot : *reading);
    // A lost attachment is made again inside open(), which then runs whole
    // on the new one.
    d_->scope = connection.attachmentNumber();
    if (!found)
        return;
    d_->found = true;
    d_->recordVersion = d_->rowVersion();
    d_->storedPhoto = d_->photo();
    d_->notes = d_->query->fieldByName(columnName(VehicleColumn::Notes)).storedValue();
}

StoredPhotoVersion::~StoredPhotoVersion()
{
    // An exception leaving a destructor would end the program, so a failed rollback is swallowed.
    // The query is released before its transaction ends.
    try {
        d_->query.reset();
        if (d_->snapshot.active())
            d_->snapshot.rollback();
    } catch (...) {
    }
}

bool StoredPhotoVersion::isBlobOf(const Field& photo) const
{
    if (!d_->found)
        return false;
    const fbdb::Value value = photo.storedValue();
    return value.type == fbdb::Value::Type::Blob && sameBlob(value, d_->storedPhoto);
}

QByteArray StoredPhotoVersion::name() const
{
    if (!d_->found)
        return QByteArray();
    return storedBlobName(d_->plate, d_->recordVersion, d_->storedPhoto);
}

QByteArray StoredPhotoVersion::notesName(const Field& notes) const
{
    const fbdb::Value value = notes.storedValue();
    // Both sides must be blobs before their ids are compared, as NULL notes have no id to go by.
    if (!d_->found || value.type != fbdb::Value::Type::Blob || d_->notes.type != fbdb::Value::Type::Blob
        || !sameBlob(value, d_->notes))
        return QByteArray();
    return storedBlobName(d_->plate, d_->recordVersion, d_->notes);
}

quint64 StoredPhotoVersion::scope() const
{
    return d_->scope;
}

std::optional<QString> StoredPhotoVersion::text() const
{
    if (!d_->found)
        return std::nullopt;
    // The first call after a read in the caller's transaction starts the snapshot and finds the
    // row again there. If the kept version is 120 and another user's change has since made it 125,
    // the result is none.
    if (!d_->inSnapshot) {
        d_->startSnapshot();
        d_->inSnapshot = true;
        if (!d_->open(d_->snapshot) || d_->rowVersion() != d_->recordVersion || !sameBlob(d_->photo(), d_->storedPhoto))
            return std::nullopt;
    }
    const QString text = blobText(*d_->query, columnName(VehicleColumn::Photo));
    // Tested after the read, so that an attachment made again during it is noticed too.
    if (d_->connection.attachmentNumber() != d_->scope)
        return std::nullopt;
    return text;
}
