#pragma once

#include <QObject>
#include <QPointer>

class QModelIndex;
class QTableView;
class Query;

// Grid and navigation share one cursor: a new current cell in the grid moves
// the query to its row, and a move of the query makes its row current in the
// grid. A move that one side caused is not echoed back to it. Ctrl+End
// reaches the last row in one press, although rows arrive in batches.
class GridCursor : public QObject {
    Q_OBJECT

public:
    // The view must have its model already.
    GridCursor(QTableView* view, Query* query, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void gridMoved(const QModelIndex& current);
    void queryMoved(int row);

    QPointer<QTableView> view_;
    QPointer<Query> query_;
    bool following_ = false;
};
