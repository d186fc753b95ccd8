#include "registry/db/cursor.h"

#include "platform/win1252.h"
#include "registry/db/status.h"

#include <cstring>

namespace fbdb {

namespace {

constexpr unsigned short kDialect = 3;

int statementType(StatementHandle& statement)
{
    const char request[] = {isc_info_sql_stmt_type};
    char buffer[16] = {};
    Status status;
    isc_dsql_sql_info(status.get(), statement.get(), sizeof request, request, sizeof buffer, buffer);
    status.check();
    if (buffer[0] != isc_info_sql_stmt_type)
        return 0;
    const short length = short(isc_vax_integer(buffer + 1, 2));
    return int(isc_vax_integer(buffer + 3, length));
}

QString nameOf(const XSQLVAR& var)
{
    const short length = var.aliasname_length > 0 ? var.aliasname_length : var.sqlname_length;
    const char* name = var.aliasname_length > 0 ? var.aliasname : var.sqlname;
    return Win1252::decode(name, length);
}

} // namespace

Cursor::Cursor(DatabaseHandle& database, TransactionHandle& transaction, const QString& sql)
    : database_(database), transaction_(transaction)
{
    statement_.allocate(database_);
    const QByteArray text = Win1252::encode(sql);
    Status status;
    isc_dsql_prepare(status.get(), transaction_.get(), statement_.get(), 0, text.constData(), kDialect,
                     output_.get());
    status.check();
    statementType_ = statementType(statement_);
    describeOutput();
    describeInput();
}

void Cursor::describeOutput()
{
    Status status;
    if (output_.grow()) {
        isc_dsql_describe(status.get(), statement_.get(), kDialect, output_.get());
        status.check();
    }
    output_.allocateBuffers();
    columns_.clear();
    for (int i = 0; i < output_.count(); ++i) {
        const XSQLVAR& var = output_.var(i);
        columns_.push_back(Column{nameOf(var), &columnType(var.sqltype), var});
    }
}

void Cursor::describeInput()
{
    Status status;
    isc_dsql_describe_bind(status.get(), statement_.get(), kDialect, input_.get());
    status.check();
    if (input_.grow()) {
        isc_dsql_describe_bind(status.get(), statement_.get(), kDialect, input_.get());
        status.check();
    }
}

bool Cursor::returnsRows() const
{
    return statementType_ == isc_info_sql_stmt_select || statementType_ == isc_info_sql_stmt_select_for_upd;
}

void Cursor::bind(const std::vector<Value>& params)
{
    // Values as they travel: text for a blob column goes in a new blob first.
    std::vector<Value> wire(size_t(input_.count()));
    for (int i = 0; i < input_.count(); ++i) {
        XSQLVAR& var = input_.var(i);
        Value value = size_t(i) < params.size() ? params[size_t(i)] : Value::null();
        const bool blobColumn = (var.sqltype & ~1) == SQL_BLOB;
        if (blobColumn && !value.isNull() && value.type != Value::Type::Blob) {
            const QByteArray content = value.type == Value::Type::Text ? value.text : Win1252::encode(valueToString(value));
            value = Value::fromBlob(writeBlob(content));
        }
        short sqllen = 0;
        if (const short type = wireType(value, &sqllen)) {
            var.sqltype = short(type | 1);
            var.sqllen = sqllen;
            var.sqlscale = type == SQL_INT64 ? value.scale : 0;
            if (type == SQL_TEXT)
                var.sqlsubtype = 0; // our bytes are Windows-1252 already
        } else {
            var.sqltype = short(var.sqltype | 1);
        }
        wire[size_t(i)] = std::move(value);
    }
    input_.allocateBuffers();
    for (int i = 0; i < input_.count(); ++i) {
        XSQLVAR& var = input_.var(i);
        const Value& value = wire[size_t(i)];
        *var.sqlind = value.isNull() ? -1 : 0;
        if (!value.isNull())
            columnType(var.sqltype).encode(value, var);
    }
}

void Cursor::execute(const std::vector<Value>& params)
{
    bind(params);
    Status status;
    XSQLDA* in = input_.count() > 0 ? input_.get() : nullptr;
    if (statementType_ == isc_info_sql_stmt_exec_procedure && output_.count() > 0) {
        isc_dsql_execute2(status.get(), transaction_.get(), statement_.get(), kDialect, in, output_.get());
        status.check();
        rows_.push_back(packRow());
        atEnd_ = true;
        return;
    }
    isc_dsql_execute(status.get(), transaction_.get(), statement_.get(), kDialect, in);
    status.check();
    rows_.clear();
    atEnd_ = !returnsRows();
}

bool Cursor::fetch()
{
    if (atEnd_)
        return false;
    Status status;
    const ISC_STATUS rc = isc_dsql_fetch(status.get(), statement_.get(), kDialect, output_.get());
    if (rc == 100) {
        atEnd_ = true;
        statement_.closeCursor();
        return false;
    }
    // A cursor that failed gives nothing more; asked again it only reports
    // a synchronisation error.
    if (status.failed())
        atEnd_ = true;
    status.check();
    rows_.push_back(packRow());
    return true;
}

QByteArray Cursor::packRow() const
{
    // Sized first: one allocation per row, which a walk over many rows feels.
    const int n = output_.count();
    qsizetype size = n;
    for (int i = 0; i < n; ++i) {
        const XSQLVAR& var = output_.var(i);
        if (!((var.sqltype & 1) && *var.sqlind == -1))
            size += columns_[size_t(i)].type->usedSize(var.sqldata, var.sqllen);
    }
    QByteArray row(size, Qt::Uninitialized);
    char* p = row.data();
    for (int i = 0; i < n; ++i) {
        const XSQLVAR& var = output_.var(i);
        const bool null = (var.sqltype & 1) && *var.sqlind == -1;
        *p++ = char(null ? 0 : 1);
        if (!null) {
            const int used = columns_[size_t(i)].type->usedSize(var.sqldata, var.sqllen);
            std::memcpy(p, var.sqldata, size_t(used));
            p += used;
        }
    }
    return row;
}

Value Cursor::value(int row, int column) const
{
    const QByteArray& data = rows_[size_t(row)];
    const char* p = data.constData();
    for (int i = 0;; ++i) {
        const Column& c = columns_[size_t(i)];
        const bool null = *p++ == 0;
        if (i == column)
            return null ? Value::null() : c.type->decode(p, c.described);
        if (!null)
            p += c.type->usedSize(p, c.described.sqllen);
    }
}

QByteArray Cursor::readBlob(ISC_QUAD id)
{
    BlobHandle blob;
    blob.open(database_, transaction_, id);
    QByteArray content = blob.readAll();
    blob.close();
    return content;
}

ISC_QUAD Cursor::writeBlob(const QByteArray& content)
{
    BlobHandle blob;
    const ISC_QUAD id = blob.create(database_, transaction_);
    blob.write(content);
    blob.close();
    return id;
}

} // namespace fbdb
