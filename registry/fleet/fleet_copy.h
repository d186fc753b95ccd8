#pragma once

#include "registry/fleet/vehicle_search.h"

#include <QByteArray>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

class Query;

// The searched columns of every vehicle, kept by a search's attachment so
// that a keystroke is a scan in memory instead of the engine comparing five
// columns through the collation in every row. Before each search the
// database is asked, in one pass over the table that compares no text,
// whether any vehicle was added, changed or removed; then the copy is read
// again. Its memory is the columns' bytes, twice (as stored and as compared).
class FleetCopy {
public:
    // Brings the copy up to date through `query`, whose transaction is
    // active. Returns whether the fleet was read again. Raises
    // EDatabaseError.
    bool refresh(Query& query);

    // What searchPart() gives for the whole fleet and `text` (as
    // searchedText() gives it), found in the copy. `stop` is asked now and
    // then; when it answers true the search ends with what it has.
    SearchPart search(const QString& text, const std::function<bool()>& stop = {}) const;

    int size() const;

    // A Windows-1252 byte as CONTAINING compares it through the WIN_PTBR
    // collation: letter case and accents ignored.
    static uchar foldedByCollation(uchar byte);

private:
    // What changes whenever a vehicle is added, changed or removed: every
    // stored version of a row carries the number of the transaction that
    // wrote it.
    struct Fingerprint {
        qint64 rows = 0;
        qint64 versions = 0;
        qint64 mixed = 0;
        bool operator==(const Fingerprint&) const = default;
    };
    static Fingerprint fingerprintOf(Query& query);
    void load(Query& query);
    FoundVehicle vehicleAt(int row) const;

    std::optional<Fingerprint> fingerprint_;
    // Per row kFields texts, as stored and as compared, in plate order.
    QByteArray stored_;
    QByteArray folded_;
    std::vector<quint32> starts_;
};
