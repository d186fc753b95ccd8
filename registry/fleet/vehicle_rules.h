#pragma once

#include "registry/fleet/due_vehicles.h"
#include "registry/fleet/vehicle.h"

#include <QByteArray>
#include <QString>
#include <optional>

class Query;
class Transaction;

// The vehicle's rules on the general query and its transaction, without a
// window: the window asks its questions between two of these calls, when no
// transaction is open.
namespace VehicleRules {

// The vehicle stored under the plate now, read in a transaction of its own
// that has ended when the call returns; none when no row has the plate.
std::optional<Vehicle> lookUp(Transaction& transaction, Query& query, const QString& plate);

// A stored photo read before, by the name of its stored version
// (storedBlobName) within the attachment numbered `scope`.
struct KnownPhoto {
    QByteArray name;
    quint64 scope = 0;
    QString text;
    // Set by check(): the names of the photo and of the notes once a write
    // in its transaction has put them back by their blob ids.
    QByteArray nameOnceWritten;
    QByteArray notesNameOnceWritten;
};

// A stored plate that names the vehicle of a typed plate that no row has.
struct SimilarPlate {
    enum class Kind {
        // The same key ("ABE-1234" for a typed "abe-1234").
        Spelling,
        // The key of the plate in the other standard ("ABG-1234" for a
        // typed "ABG-1C34", or the other way round).
        OtherForm,
    };
    QString stored;
    Kind kind = Kind::Spelling;
};

// The stored plate with the key of `plate`, or else one with the key of its
// other standard, on the query in the transaction under way; none when no
// row has either. A few index reads on the key, whatever the fleet's size.
std::optional<SimilarPlate> findSimilarPlate(Query& query, const QString& plate);

// The vehicle stored under the plate now, read in a transaction started now
// that stays open for write(), or for endCheck() before a question; none
// when no row has the plate. While the row still names `photo`'s version
// its photo is taken from there, unread. `read` is set to the photo the row
// holds, by name, for a later check.
std::optional<Vehicle> check(Transaction& transaction, Query& query, const QString& plate, const KnownPhoto& photo,
                             KnownPhoto& read);
// Ends check()'s transaction without a write.
void endCheck(Transaction& transaction, Query& query);

// What the save writes, and what the user saw when he decided to.
struct SaveRequest {
    QString plate;
    // value() of each column is written.
    Vehicle values;
    // The stored version the decision was about; none: no row was stored.
    std::optional<VehicleVersion> expected;
    // The UPDATE keeps the photo of the row as it reads it, not values'.
    bool photoFromRow = false;
    // A refused concurrent write is raised, with the message of a row that
    // another user holds, instead of looked at again.
    bool lastAttempt = false;
};

enum class SaveOutcome {
    Written,
    // The row is no longer what the decision was about, or the server
    // refused the write for a concurrent one: look (and ask) again.
    LookAgain,
    Refused,
};

struct SaveResult {
    SaveOutcome outcome = SaveOutcome::LookAgain;
    // Set once the statement ran: UPDATE or INSERT, and the row as written.
    bool updated = false;
    Vehicle written;
    // The commit went through (also when the call raises after it).
    bool committed = false;
};

// Reads the row again in the snapshot that the write runs in, so nothing
// another user commits can slip in between: when it is no longer the
// expected one, nothing is written; `photo` as in check(). Then write().
// `result` is filled as far as the save got, also when it raises.
void save(Transaction& transaction, Query& query, const SaveRequest& request, SaveResult& result,
          const KnownPhoto& photo = {});

// The UPDATE (`stored` is the row check() read in the transaction still
// open) or the INSERT (none was), and the commit; the row as written is
// what the server stores for the values sent, not read back. `result` is
// filled as far as the write got, also when it raises.
void write(Transaction& transaction, Query& query, const SaveRequest& request, const std::optional<Vehicle>& stored,
           SaveResult& result);

enum class RemoveOutcome { Removed,
                           NotStored };

// Deletes the vehicle with the plate; the DELETE's count of rows says
// whether one was stored. A concurrent change makes it try again, a bounded
// number of times.
RemoveOutcome remove(Transaction& transaction, Query& query, const QString& plate);

// The vehicles whose document falls due in `month` (a month name), fetched
// whole on the query in the transaction under way, and good while the query
// stays on them. The caller ends that transaction once it is done with them:
// its snapshot then holds back no garbage collection while the window stays
// open.
FetchedDueVehicles fetchDueIn(Query& query, const QString& month);

} // namespace VehicleRules
