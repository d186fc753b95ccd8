#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "registry/fleet/vehicle_columns.h"

class Query;

// Finding vehicles by any part of what the user remembers of them: the
// plate (with or without its hyphen), the owner, the driver, the make and
// model, the chassis or the Renavam. Letter case and accents are ignored.

// The field in which a found vehicle holds the text, the first in this order.
enum class FoundIn { Plate,
                     Owner,
                     Driver,
                     MakeModel,
                     Chassis,
                     Renavam };

// The Portuguese name of that field, as the result list shows it.
QString foundInLabel(FoundIn field);

struct FoundVehicle {
    QString plate;
    QString makeModel;
    QString owner;
    QString driver;
    FoundIn foundIn = FoundIn::Plate;
    bool operator==(const FoundVehicle&) const = default;
};

// What one search shows: plates that begin with the text first, then the
// others in plate order, at most kShown of them.
struct VehicleSearchResult {
    static constexpr int kShown = 200;
    // Rows read of each list: the one past those shown tells of more.
    static constexpr int kLimit = kShown + 1;

    QString text;
    QList<FoundVehicle> vehicles;
    // More vehicles hold the text than are shown.
    bool more = false;
};
Q_DECLARE_METATYPE(VehicleSearchResult)

// The text as it is searched for: without the blanks around it. Empty when
// there is nothing to look for (blanks and hyphens alone).
QString searchedText(const QString& typed);

// The text as a plate is compared: upper case, without hyphens.
QString searchedPlate(const QString& text);
// How a plate that begins with the text begins: "ABC1" is "ABC-1".
QString searchedPlateBeginning(const QString& text);
// The columns searched besides the plate, in the order that decides which
// field a vehicle is found in.
QList<std::pair<FoundIn, VehicleColumn>> searchedColumns();

// A part of the fleet by plate: from `from` (null: the first plate) up to
// and without `to` (null: past the last). Searches of several parts run at
// once, each on an attachment of its own.
struct PlateRange {
    QString from;
    QString to;
};

// What one part of the fleet holds of a search, each list in plate order.
struct SearchPart {
    QList<FoundVehicle> starting; // plates that begin with the text
    QList<FoundVehicle> others;
    bool more = false; // the part holds more than it gave
};

// Cuts each list to the rows shown (up to kShown), noting that there were
// more.
void cutToShown(SearchPart& part);

// The parts in plate order put together into what the search shows.
VehicleSearchResult mergeSearchParts(const QString& text, const QList<SearchPart>& parts);

// One part's search through `query`, whose transaction is active. The text
// (as searchedText() gives it) is sent as parameters only. The plates that
// begin with it are looked up only when `withStarting` is set: one part
// does it for all. Raises EDatabaseError.
SearchPart searchPart(Query& query, const QString& text, const PlateRange& range, bool withStarting);

// Plates that cut the fleet into `parts` parts of about the same size, the
// first part from the first plate and the last one past the last.
QList<PlateRange> plateRanges(Query& query, int parts);

// Searches on threads of their own, so that typing never waits for the
// database. Each search cancels the one still running; only the latest
// one's result is given. Reads on read-only, read-committed transactions of
// its own attachments, made when it is created.
class VehicleSearch : public QObject {
    Q_OBJECT

public:
    // `parts`: how many attachments search the fleet at once (0: as many as
    // suit the database and the machine). `responseTimeout` bounds each call
    // on a server as Connection's does, so that a server that stops
    // answering cannot keep the search from ending.
    VehicleSearch(const QString& database, const QStringList& params, int parts = 0, int responseTimeout = 0,
                  QObject* parent = nullptr);
    ~VehicleSearch() override;

    // Returns at once; found() or failed() follows, unless a later search
    // comes first. An empty text gives an empty result without a search.
    void search(const QString& typed);
    int parts() const;

    // How many parts suit the database (see the benchmark).
    static int partsFor(const QString& database);

signals:
    void found(const VehicleSearchResult& result);
    void failed(const QString& text, const QString& message);

private:
    struct Shared;
    class Worker;
    void partDone(quint64 sequence, int part, const SearchPart& result, const QString& failure);

    std::shared_ptr<Shared> shared_;
    std::vector<std::unique_ptr<Worker>> workers_;
    QList<SearchPart> collected_;
    QList<bool> arrived_;
    quint64 collecting_ = 0;
    QString collectingText_;
    bool collectingDone_ = false;
};
