#include "registry/fleet/vehicle_search.h"

#include "platform/win1252.h"
#include "registry/db/connection.h"
#include "registry/db/database_error.h"
#include "registry/db/query.h"
#include "registry/db/statement_cancel.h"
#include "registry/db/transaction.h"
#include "registry/fleet/fleet_copy.h"
#include "registry/fleet/vehicle_columns.h"

#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace {

int plateSize()
{
    return columnDefinition(VehicleColumn::Plate).size;
}

// One condition per column that can hold the text; the plate's first. The
// text goes as parameters, in the order of `values`.
struct Conditions {
    // The three lists run in step: entry i of each belongs to the same condition, and i is the
    // number that the CASE in searchPart() returns.
    QStringList sql;
    QList<FoundIn> fields;
    QStringList values;
};

Conditions conditionsFor(const QString& text)
{
    Conditions conditions;
    const QString plate = searchedPlate(text);
    // Hyphens are taken out on both sides, so "abc1" finds ABC-1234. A text longer than the column
    // cannot occur in it and gets no condition.
    if (!plate.isEmpty() && plate.size() <= plateSize()) {
        conditions.sql.append(QStringLiteral("REPLACE(%1, '-', '') CONTAINING :xPLACA").arg(plateColumn()));
        conditions.fields.append(FoundIn::Plate);
        conditions.values.append(plate);
    }
    for (const auto& [field, column] : searchedColumns()) {
        if (text.size() > columnDefinition(column).size)
            continue;
        // The collation ignores letter case and accents.
        conditions.sql.append(QStringLiteral("%1 COLLATE WIN_PTBR CONTAINING :xTEXTO").arg(columnName(column)));
        conditions.fields.append(field);
        conditions.values.append(text);
    }
    return conditions;
}

// Adds the range's conditions and sends its plates as parameters.
void addRange(QStringList& where, QStringList& values, const PlateRange& range)
{
    // The range is half open, from <= plate < to, so a plate on a cut falls in one part only. A
    // null end sets no bound.
    if (!range.from.isNull()) {
        where.append(plateColumn() + QStringLiteral(" >= :xDE"));
        values.append(range.from);
    }
    if (!range.to.isNull()) {
        where.append(plateColumn() + QStringLiteral(" < :xATE"));
        values.append(range.to);
    }
}

void run(Query& query, const QStringList& lines, const QStringList& values)
{
    query.close();
    query.clearSql();
    for (const QString& line : lines)
        query.addSql(line);
    for (int i = 0; i < values.size(); ++i)
        query.setParamText(i, values[i]);
    query.open();
}

// Reads up to kLimit rows: plate, make/model, owner, driver and, when
// `withField`, the number of the condition that matched.
QList<FoundVehicle> readFound(Query& query, const QList<FoundIn>& fields, bool withField)
{
    QList<FoundVehicle> found;
    for (; !query.eof() && found.size() < VehicleSearchResult::kLimit; query.next()) {
        FoundVehicle vehicle{query.field(0).asString(), query.field(1).asString(), query.field(2).asString(),
                             query.field(3).asString()};
        if (withField) {
            const int matched = query.field(4).asInteger();
            if (matched >= 0 && matched < fields.size())
                vehicle.foundIn = fields[matched];
        }
        found.append(vehicle);
    }
    query.close();
    return found;
}

// What a found vehicle shows, in FoundVehicle's order.
QString selectFound()
{
    QStringList names;
    for (const VehicleColumn column : {VehicleColumn::Plate, VehicleColumn::MakeModel, VehicleColumn::Owner, VehicleColumn::Driver})
        names.append(columnName(column));
    return QStringLiteral("SELECT FIRST %1 %2").arg(VehicleSearchResult::kLimit).arg(names.join(QStringLiteral(", ")));
}

// Needs at least one condition, or WHERE is left with nothing after it; a condition with OR in it
// must come in brackets, because the list is joined with AND.
QString fromVehicles(const QStringList& where)
{
    return QStringLiteral("FROM VEICULOS WHERE ") + where.join(QStringLiteral(" AND "));
}

// Together with SELECT FIRST this order makes each query return its lowest plates, so the merged
// parts still hold the lowest of all.
QString inPlateOrder()
{
    return QStringLiteral("ORDER BY ") + plateColumn();
}

} // namespace

SearchPart searchPart(Query& query, const QString& text, const PlateRange& range, bool withStarting)
{
    SearchPart part;
    // Nothing stored can hold a character that the database's texts cannot.
    if (text.isEmpty() || !Win1252::canEncode(text))
        return part;

    const QString prefix = searchedPlateBeginning(text);
    // An empty prefix begins every plate and would list the whole fleet; one longer than the
    // column begins none.
    const bool prefixFits = !searchedPlate(text).isEmpty() && prefix.size() <= plateSize();
    if (withStarting && prefixFits) {
        QStringList where{plateColumn() + QStringLiteral(" STARTING WITH :xINICIO")};
        QStringList values{prefix};
        run(query, {selectFound(), fromVehicles(where), inPlateOrder()}, values);
        part.starting = readFound(query, {}, false);
    }

    // With exactly kShown plates found by their beginning the second query still runs: a single
    // row from it tells that there are more.
    const Conditions conditions = conditionsFor(text);
    // A full list of plates that begin with the text leaves no room for others.
    if (!conditions.sql.isEmpty() && part.starting.size() <= VehicleSearchResult::kShown) {
        QStringList where;
        QStringList values;
        QString which = QStringLiteral("CASE");
        for (int i = 0; i < conditions.sql.size(); ++i)
            which += QStringLiteral(" WHEN %1 THEN %2").arg(conditions.sql[i]).arg(i);
        which += QStringLiteral(" ELSE -1 END");
        // Parameters are set by position, so the values follow the statement's text, repeated
        // where a condition is: first the CASE, then the range, the excluded prefix and the OR
        // group. With six conditions, a prefix and no range that is 6 + 1 + 6 = 13 values.
        values += conditions.values;
        addRange(where, values, range);
        if (prefixFits) {
            // Those are listed first, by the part that looks them up.
            where.append(QStringLiteral("NOT (%1 STARTING WITH :xINICIO)").arg(plateColumn()));
            values.append(prefix);
        }
        where.append(QLatin1Char('(') + conditions.sql.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
        values += conditions.values;
        run(query, {selectFound() + QStringLiteral(", ") + which, fromVehicles(where), inPlateOrder()}, values);
        part.others = readFound(query, conditions.fields, true);
    }

    cutToShown(part);
    return part;
}

QList<PlateRange> plateRanges(Query& query, int parts)
{
    parts = std::max(parts, 1);
    run(query, {QStringLiteral("SELECT COUNT(*) FROM VEICULOS")}, {});
    const int count = query.field(0).asInteger();
    query.close();

    QStringList cuts;
    for (int i = 1; i < parts && count >= parts; ++i) {
        query.close();
        query.clearSql();
        query.addSql(QStringLiteral("SELECT %1 FROM VEICULOS %2 ROWS :xLINHA TO :xLINHA").arg(plateColumn(), inPlateOrder()));
        // The first row of part i + 1, counted from 1, worked out in 64 bits so that the product
        // does not overflow. With 10 plates and 4 parts the cuts are the plates of rows 3, 6 and
        // 8, which gives parts of 2, 3, 2 and 3 plates.
        const qint32 row = qint32(qint64(count) * i / parts) + 1;
        query.setParamInteger(0, row);
        query.setParamInteger(1, row);
        query.open();
        if (!query.eof()) {
            const QString plate = query.field(0).asString();
            // A cut that is not above the last one would make an empty range, so it is dropped,
            // and the list may come out shorter than `parts`.
            if (cuts.isEmpty() || cuts.last() < plate)
                cuts.append(plate);
        }
        query.close();
    }
    QList<PlateRange> ranges;
    QString from;
    for (const QString& cut : cuts) {
        ranges.append({from, cut});
        from = cut;
    }
    ranges.append({from, QString()});
    return ranges;
}

// What the searching threads and the window's thread share.
struct VehicleSearch::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    quint64 sequence = 0;
    QString text;
    bool stopping = false;
    // Ends an attach under way, which a closing panel would wait for.
    std::stop_source stop;
    bool rangesReady = false;
    QList<PlateRange> ranges;

    // The answer can be out of date once the lock is released, so partDone() compares the number
    // again.
    bool stale(quint64 sequence_)
    {
        std::lock_guard lock(mutex);
        return stopping || sequence != sequence_;
    }
};

// One attachment on a thread of its own, searching one part of the fleet.
class VehicleSearch::Worker {
public:
    Worker(VehicleSearch* owner, int index, int parts, QString database, QStringList params, int responseTimeout)
        : owner_(owner),
          shared_(owner->shared_),
          index_(index),
          parts_(parts),
          database_(std::move(database)),
          params_(std::move(params)),
          responseTimeout_(responseTimeout),
          thread_([this] { run(); })
    {
    }

    // Waits for the thread to end, so `stopping` must be set and signalled before, or this blocks
    // for good.
    ~Worker() { thread_.join(); }

    void cancel() { cancel_.cancel(); }

private:
    void run()
    {
        Connection connection;
        connection.setDatabaseName(database_);
        connection.params() = params_;
        connection.setResponseTimeout(responseTimeout_);
        connection.setAttachStop(shared_->stop.get_token());
        Transaction transaction(&connection);
        transaction.setParameters(Transaction::readOnlyReadCommitted());
        Query query(&connection, &transaction);
        QString failure;
        PlateRange range;
        try {
            connection.open();
            cancel_.watch(connection);
            range = rangeOfThisPart(query);
            copied_ = parts_ == 1 && !Connection::namesServer(database_);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
            publishRanges({});
        }
        if (copied_ && failure.isEmpty())
            readCopy(query);

        quint64 done = 0;
        for (;;) {
            quint64 sequence = 0;
            QString text;
            {
                std::unique_lock lock(shared_->mutex);
                shared_->wake.wait(lock, [&] { return shared_->stopping || shared_->sequence != done; });
                if (shared_->stopping)
                    break;
                sequence = done = shared_->sequence;
                text = shared_->text;
            }
            if (text.isEmpty())
                continue;
            SearchPart part;
            QString partFailure = failure;
            if (partFailure.isEmpty())
                partFailure = search(query, text, range, sequence, part);
            if (shared_->stale(sequence))
                continue;
            QMetaObject::invokeMethod(
                owner_, [owner = owner_, sequence, index = index_, part, partFailure] { owner->partDone(sequence, index, part, partFailure); }, Qt::QueuedConnection);
        }
        cancel_.forget();
        try {
            connection.close();
        } catch (...) {
            // Nothing was changed; the attachment goes with the process.
        }
    }

    // Empty, or why the search failed.
    QString search(Query& query, const QString& text, const PlateRange& range, quint64 sequence, SearchPart& part)
    {
        // A cancel meant for an earlier search may stop this one: then it
        // runs once more.
        if (idle_)
            return {};
        for (int attempt = 0;; ++attempt) {
            try {
                // The transaction stays open from one search to the next; being read committed, it
                // lets a later statement see what others have committed since.
                if (!query.transaction()->active())
                    query.transaction()->start();
                if (copied_) {
                    copy_.refresh(query);
                    part = copy_.search(text, [&] { return shared_->stale(sequence); });
                } else {
                    // Only part 0 looks up the plates that begin with the text, because that query
                    // has no range and each part would return the same rows.
                    part = searchPart(query, text, range, index_ == 0);
                }
                return {};
            } catch (const EDatabaseError& error) {
                query.close();
                // A statement stopped for a newer search is no failure; run() drops the part
                // because its number is stale.
                if (shared_->stale(sequence))
                    return {};
                if (error.fault() != DatabaseFault::Cancelled || attempt > 0)
                    return error.message();
            } catch (const std::exception& error) {
                return QString::fromUtf8(error.what());
            }
        }
    }

    // Read before the first key, so that it does not wait; when this fails
    // or a key cancels it, the first search reads it.
    void readCopy(Query& query)
    {
        try {
            if (!transaction(query).active())
                transaction(query).start();
            copy_.refresh(query);
        } catch (const std::exception&) {
            query.close();
        }
    }

    PlateRange rangeOfThisPart(Query& query)
    {
        if (index_ == 0) {
            QList<PlateRange> ranges;
            // One part needs no cuts: the list stays empty, and the return at the end gives part 0
            // an unbounded range.
            if (parts_ > 1) {
                transaction(query).start();
                ranges = plateRanges(query, parts_);
            }
            publishRanges(ranges);
        }
        std::unique_lock lock(shared_->mutex);
        shared_->wake.wait(lock, [&] { return shared_->rangesReady || shared_->stopping; });
        // Fewer plates than parts: the parts past the last have nothing.
        if (index_ < shared_->ranges.size())
            return shared_->ranges[index_];
        idle_ = index_ > 0;
        return {};
    }

    static Transaction& transaction(Query& query) { return *query.transaction(); }

    void publishRanges(const QList<PlateRange>& ranges)
    {
        if (index_ != 0)
            return;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->ranges = ranges;
            shared_->rangesReady = true;
        }
        shared_->wake.notify_all();
    }

    VehicleSearch* owner_;
    std::shared_ptr<Shared> shared_;
    int index_;
    int parts_;
    QString database_;
    QStringList params_;
    int responseTimeout_;
    // One part on the embedded engine searches a copy of the fleet; a
    // server's parts search on the server, so that a change there does not
    // bring the whole fleet over the network again.
    bool copied_ = false;
    FleetCopy copy_;
    StatementCancel cancel_;
    bool idle_ = false;
    // Declared last because members are initialised in this order: the thread enters run() at
    // once, and run() uses the fields above.
    std::thread thread_;
};

VehicleSearch::VehicleSearch(const QString& database, const QStringList& params, int parts, int responseTimeout,
                             QObject* parent)
    : QObject(parent),
      shared_(std::make_shared<Shared>())
{
    qRegisterMetaType<VehicleSearchResult>();
    if (parts <= 0)
        parts = partsFor(database);
    for (int i = 0; i < parts; ++i)
        workers_.push_back(std::make_unique<Worker>(this, i, parts, database, params, responseTimeout));
}

VehicleSearch::~VehicleSearch()
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->stop.request_stop();
    shared_->wake.notify_all();
    for (auto& worker : workers_)
        worker->cancel();
    workers_.clear();
}

int VehicleSearch::parts() const
{
    return int(workers_.size());
}

int VehicleSearch::partsFor(const QString& database)
{
    // The embedded engine ran four parts no faster than one in the
    // benchmark, and a server serves many users: one part, until a parallel
    // read pays.
    Q_UNUSED(database);
    return 1;
}

void VehicleSearch::search(const QString& typed)
{
    const QString text = searchedText(typed);
    quint64 sequence = 0;
    {
        std::lock_guard lock(shared_->mutex);
        // Raised before the cancels below, so that a cancelled search sees that it is stale and
        // reports no error.
        sequence = ++shared_->sequence;
        shared_->text = text;
    }
    collecting_ = sequence;
    collectingText_ = text;
    collectingDone_ = false;
    collected_ = QList<SearchPart>(parts());
    arrived_ = QList<bool>(parts(), false);
    for (auto& worker : workers_)
        worker->cancel();
    if (text.isEmpty()) {
        // The running searches stop, and nothing replaces them.
        collectingDone_ = true;
        // Queued so that `found` comes after search() has returned, as for other texts; a newer
        // search in between changes the number and drops it.
        QMetaObject::invokeMethod(
            this, [this, sequence] {
                if (sequence == collecting_)
                    emit found(VehicleSearchResult{});
            },
            Qt::QueuedConnection);
    }
    shared_->wake.notify_all();
}

void VehicleSearch::partDone(quint64 sequence, int part, const SearchPart& result, const QString& failure)
{
    // Drops parts of an older search, parts that come after a failure was reported, and a part
    // that is already in.
    if (sequence != collecting_ || collectingDone_ || part >= arrived_.size() || arrived_[part])
        return;
    if (!failure.isEmpty()) {
        collectingDone_ = true;
        emit failed(collectingText_, failure);
        return;
    }
    arrived_[part] = true;
    collected_[part] = result;
    if (arrived_.contains(false))
        return;
    emit found(mergeSearchParts(collectingText_, collected_));
}
