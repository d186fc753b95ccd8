#pragma once

#include "registry/db/column_types.h"
#include "registry/db/descriptor.h"
#include "registry/db/handles.h"
#include "registry/db/value.h"

#include <QByteArray>
#include <QString>
#include <vector>

// One prepared statement and, for a SELECT, the rows fetched so far. A row is
// kept as one byte buffer of its raw column data: a flag byte per column,
// then what the column's buffer held (a blob as its id).
namespace fbdb {

struct Column {
    QString name;
    const ColumnType* type = nullptr;
    XSQLVAR described{};
};

class Cursor {
public:
    Cursor(DatabaseHandle& database, TransactionHandle& transaction, const QString& sql);

    bool returnsRows() const;
    // Binds the values by position (missing ones as NULL) and runs the statement.
    void execute(const std::vector<Value>& params);

    int columnCount() const { return int(columns_.size()); }
    const Column& column(int index) const { return columns_[size_t(index)]; }

    // Fetches one more row; false at the end of the result.
    bool fetch();
    bool atEnd() const { return atEnd_; }
    int rowCount() const { return int(rows_.size()); }
    Value value(int row, int column) const;

    QByteArray readBlob(ISC_QUAD id);
    ISC_QUAD writeBlob(const QByteArray& content);

private:
    void describeOutput();
    void describeInput();
    void bind(const std::vector<Value>& params);
    QByteArray packRow() const;

    DatabaseHandle& database_;
    TransactionHandle& transaction_;
    StatementHandle statement_;
    Descriptor output_;
    Descriptor input_;
    std::vector<Column> columns_;
    std::vector<QByteArray> rows_;
    int statementType_ = 0;
    bool atEnd_ = true;
};

} // namespace fbdb
