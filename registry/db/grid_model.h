#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

class Query;

// The grid's data source: the query's rows fetched so far, more of them as
// the view scrolls.
class QueryGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Column {
        QString name;
        QString title;
        int width = 0; // pixels, for the window to apply
    };

    QueryGridModel(Query* query, QList<Column> columns, QObject* parent = nullptr);

    Query* query() const { return query_; }
    const QList<Column>& columns() const { return columns_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void resetFromQuery();
    void queryFetched(int firstRow, int lastRow);
    void catchUp();
    void mapColumns();

    Query* query_;
    QList<Column> columns_;
    QList<int> queryColumn_; // grid column -> query field index, -1 when missing
    int rows_ = 0;
    // No rows come in while a change is being announced.
    bool announcing_ = false;
    bool pendingReset_ = false;
};
