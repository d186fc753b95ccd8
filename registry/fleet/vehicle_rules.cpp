#include "registry/fleet/vehicle_rules.h"

#include "registry/db/connection.h"
#include "registry/db/database_error.h"
#include "registry/db/field.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/db/value.h"
#include "registry/fleet/concurrent_change.h"
#include "registry/fleet/plate_key.h"
#include "registry/fleet/stored_blob_name.h"
#include "registry/fleet/vehicle_statements.h"

namespace {

// Opens the stored row with the plate on the query, in a transaction started
// now; false when there is none.
bool openStored(Transaction& transaction, Query& query, const QString& plate)
{
    VehicleStatements::begin(transaction, query, VehicleStatements::selectByPlate());
    query.setParamText(0, plate);
    query.open();
    return query.recordCount() > 0;
}

// The vehicle in the query's current row, its notes read and its photo
// taken from `known` while the row still names that version; `read` is set
// to the photo the row holds.
Vehicle readRow(Query& query, const QString& plate, const VehicleRules::KnownPhoto& known,
                VehicleRules::KnownPhoto& read)
{
    read = VehicleRules::KnownPhoto();
    read.scope = query.connection()->attachmentNumber();
    const auto nameBy = [&](const char* writer, VehicleColumn blob) {
        return storedBlobName(plate, query.fieldByName(QLatin1String(writer)).storedValue().integer,
                              query.fieldByName(columnName(blob)).storedValue());
    };
    read.name = nameBy("RDB$RECORD_VERSION", VehicleColumn::Photo);
    // An UPDATE that binds the stored blob keeps its id.
    read.nameOnceWritten = nameBy("CURRENT_TRANSACTION", VehicleColumn::Photo);
    read.notesNameOnceWritten = nameBy("CURRENT_TRANSACTION", VehicleColumn::Notes);
    ReadBlobs blobs;
    blobs.notes = blobText(query, columnName(VehicleColumn::Notes));
    if (!read.name.isEmpty() && read.name == known.name && read.scope == known.scope)
        blobs.photo = known.text;
    else
        blobs.photo = blobText(query, columnName(VehicleColumn::Photo));
    // A name holds only within the attachment that read it.
    if (query.connection()->attachmentNumber() != read.scope)
        read = VehicleRules::KnownPhoto();
    read.text = blobs.photo;
    return Vehicle::fromRow(query, blobs);
}

} // namespace

namespace VehicleRules {

FetchedDueVehicles fetchDueIn(Query& query, const QString& month)
{
    VehicleStatements::setLines(query, VehicleStatements::expiryNotice());
    query.setParamText(0, month);
    query.open();
    // The whole result is fetched before it is read.
    query.last();
    // Left past its last row, as a walk to the end leaves it; the rows are
    // read by their numbers.
    query.next();
    return FetchedDueVehicles(query);
}

std::optional<SimilarPlate> findSimilarPlate(Query& query, const QString& plate)
{
    const QString key = PlateKey::of(plate);
    const QString other = PlateKey::otherForm(key);
    const int size = columnDefinition(VehicleColumn::Plate).size;
    const QStringList spellings = PlateKey::spellings(key, size) + PlateKey::spellings(other, size);
    if (spellings.isEmpty())
        return std::nullopt;
    VehicleStatements::setLines(query, VehicleStatements::platesAmong(int(spellings.size())));
    for (int i = 0; i < spellings.size(); ++i)
        query.setParamText(i, spellings[i]);
    query.open();
    std::optional<SimilarPlate> found;
    for (; !query.eof(); query.next()) {
        const QString stored = query.field(0).asString();
        if (stored == plate)
            continue;
        if (PlateKey::of(stored) == key) {
            found = SimilarPlate{stored, SimilarPlate::Kind::Spelling};
            break;
        }
        if (!found)
            found = SimilarPlate{stored, SimilarPlate::Kind::OtherForm};
    }
    query.close();
    return found;
}

std::optional<Vehicle> lookUp(Transaction& transaction, Query& query, const QString& plate)
{
    KnownPhoto read;
    std::optional<Vehicle> stored = check(transaction, query, plate, {}, read);
    endCheck(transaction, query);
    return stored;
}

std::optional<Vehicle> check(Transaction& transaction, Query& query, const QString& plate, const KnownPhoto& photo,
                             KnownPhoto& read)
{
    read = KnownPhoto();
    if (!openStored(transaction, query, plate))
        return std::nullopt;
    return readRow(query, plate, photo, read);
}

void endCheck(Transaction& transaction, Query& query)
{
    query.close();
    transaction.rollback();
}

void save(Transaction& transaction, Query& query, const SaveRequest& request, SaveResult& result,
          const KnownPhoto& photo)
{
    result = SaveResult();
    KnownPhoto read;
    const std::optional<Vehicle> stored = check(transaction, query, request.plate, photo, read);
    const bool same = stored ? request.expected && *request.expected == stored->version() : !request.expected;
    if (!same) {
        transaction.rollback();
        return;
    }
    write(transaction, query, request, stored, result);
}

void write(Transaction& transaction, Query& query, const SaveRequest& request, const std::optional<Vehicle>& stored,
           SaveResult& result)
{
    result = SaveResult();
    Vehicle values = request.values;
    if (stored && request.photoFromRow)
        values.keepStored(VehicleColumn::Photo, *stored);
    values.sendBlobsBackAs(stored ? &*stored : nullptr);
    result.updated = stored.has_value();
    try {
        VehicleStatements::setLines(query, stored ? VehicleStatements::update() : VehicleStatements::insert());
        bindVehicle(query, values);
        if (stored)
            query.setParamText(kVehicleColumnCount, request.plate);
        query.execSql();
    } catch (const EDatabaseError& error) {
        if (!ConcurrentChange::isConcurrentChange(error)) {
            result.outcome = SaveOutcome::Refused;
            throw;
        }
        transaction.rollback();
        if (request.lastAttempt) {
            result.outcome = SaveOutcome::Refused;
            throw ConcurrentChange::heldRowError(error);
        }
        return;
    } catch (...) {
        result.outcome = SaveOutcome::Refused;
        throw;
    }

    result.written = values.asWritten();
    try {
        transaction.commit();
    } catch (...) {
        // Ended all the same: the commit went through and a check after it
        // failed, so the row is the one just written.
        result.committed = !transaction.active();
        throw;
    }
    result.committed = true;
    result.outcome = SaveOutcome::Written;
}

RemoveOutcome remove(Transaction& transaction, Query& query, const QString& plate)
{
    for (int attempt = 1;; ++attempt) {
        // In a snapshot: a vehicle that another user deletes meanwhile makes
        // the server refuse the DELETE; one deleted before, it does not find.
        VehicleStatements::begin(transaction, query, VehicleStatements::remove());
        query.setParamText(0, plate);
        qint64 rows = 0;
        try {
            rows = query.execSqlCountingRows();
        } catch (const EDatabaseError& error) {
            if (!ConcurrentChange::isConcurrentChange(error))
                throw;
            transaction.rollback();
            if (attempt == ConcurrentChange::kAttempts)
                throw ConcurrentChange::heldRowError(error);
            ConcurrentChange::backOff(attempt);
            continue;
        }
        if (rows == 0) {
            transaction.rollback();
            return RemoveOutcome::NotStored;
        }
        transaction.commit();
        return RemoveOutcome::Removed;
    }
}

} // namespace VehicleRules
