#pragma once

#include "registry/db/column_types.h"
#include "registry/db/handles.h"
#include "registry/db/object_ref.h"
#include "registry/db/object_status.h"
#include "registry/db/row_store.h"
#include "registry/db/value.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace Firebird {
class IMessageMetadata;
class IResultSet;
class IStatement;
} // namespace Firebird

// One prepared statement and, for a SELECT, the rows fetched so far. Rows come
// through the client's object interface into one message buffer; each is kept
// packed: a flag byte per column, then what the column held (a VARCHAR its
// length and characters, a blob its id).
namespace fbdb {

struct Column {
    QString name;
    const ColumnType* type = nullptr;
    XSQLVAR described{}; // sqltype (with the nullable bit), sqllen, sqlscale, sqlsubtype
};

class Cursor {
public:
    Cursor(DatabaseHandle& database, TransactionHandle& transaction, const QString& sql);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    bool returnsRows() const;
    // Binds the values by position (missing ones as NULL) and runs the statement.
    void execute(const std::vector<Value>& params);
    // The rows the last execute() inserted, changed or deleted; asks the server.
    qint64 affectedRows();

    int columnCount() const { return int(columns_.size()); }
    const Column& column(int index) const { return columns_[size_t(index)]; }

    // Fetches one more row; false at the end of the result.
    bool fetch();
    bool atEnd() const { return atEnd_; }
    int rowCount() const { return rows_.count(); }
    Value value(int row, int column) const;
    // A cell as the grid shows it; a blob reads as empty.
    QString text(int row, int column) const;
    // The same appended to `text`, with no text of its own in between.
    void appendText(int row, int column, QString& text) const;
    size_t bytesHeld() const { return rows_.bytesHeld(); }

    QByteArray readBlob(ISC_QUAD id);
    ISC_QUAD writeBlob(const QByteArray& content);

private:
    // How a column's value goes from the message into a row, chosen once
    // when the statement is described: copying a row calls nothing.
    enum class Copy : unsigned char { Four,
                                      Eight,
                                      Bytes,
                                      Varying };
    // Where a column sits in the message, and how much of it a row keeps:
    // a VARCHAR its length and characters, any other type `size` bytes.
    struct Slot {
        unsigned offset = 0;
        unsigned nullOffset = 0;
        unsigned size = 0;
        Copy copy = Copy::Bytes;
    };
    size_t keptSize(size_t column, const char* data) const;

    void describeOutput();
    void describeInput();
    // The parameters' message: its layout for these values, and their bytes.
    Released<Firebird::IMessageMetadata> bind(const std::vector<Value>& params);
    void packRow();
    void closeResult();
    // Where a cell of a fetched row starts, or null for NULL.
    const char* cell(int row, int column) const;

    DatabaseHandle& database_;
    TransactionHandle& transaction_;
    // Declared first, so it goes last: the metadata and the result are the
    // statement's.
    LentStatement statement_;
    Released<Firebird::IMessageMetadata> output_;
    Released<Firebird::IMessageMetadata> input_;
    Finished<Firebird::IResultSet, &Firebird::IResultSet::close<Firebird::CheckStatusWrapper>> result_;
    std::vector<Column> columns_;
    std::vector<Slot> slots_;
    std::vector<long long> message_; // 8-byte aligned
    std::vector<long long> parameters_;
    RowStore rows_;
    size_t maxRowSize_ = 0;
    ObjectStatus fetchStatus_; // one for every fetch: a new one costs an allocation
    int statementType_ = 0;
    bool atEnd_ = true;
    // The last cell found: reading a row's cells left to right walks it once.
    mutable int lastRow_ = -1;
    mutable int lastColumn_ = 0;
    mutable const char* lastCell_ = nullptr;
};

} // namespace fbdb
