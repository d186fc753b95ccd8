#pragma once

#include "registry/db/field.h"
#include "registry/db/field_def.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class Connection;
class Transaction;

namespace fbdb {
struct ParsedStatement;
struct Value;
} // namespace fbdb

// A statement built line by line with positional parameters, and for a SELECT
// a lazy cursor over its rows: a row comes from the server only when
// navigation, locate or a reader needs it.
class Query : public QObject {
    Q_OBJECT

public:
    Query(Connection* connection, Transaction* transaction, QObject* parent = nullptr);
    ~Query() override;

    Connection* connection() const;
    Transaction* transaction() const;

    // Statement lines, joined with "\n" when sent. Every change rebuilds the
    // parameters from the ':name' markers.
    void clearSql();
    void addSql(const QString& line);
    QStringList sql() const;

    int paramCount() const;
    QString paramName(int index) const;
    void setParamText(int index, const QString& value);
    void setParamInteger(int index, qint32 value);
    void setParamFloat(int index, double value);
    void setParamDateTime(int index, double value);
    void setParamFromField(int index, const Field& field);
    // A value as a field of a row gave it (Field::storedValue), sent as it
    // is: a blob goes back by its id, its content neither read nor sent.
    void setParamStored(int index, fbdb::Value stored);

    // Declared fields; an empty list reads whatever the result holds.
    void setFieldDefs(QList<FieldDef> defs);
    QList<FieldDef> fieldDefs() const;

    void open();
    void close();
    bool isOpen() const;
    // Runs a statement that returns no rows.
    void execSql();
    // The same, then how many rows it inserted, changed or deleted (a round
    // trip more).
    qint64 execSqlCountingRows();

    void first();
    void prior();
    void next();
    void last();
    bool eof() const;
    bool bof() const;
    int recordCount() const;
    int recNo() const;
    void setRecNo(int row);

    bool locate(const QString& column, const QString& value);

    Field fieldByName(const QString& name) const;
    int fieldCount() const;
    Field field(int index) const;

    // For the data layer: the attachment was lost. An open query closes and
    // remembers its row, to open again there on the new attachment.
    void connectionLost();
    bool awaitsReopen() const;
    void reopenAfterLoss();

    bool canFetchMore() const;
    int fetchMore(int maxRows);
    QString textAt(int row, int column) const;
    // The position of the column of that name, as textAt() takes it; raises
    // when the result has none.
    int columnIndex(const QString& name) const;
    // The same appended to `text`: a long list read cell by cell into one
    // text makes no text for each cell.
    void appendTextAt(int row, int column, QString& text) const;

signals:
    void opened();
    void closed();
    void currentRowChanged(int row);
    void rowsFetched(int firstRow, int lastRow);

private:
    friend class Field;
    struct State;

    // What a Field reads: a column of the current row (none: NULL), with a
    // blob's content read now when withBlob is set.
    fbdb::Value currentValue(int column, bool withBlob) const;
    FieldDef fieldDefAt(int column) const;
    qint64 run(bool countRows);
    void forgetParse();
    void setParam(int index, fbdb::Value value);
    void requireOpen(const char* operation) const;
    void requireTransaction() const;
    // The lines parsed, and the parameters made (NULL) at the parse.
    const fbdb::ParsedStatement& statement() const;
    void bindFields();
    bool fetchUpTo(int row);
    bool fetchRow();
    int fetchBatch(int maxRows);
    void setCurrent(int row);
    // Whether the fetched rows have that cell.
    bool holdsCell(int row, int column) const;
    QString describe() const;

    std::unique_ptr<State> d_;
};
