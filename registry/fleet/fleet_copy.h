#pragma once

#include "registry/fleet/search_result.h"

#include <QByteArray>
#include <QtGlobal>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class Query;

// The searched columns of every vehicle, kept by a search's attachment so
// that a keystroke is a scan in memory instead of the engine comparing five
// columns through the collation in every row. Before each search the
// database is asked, in one pass over the table that compares no text,
// whether any vehicle was added, changed or removed; then the rows written
// since the copy was read are read into it, or the whole fleet again when a
// vehicle went away. Its memory is the columns' bytes, twice (as stored and
// as compared), plus the old texts of rewritten rows, never more than as
// much again.
class FleetCopy {
public:
    // Brings the copy up to date through `query`, whose transaction is
    // active. Returns whether anything was read into it. Raises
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
    static constexpr size_t kKeptFields = 7;
    // One vehicle: where its texts begin in both arrays, and their sizes.
    struct Row {
        quint32 at = 0;
        std::array<quint16, kKeptFields> sizes{};
    };
    // Where each of the row's texts begins.
    static std::array<quint32, kKeptFields> startsOf(const Row& row);
    static Fingerprint fingerprintOf(Query& query);
    static qint64 oldestActive(Query& query);
    void load(Query& query);
    bool applyChanges(Query& query);
    Row append(const Query& query);
    QByteArray text(const Row& row, int field) const;
    FoundVehicle vehicleAt(const Row& row) const;

    std::optional<Fingerprint> fingerprint_;
    // No version written after this transaction began is missing from the
    // copy: every transaction still running then has a number from here on.
    qint64 oldestActive_ = 0;
    // The texts as stored and as compared, and the rows in plate order.
    QByteArray stored_;
    QByteArray folded_;
    std::vector<Row> rows_;
    qsizetype live_ = 0;
};
