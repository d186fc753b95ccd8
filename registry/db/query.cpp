/*
 * Runs one SQL statement on a connection within a transaction and walks its rows one at a time,
 * fetching them as they are needed. Lines are gathered, parsed on first use and given parameter
 * values; open() then builds a cursor and maps the fields onto its columns, while run() serves
 * statements whose rows nobody reads. Navigation, locate() and the grid's calls all fetch through
 * fetchBatch(), whose signal may make a slot close the query, so isOpen() is asked again
 * afterwards. When the attachment is lost, the row number is kept and reopenAfterLoss() returns to
 * it.
 */
#include "registry/db/query.h"

#include "platform/win1252.h"
#include "registry/db/blob_id.h"
#include "registry/db/connection.h"
#include "registry/db/cursor.h"
#include "registry/db/sql_params.h"
#include "registry/db/status.h"
#include "registry/db/transaction.h"

#include <QElapsedTimer>
#include <QPointer>
#include <algorithm>
#include <limits>
#include <optional>

using fbdb::raiseError;
using fbdb::Value;

struct Query::State {
    // Both pointers turn null by themselves when their object is destroyed, so each use tests them
    // first.
    QPointer<Connection> connection;
    QPointer<Transaction> transaction;
    QStringList lines;
    // Parsed once the lines are complete, when first needed: parsing at
    // each appended line made a 21-line statement cost 22 parses.
    std::optional<fbdb::ParsedStatement> parsed;
    QStringList paramNames;
    // Parallel to paramNames: statement() sizes it, one value per name, all null at first.
    std::vector<Value> params;
    // What the caller asked for; outlives close(), which puts it back into defs. Empty: every
    // column of the result becomes a field.
    QList<FieldDef> declared;
    QList<FieldDef> defs; // the fields that can be read
    // Filled only while open. Field indexes and column indexes differ once fields are declared, so
    // cells are read through this.
    QList<int> resultColumn; // field -> column of the result
    // Set exactly while the query is open; isOpen() asks nothing else.
    std::unique_ptr<fbdb::Cursor> cursor;
    // Counted from 0; -1 when closed or when the result is empty.
    int current = -1;
    // The row to open again at once the lost attachment is back; -1: none.
    int reopenRow = -1;
    // Both flags are true while closed and on an empty result.
    bool eof = true;
    bool bof = true;
};

namespace {

FieldDef defOf(const fbdb::Column& column)
{
    FieldDef def;
    def.name = column.name;
    def.kind = column.type->kind;
    // The described length counts bytes, not characters; other kinds keep FieldDef's default size.
    if (def.kind == FieldKind::Text)
        def.size = column.described.sqllen;
    def.displayLabel = column.name;
    return def;
}

} // namespace

Query::Query(Connection* connection, Transaction* transaction, QObject* parent)
    : QObject(parent),
      d_(std::make_unique<State>())
{
    d_->connection = connection;
    d_->transaction = transaction;
    if (transaction)
        transaction->registerQuery(this);
}

Query::~Query()
{
    // Null when the transaction was destroyed first, and then there is no list left to leave.
    if (d_->transaction)
        d_->transaction->unregisterQuery(this);
}

Connection* Query::connection() const
{
    return d_->connection;
}

Transaction* Query::transaction() const
{
    return d_->transaction;
}

QString Query::describe() const
{
    return objectName().isEmpty() ? QStringLiteral("Query") : objectName();
}

// --- statement lines and parameters -----------------------------------------

void Query::clearSql()
{
    // The open result belongs to the old text, so it goes before the lines do.
    close();
    d_->lines.clear();
    forgetParse();
}

void Query::addSql(const QString& line)
{
    close();
    d_->lines << line;
    forgetParse();
}

QStringList Query::sql() const
{
    return d_->lines;
}

// Const for its callers, yet it fills the state on first use. A new parse resets every parameter
// to null, so values set before a later addSql() are lost: complete the lines first. The reference
// is good only until forgetParse().
const fbdb::ParsedStatement& Query::statement() const
{
    if (!d_->parsed) {
        d_->parsed = fbdb::parseStatement(d_->lines.join(QLatin1Char('\n')));
        d_->paramNames = d_->parsed->names;
        d_->params.assign(size_t(d_->paramNames.size()), Value::null());
    }
    return *d_->parsed;
}

void Query::forgetParse()
{
    d_->parsed.reset();
}

int Query::paramCount() const
{
    statement();
    return int(d_->paramNames.size());
}

QString Query::paramName(int index) const
{
    if (index < 0 || index >= paramCount())
        raiseError(QStringLiteral("%1: parâmetro %2 fora do intervalo").arg(describe()).arg(index));
    return d_->paramNames[index];
}

void Query::setParam(int index, Value value)
{
    // paramCount() parses when needed, so from here on params has its final size. Values stay
    // through close() and open(), and the statement can run again with only some of them changed.
    if (index < 0 || index >= paramCount())
        raiseError(QStringLiteral("%1: parâmetro %2 fora do intervalo").arg(describe()).arg(index));
    d_->params[size_t(index)] = std::move(value);
}

void Query::setParamText(int index, const QString& value)
{
    // The value goes to the server as Windows-1252 bytes.
    setParam(index, Value::fromText(Win1252::encode(value)));
}

void Query::setParamInteger(int index, qint32 value)
{
    setParam(index, Value::fromInteger(value));
}

void Query::setParamFloat(int index, double value)
{
    setParam(index, Value::fromFloat(value));
}

void Query::setParamDateTime(int index, double value)
{
    setParam(index, Value::fromTimestamp(value));
}

void Query::setParamFromField(int index, const Field& field)
{
    setParam(index, field.storedValue());
}

void Query::setParamStored(int index, Value stored)
{
    setParam(index, std::move(stored));
}

// --- field definitions -------------------------------------------------------

void Query::setFieldDefs(QList<FieldDef> defs)
{
    d_->declared = std::move(defs);
    // While open, defs must keep matching resultColumn index by index; the new definitions then
    // wait for close().
    if (!isOpen())
        d_->defs = d_->declared;
}

QList<FieldDef> Query::fieldDefs() const
{
    return d_->defs;
}

// Builds both lists aside and stores them only when every declared field was found. The declared
// order wins: for a result ID, NAME, PHOTO and declared fields NAME, ID, resultColumn becomes 1,
// 0. Columns nobody declared are left out, and of two columns with the same name the first is
// taken.
void Query::bindFields()
{
    const fbdb::Cursor& cursor = *d_->cursor;
    QList<FieldDef> defs;
    QList<int> columns;
    if (d_->declared.isEmpty()) {
        for (int i = 0; i < cursor.columnCount(); ++i) {
            defs << defOf(cursor.column(i));
            columns << i;
        }
    } else {
        for (const FieldDef& def : std::as_const(d_->declared)) {
            int found = -1;
            for (int i = 0; i < cursor.columnCount() && found < 0; ++i)
                if (cursor.column(i).name.compare(def.name, Qt::CaseInsensitive) == 0)
                    found = i;
            if (found < 0)
                raiseError(QStringLiteral("%1: a coluna %2 não existe no resultado").arg(describe(), def.name));
            defs << def;
            columns << found;
        }
    }
    d_->defs = defs;
    d_->resultColumn = columns;
}

// --- running ---------------------------------------------------------------

void Query::requireTransaction() const
{
    // Comes before the checks: restoring may be what makes the connection and its transaction
    // usable again.
    if (d_->connection)
        d_->connection->restoreIfLost();
    if (!d_->connection || !d_->connection->connected())
        raiseError(QStringLiteral("%1: banco de dados não conectado").arg(describe()));
    if (!d_->transaction || !d_->transaction->active())
        raiseError(QStringLiteral("%1: a transação não está ativa").arg(describe()));
}

void Query::open()
{
    if (isOpen())
        return;
    // A copy, since statement()'s reference would dangle if the lines changed while the calls
    // below run.
    const fbdb::ParsedStatement parsed = statement();
    if (parsed.text.trimmed().isEmpty())
        raiseError(QStringLiteral("%1: nenhuma instrução SQL").arg(describe()));
    requireTransaction();
    // Bringing a lost attachment back may have opened it already.
    if (isOpen())
        return;
    // Reading changes nothing, so after a lost attachment it runs again on
    // the new one, in a transaction started there.
    d_->cursor = d_->connection->call(Connection::AfterLoss::Repeat, [&] {
        // requireTransaction() found it active, so this matters for the repeat, when the old
        // transaction went with the attachment.
        if (!d_->transaction->active())
            d_->transaction->start();
        auto cursor = std::make_unique<fbdb::Cursor>(d_->connection->handle(), d_->transaction->handle(), parsed.text);
        if (!cursor->returnsRows())
            raiseError(QStringLiteral("%1: a instrução não retorna linhas").arg(describe()));
        cursor->execute(d_->params);
        // One row is fetched ahead, so that rowCount() can tell an empty result below.
        cursor->fetch();
        return cursor;
    });
    try {
        bindFields();
    } catch (...) {
        // Without this a failed binding would leave the query open with fields that don't match
        // its cursor.
        d_->cursor.reset();
        d_->defs = d_->declared;
        throw;
    }
    const bool empty = d_->cursor->rowCount() == 0;
    d_->current = empty ? -1 : 0;
    d_->bof = true;
    d_->eof = empty;
    // The state is complete before the signals, so that slots can read the row at once.
    emit opened();
    emit currentRowChanged(d_->current);
}

void Query::close()
{
    // Done even when already closed: a query closed by a loss is no longer opened again once
    // someone closes it on purpose.
    d_->reopenRow = -1;
    if (!isOpen())
        return;
    d_->cursor.reset();
    d_->defs = d_->declared;
    d_->resultColumn.clear();
    d_->current = -1;
    d_->eof = true;
    d_->bof = true;
    emit closed();
    emit currentRowChanged(-1);
}

bool Query::isOpen() const
{
    return d_->cursor != nullptr;
}

void Query::execSql()
{
    run(false);
}

qint64 Query::execSqlCountingRows()
{
    return run(true);
}

qint64 Query::run(bool countRows)
{
    const fbdb::ParsedStatement parsed = statement();
    if (parsed.text.trimmed().isEmpty())
        raiseError(QStringLiteral("%1: nenhuma instrução SQL").arg(describe()));
    // The object's own cursor isn't used here; the statement gets a local one that ends with the
    // call.
    close();
    requireTransaction();
    // Never run twice: the first run may have changed rows before the loss
    // (they went with its transaction, but the caller must know).
    QElapsedTimer waited;
    // Started after any restoring, so only the statement's own time is measured against the lock
    // timeout.
    waited.start();
    qint64 rows = 0;
    try {
        d_->connection->call(Connection::AfterLoss::Undone, [&] {
            fbdb::Cursor cursor(d_->connection->handle(), d_->transaction->handle(), parsed.text);
            cursor.execute(d_->params);
            // Asked while the cursor still exists; without countRows the result is 0, whatever was
            // changed.
            if (countRows)
                rows = cursor.affectedRows();
        });
    } catch (EDatabaseError& error) {
        // A wait that the transaction judges too long is marked as a lock timeout first, so the
        // rewording below covers it as well.
        if (d_->transaction && d_->transaction->heldPastLockTimeout(error, waited.elapsed()))
            error.setFault(DatabaseFault::LockTimeout);
        if (error.fault() == DatabaseFault::LockTimeout && d_->transaction
            && !d_->transaction->heldRowMessage().isEmpty())
            throw error.reworded(d_->transaction->heldRowMessage());
        throw;
    }
    return rows;
}

void Query::connectionLost()
{
    if (!isOpen())
        return;
    // An empty result has current -1; it is kept as row 0, because -1 would mean that nothing is
    // to be reopened.
    const int row = std::max(d_->current, 0);
    close();
    // After close(), which clears it.
    d_->reopenRow = row;
}

bool Query::awaitsReopen() const
{
    return d_->reopenRow >= 0;
}

// Row 0 needs nothing more than open(). For row 5, fetchUpTo() reads the five rows after the
// first; if the result has become shorter, the query stays on its first row.
void Query::reopenAfterLoss()
{
    const int row = d_->reopenRow;
    // Cleared before opening, so a failed attempt isn't left waiting for another.
    d_->reopenRow = -1;
    open();
    if (row > 0 && fetchUpTo(row)) {
        d_->bof = false;
        d_->eof = false;
        setCurrent(row);
    }
}

// --- navigation ------------------------------------------------------------

void Query::requireOpen(const char* operation) const
{
    // Closed by a lost attachment: the next use brings both back.
    if (!isOpen() && d_->reopenRow >= 0 && d_->connection)
        d_->connection->restoreIfLost();
    if (!isOpen())
        raiseError(QStringLiteral("%1: %2 com a consulta fechada").arg(describe(), QLatin1String(operation)));
}

bool Query::fetchRow()
{
    // A lost attachment opens the query again on its row, and the fetch
    // goes on from there.
    if (!d_->connection)
        return d_->cursor->fetch();
    return d_->connection->call(Connection::AfterLoss::Repeat, [this] { return isOpen() && d_->cursor->fetch(); });
}

// Tells of all new rows in one signal: with 1 row held and 256 asked for, it reports rows 1 to
// 256, or fewer at the end of the result. Returns how many were added, and 0 when the query was
// closed on the way.
int Query::fetchBatch(int maxRows)
{
    const int firstNew = d_->cursor->rowCount();
    while (isOpen() && d_->cursor->rowCount() - firstNew < maxRows && fetchRow()) {
    }
    const int fetched = isOpen() ? d_->cursor->rowCount() - firstNew : 0;
    if (fetched > 0)
        emit rowsFetched(firstNew, firstNew + fetched - 1); // may close the query
    return fetched;
}

bool Query::fetchUpTo(int row)
{
    // Row numbers start at 0: with 10 rows held, row 12 needs 12 - 10 + 1 = 3 more, and row 9
    // needs none.
    const int missing = row - d_->cursor->rowCount() + 1;
    if (missing > 0)
        fetchBatch(missing);
    // A slot of rowsFetched may have closed the query.
    return isOpen() && row < d_->cursor->rowCount();
}

void Query::setCurrent(int row)
{
    // Slots hear only of real moves. Callers set bof and eof beforehand, so a slot sees flags that
    // fit the new row.
    if (d_->current == row)
        return;
    d_->current = row;
    emit currentRowChanged(row);
}

void Query::first()
{
    requireOpen("first");
    d_->bof = true;
    d_->eof = d_->cursor->rowCount() == 0;
    if (!d_->eof)
        setCurrent(0);
}

void Query::prior()
{
    requireOpen("prior");
    // Stays on the first row and only raises bof; the same call on an empty result changes no row
    // either.
    if (d_->current <= 0) {
        d_->bof = true;
        return;
    }
    d_->bof = false;
    d_->eof = false;
    setCurrent(d_->current - 1);
}

void Query::next()
{
    requireOpen("next");
    // Past the end the last row stays current and only eof tells, so a loop must test eof() and
    // not the row number.
    if (d_->current < 0 || !fetchUpTo(d_->current + 1)) {
        d_->eof = true;
        return;
    }
    d_->bof = false;
    d_->eof = false;
    setCurrent(d_->current + 1);
}

void Query::last()
{
    requireOpen("last");
    fetchBatch(std::numeric_limits<int>::max());
    if (!isOpen())
        return;
    const int count = d_->cursor->rowCount();
    // A single row is both first and last. eof stays false on the last row until next() tries to
    // go beyond it.
    d_->bof = count <= 1;
    d_->eof = count == 0;
    if (count > 0)
        setCurrent(count - 1);
}

bool Query::eof() const
{
    return d_->eof;
}

bool Query::bof() const
{
    return d_->bof;
}

int Query::recordCount() const
{
    // The rows fetched so far, not the size of the whole result; after last() the two agree.
    return isOpen() ? d_->cursor->rowCount() : 0;
}

int Query::recNo() const
{
    return d_->current;
}

void Query::setRecNo(int row)
{
    requireOpen("setRecNo");
    if (row < 0 || !fetchUpTo(row))
        raiseError(QStringLiteral("%1: linha %2 fora do resultado").arg(describe()).arg(row));
    d_->bof = row == 0;
    d_->eof = false;
    setCurrent(row);
}

// Searches from row 0, whatever row is current, and compares the cell's text exactly, case
// included. A null cell never matches, not even an empty value. Without a match the current row
// and the flags stay as they were, though the whole result has been fetched by then.
bool Query::locate(const QString& column, const QString& value)
{
    requireOpen("locate");
    const int field = columnIndex(column);
    if (d_->defs[field].kind == FieldKind::Blob)
        raiseError(QStringLiteral("%1: não é possível localizar pela coluna %2").arg(describe(), column));
    // Taken before the loop, since close() empties resultColumn.
    const int resultColumn = d_->resultColumn[field];
    // Missing rows come a batch at a time, so the grid hears of them once a
    // batch: told once a row, it made a search over a large fleet a quarter
    // slower.
    constexpr int kLocateBatch = 256;
    const auto available = [this](int row) {
        if (isOpen() && row >= d_->cursor->rowCount())
            fetchBatch(kLocateBatch);
        // Asked again because a slot of rowsFetched may have closed the query, which ends the
        // search as not found.
        return isOpen() && row < d_->cursor->rowCount();
    };
    for (int row = 0; available(row); ++row) {
        const Value cell = d_->cursor->value(row, resultColumn);
        if (!cell.isNull() && fbdb::valueToString(cell) == value) {
            d_->bof = row == 0;
            d_->eof = false;
            setCurrent(row);
            return true;
        }
    }
    return false;
}

// --- fields ----------------------------------------------------------------

int Query::columnIndex(const QString& name) const
{
    for (int i = 0; i < d_->defs.size(); ++i)
        if (d_->defs[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    // Raises instead of returning -1, so callers index defs with the result unchecked.
    raiseError(QStringLiteral("%1: campo '%2' não encontrado").arg(describe(), name));
}

Field Query::fieldByName(const QString& name) const
{
    return Field(this, columnIndex(name));
}

int Query::fieldCount() const
{
    return int(d_->defs.size());
}

Field Query::field(int index) const
{
    if (index < 0 || index >= fieldCount())
        raiseError(QStringLiteral("%1: campo %2 fora do intervalo").arg(describe()).arg(index));
    return Field(this, index);
}

FieldDef Query::fieldDefAt(int column) const
{
    // Unlike field(), an index out of range gives an empty definition and no error.
    return column >= 0 && column < d_->defs.size() ? d_->defs[column] : FieldDef();
}

Value Query::currentValue(int column, bool withBlob) const
{
    // resultColumn is empty while closed, so declared fields can exist and still read as null.
    if (!isOpen() || d_->current < 0 || column < 0 || column >= d_->resultColumn.size())
        return Value::null();
    Value value = d_->cursor->value(d_->current, d_->resultColumn[column]);
    // Without withBlob the caller gets just the blob's id and saves the read. Other cells come
    // from the rows the cursor holds and need no active transaction.
    if (withBlob && value.type == Value::Type::Blob) {
        if (!d_->transaction || !d_->transaction->active())
            raiseError(QStringLiteral("%1: a transação não está ativa").arg(describe()));
        if (!d_->connection) {
            value.text = d_->cursor->readBlob(fbdb::blobQuad(value.blob));
            return value;
        }
        // Read again from the row as it is after a lost attachment came back.
        value.text = d_->connection->call(Connection::AfterLoss::Repeat, [&] {
            // The query may have come back empty, or not at all, when this runs for the second
            // time.
            if (!isOpen() || d_->current < 0)
                raiseError(QStringLiteral("%1: a consulta foi fechada").arg(describe()));
            const Value cell = d_->cursor->value(d_->current, d_->resultColumn[column]);
            return cell.isNull() ? QByteArray() : d_->cursor->readBlob(fbdb::blobQuad(cell.blob));
        });
    }
    return value;
}

// --- grid ------------------------------------------------------------------

bool Query::canFetchMore() const
{
    // Not while a call of the connection waits: the grid asks from the
    // events that the wait keeps going.
    return isOpen() && !d_->cursor->atEnd() && !(d_->connection && d_->connection->waiting());
}

int Query::fetchMore(int maxRows)
{
    if (!isOpen() || maxRows <= 0)
        return 0;
    return fetchBatch(maxRows);
}

QString Query::textAt(int row, int column) const
{
    // Reads any fetched row without moving the current one; a row not yet fetched gives an empty
    // text and starts no fetch.
    return holdsCell(row, column) ? d_->cursor->text(row, d_->resultColumn[column]) : QString();
}

void Query::appendTextAt(int row, int column, QString& text) const
{
    // Adds to the caller's string, which stays unchanged when there is no such cell.
    if (holdsCell(row, column))
        d_->cursor->appendText(row, d_->resultColumn[column], text);
}

bool Query::holdsCell(int row, int column) const
{
    // isOpen() stands first because the row count is read through the cursor, which is null while
    // closed.
    return isOpen() && row >= 0 && row < d_->cursor->rowCount() && column >= 0 && column < d_->resultColumn.size();
}
