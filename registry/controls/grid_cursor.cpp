/*
 * Keeps a table view's current cell and a query's current row on the same record. Signals from
 * either side reach gridMoved() or queryMoved(), and following_, set while one of them moves the
 * other side, makes the answering signal return at once. An event filter on the view loads the
 * remaining rows ahead of Ctrl+End.
 */
#include "registry/controls/grid_cursor.h"

#include "platform/guarded_event.h"
#include "registry/db/query.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTableView>

GridCursor::GridCursor(QTableView* view, Query* query, QObject* parent)
    : QObject(parent),
      view_(view),
      query_(query)
{
    // The selection model comes with the view's model; a model set later would bring another one
    // that is not connected here.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { runGuarded(view_, [&] { gridMoved(current); }); });
    connect(query, &Query::currentRowChanged, this,
            [this](int row) { runGuarded(query_, [&] { queryMoved(row); }); });
    view->installEventFilter(this);
    // A reopened query resets the model, which forgets the current cell.
    connect(view->model(), &QAbstractItemModel::modelReset, this, [this] {
        runGuarded(query_, [&] {
            if (query_ && query_->isOpen())
                queryMoved(query_->recNo());
        });
    });
}

bool GridCursor::eventFilter(QObject* watched, QEvent* event)
{
    // The view goes to the last row it knows of; it gets to know them all first.
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->key() == Qt::Key_End && (key->modifiers() & Qt::ControlModifier)) {
            QAbstractItemModel* model = view_->model();
            while (model->canFetchMore({})) {
                const int before = model->rowCount();
                model->fetchMore({});
                if (model->rowCount() == before)
                    break; // a failed fetch, already reported
            }
        }
    }
    // The key is passed on, so the view itself then jumps to the last row.
    return QObject::eventFilter(watched, event);
}

void GridCursor::gridMoved(const QModelIndex& current)
{
    // Moving between columns of one row leaves the query alone.
    if (following_ || !query_ || !current.isValid() || !query_->isOpen() || current.row() == query_->recNo())
        return;
    following_ = true;
    // Cleared on every way out, also when setRecNo() throws; a flag left set would stop both
    // directions for good.
    const auto done = qScopeGuard([this] { following_ = false; });
    query_->setRecNo(current.row());
}

void GridCursor::queryMoved(int row)
{
    if (following_ || !view_)
        return;
    following_ = true;
    const auto done = qScopeGuard([this] { following_ = false; });
    QAbstractItemModel* model = view_->model();
    QItemSelectionModel* selection = view_->selectionModel();
    if (row < 0) {
        selection->clear();
        return;
    }
    // The model learns of rows as it fetches them; the query may be ahead.
    while (row >= model->rowCount() && model->canFetchMore({}))
        model->fetchMore({});
    // Still short after fetching: the grid keeps its current cell.
    if (row >= model->rowCount())
        return;
    // The user's column is kept; without a current cell column() is -1 and the first column is
    // taken.
    const int column = qMax(selection->currentIndex().column(), 0);
    const QModelIndex cell = model->index(row, column);
    selection->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
    view_->scrollTo(cell);
}
