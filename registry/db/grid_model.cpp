/*
 * Shows a query's fetched rows to a Qt view, with a row count of its own so that each change is
 * announced between the begin and end calls Qt requires. The query's opened and closed signals
 * lead to a reset, rowsFetched to catchUp(), which inserts the difference between the two counts.
 * What arrives during an announcement is put off, a reset through pendingReset_ and new rows
 * through the count comparison, and is picked up afterwards.
 */
#include "registry/db/grid_model.h"

#include "platform/guarded_event.h"
#include "registry/db/query.h"
#include "registry/db/scoped_flag.h"

namespace {

constexpr int kBatchRows = 256;

} // namespace

QueryGridModel::QueryGridModel(Query* query, QList<Column> columns, QObject* parent)
    : QAbstractTableModel(parent),
      query_(query),
      columns_(std::move(columns))
{
    connect(query_, &Query::opened, this, &QueryGridModel::resetFromQuery);
    connect(query_, &Query::closed, this, &QueryGridModel::resetFromQuery);
    connect(query_, &Query::rowsFetched, this, &QueryGridModel::queryFetched);
    // When destroyed is emitted the Query part of the object is already gone, so the pointer is
    // dropped and the view left with no rows.
    connect(query_, &QObject::destroyed, this, [this] {
        beginResetModel();
        query_ = nullptr;
        rows_ = 0;
        endResetModel();
    });
    resetFromQuery();
}

void QueryGridModel::mapColumns()
{
    queryColumn_.clear();
    const QList<FieldDef> defs = query_ ? query_->fieldDefs() : QList<FieldDef>();
    for (const Column& column : std::as_const(columns_)) {
        // The first field of that name counts, whatever its case. Grid columns NAME, PLATE over
        // fields plate, name map to 1, 0; a column left at -1 shows blank cells.
        int found = -1;
        for (int i = 0; i < defs.size() && found < 0; ++i)
            if (defs[i].name.compare(column.name, Qt::CaseInsensitive) == 0)
                found = i;
        queryColumn_ << found;
    }
}

void QueryGridModel::resetFromQuery()
{
    if (announcing_) {
        pendingReset_ = true;
        return;
    }
    {
        // The inner block drops the flag before catchUp() runs; with it still set, catchUp() would
        // return at once.
        const ScopedFlag announcing(announcing_);
        beginResetModel();
        // The count may fetch, and a fetch may fail: the reset is ended
        // all the same, on no rows.
        try {
            mapColumns();
            rows_ = query_ && query_->isOpen() ? query_->recordCount() : 0;
        } catch (...) {
            rows_ = 0;
            endResetModel();
            throw;
        }
        endResetModel();
    }
    catchUp();
}

void QueryGridModel::queryFetched(int, int)
{
    catchUp();
}

// Rows the query fetched on its own (last(), locate) or for fetchMore(),
// also those that came while another change was being announced.
void QueryGridModel::catchUp()
{
    if (announcing_)
        return;
    if (pendingReset_) {
        pendingReset_ = false;
        resetFromQuery();
        return;
    }
    const int fetched = query_ && query_->isOpen() ? query_->recordCount() : 0;
    if (fetched <= rows_)
        return;
    {
        const ScopedFlag announcing(announcing_);
        // The range is inclusive: with 256 rows shown and 512 fetched, rows 256 to 511 are
        // inserted.
        beginInsertRows(QModelIndex(), rows_, fetched - 1);
        rows_ = fetched;
        endInsertRows();
    }
    // A slot told of the insertion may have fetched more or reset the query, so this repeats until
    // nothing is left to announce.
    catchUp();
}

int QueryGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int QueryGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant QueryGridModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !query_ || !index.isValid() || index.row() >= rows_)
        return QVariant();
    const int column = queryColumn_.value(index.column(), -1);
    if (column < 0)
        return QVariant();
    return query_->textAt(index.row(), column);
}

QVariant QueryGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return columns_[section].title;
    return QVariant();
}

Qt::ItemFlags QueryGridModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool QueryGridModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !announcing_ && query_ && query_->canFetchMore();
}

void QueryGridModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || announcing_ || !query_)
        return;
    // The view calls this from its own events, where nothing may escape: a
    // failed fetch is reported, and the rows it got before failing are shown.
    runGuarded(query_, [this] { query_->fetchMore(kBatchRows); }); // rowsFetched adds the rows
    // A fetch that throws leaves the query before its signal is sent, so the rows gained until
    // then are announced here. After a normal fetch the counts already agree.
    catchUp();
}
