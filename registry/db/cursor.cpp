/*
 * Prepares one Firebird statement, sends its parameters and keeps the fetched rows packed for
 * reading by cell. The constructor borrows the statement and derives from its output metadata the
 * slots that packRow() later follows and keptSize() later measures by. execute() builds a
 * parameter message through bind(), then opens a result or runs the statement outright. fetch()
 * refills a single message buffer for each row, and packRow() copies it into the row store before
 * the next fetch overwrites it. Cell readers work on the packed rows alone, so they need no open
 * result; blob content is read separately by its id.
 */
#include "registry/db/cursor.h"

#include "platform/win1252.h"
#include "registry/db/blob_id.h"
#include "registry/db/object_status.h"
#include "registry/db/status.h"

#include <cstring>
#include <optional>

namespace fbdb {

namespace {

// A run of bytes is copied in 16-byte pieces, which the compiler turns into
// plain moves: up to 15 bytes past its end are read and written. The message
// and the room reserved for a row carry that much more.
constexpr size_t kPiece = 16;

// A text parameter for a blob column that the server makes into the blob; a
// message has room for two of them and the rest of a row.
constexpr qsizetype kTextAsBlobBytes = 8192;

// Returns the true end, not the end of the last piece, so the next column overwrites the surplus.
// With size 20 two pieces move 32 bytes and the result is to + 20; with size 0 nothing is copied.
inline char* copyPieces(char* to, const char* from, size_t size)
{
    for (size_t i = 0; i < size; i += kPiece)
        std::memcpy(to + i, from + i, kPiece);
    return to + size;
}

// Fills a fixed name field of an XSQLVAR: at most 31 bytes and a closing zero, with the length
// after the cut.
void fillName(char* target, short* length, const char* name)
{
    const size_t n = std::min(std::strlen(name), size_t(31));
    std::memcpy(target, name, n);
    target[n] = 0;
    *length = short(n);
}

Firebird::IAttachment* attachmentOf(DatabaseHandle& database)
{
    if (!database.attachment())
        raiseError(QStringLiteral("Banco de dados não conectado"));
    return database.attachment();
}

Firebird::ITransaction* transactionOf(TransactionHandle& transaction)
{
    if (!transaction.transaction())
        raiseError(QStringLiteral("A transação não está ativa"));
    return transaction.transaction();
}

} // namespace

Cursor::Cursor(DatabaseHandle& database, TransactionHandle& transaction, const QString& sql)
    : database_(database),
      transaction_(transaction)
{
    // Lent by the attachment's cache: prepared once, given back when this goes.
    const QByteArray text = Win1252::encode(sql);
    // Preparing needs both an attachment and an active transaction; without either one the helpers
    // raise here and no cursor comes to exist.
    statement_.reset(database_.statements(), text,
                     database_.statements().take(attachmentOf(database_), transactionOf(transaction_), text));
    ObjectStatus status;
    // Fixed for the life of the statement, so returnsRows() and execute() choose their path
    // without asking again.
    statementType_ = int(statement_->getType(status.get()));
    status.check();
    describeOutput();
    describeInput();
}

// The members end the result, the metadata and the statement, in that order.
Cursor::~Cursor() = default;

void Cursor::describeOutput()
{
    ObjectStatus status;
    output_.reset(statement_->getOutputMetadata(status.get()));
    status.check();
    const unsigned count = output_->getCount(status.get());
    status.check();
    columns_.clear();
    slots_.clear();
    for (unsigned i = 0; i < count; ++i) {
        Column column;
        XSQLVAR& var = column.described;
        // The lowest bit of an SQL type is the nullable flag. It is cleared to compare plain types
        // and put back in sqltype: a nullable VARCHAR is 448 here and 449 there.
        const unsigned type = output_->getType(status.get(), i) & ~1u;
        const bool nullable = output_->isNullable(status.get(), i);
        var.sqltype = short(type | (nullable ? 1 : 0));
        var.sqllen = short(output_->getLength(status.get(), i));
        var.sqlscale = short(output_->getScale(status.get(), i));
        // One field serves two purposes: the subtype of a blob, the character set of any other
        // type.
        var.sqlsubtype = short(type == SQL_BLOB ? output_->getSubType(status.get(), i) : output_->getCharSet(status.get(), i));
        const char* alias = output_->getAlias(status.get(), i);
        const char* field = output_->getField(status.get(), i);
        status.check();
        fillName(var.sqlname, &var.sqlname_length, field ? field : "");
        fillName(var.aliasname, &var.aliasname_length, alias ? alias : "");
        // The alias wins over the field name. This name is kept whole, while the copies in the
        // XSQLVAR are cut by fillName().
        const char* name = alias && *alias ? alias : (field ? field : "");
        column.name = Win1252::decode(name, qsizetype(std::strlen(name)));
        column.type = &columnType(var.sqltype);
        columns_.push_back(std::move(column));
        const bool varying = type == SQL_VARYING;
        // A VARCHAR's sqllen leaves out its two length bytes, so a sqllen of 10 gives 12. Varying
        // is tested before the sizes: a VARCHAR with sqllen 2 also comes to 4, but its real length
        // differs from row to row and must not be copied as Four.
        const unsigned kept = varying ? unsigned(sizeof(short)) + unsigned(var.sqllen) : unsigned(var.sqllen);
        const Copy copy = varying ? Copy::Varying : kept == 4 ? Copy::Four
                                                : kept == 8   ? Copy::Eight
                                                              : Copy::Bytes;
        slots_.push_back(Slot{output_->getOffset(status.get(), i), output_->getNullOffset(status.get(), i), kept,
                              copy});
        // The worst case of a row: a flag byte and the full size of each column. An INTEGER and a
        // VARCHAR with sqllen 10 give (1 + 4) + (1 + 12) = 18.
        maxRowSize_ += 1 + kept;
        status.check();
    }
    const unsigned length = output_->getMessageLength(status.get());
    status.check();
    // Rounded up to 8-byte units with a piece to spare, because copyPieces() may read past the
    // last column. A 20-byte message gets 36 / 8 + 1 = 5 units, 40 bytes.
    message_.assign((length + kPiece) / 8 + 1, 0);
}

void Cursor::describeInput()
{
    ObjectStatus status;
    input_.reset(statement_->getInputMetadata(status.get()));
    status.check();
}

bool Cursor::returnsRows() const
{
    return statementType_ == isc_info_sql_stmt_select || statementType_ == isc_info_sql_stmt_select_for_upd;
}

// Works in two passes: the first settles the type and length of every parameter, and only then
// does the built layout give the offsets at which the second writes the bytes. The layout
// describes parameters_ as filled here, so both belong to the same execution. Without parameters
// it returns an empty layout; values beyond the statement's count are ignored.
Released<Firebird::IMessageMetadata> Cursor::bind(const std::vector<Value>& params)
{
    ObjectStatus status;
    const unsigned count = input_->getCount(status.get());
    status.check();
    if (count == 0)
        return {};
    // Values as they travel: text for a blob column goes in a new blob first.
    std::vector<Value> wire(count);
    std::vector<short> wireTypes(count, 0);
    // Released however this ends: writeBlob may raise half way.
    const Released<Firebird::IMetadataBuilder> builder(input_->getBuilder(status.get()));
    status.check();
    for (unsigned i = 0; i < count; ++i) {
        Value value = i < params.size() ? params[i] : Value::null();
        const unsigned described = input_->getType(status.get(), i) & ~1u;
        // NULL and values that already are blob ids pass unchanged. Anything else meant for a blob
        // becomes Windows-1252 text first, a number included.
        if (described == SQL_BLOB && !value.isNull() && value.type != Value::Type::Blob) {
            const QByteArray content = value.type == Value::Type::Text ? value.text : Win1252::encode(valueToString(value));
            // Written back as it was read: the stored blob, by its id. Short
            // text travels in the message and the server makes the blob,
            // without the round trips of an upload.
            if (const std::optional<ISC_QUAD> stored = transaction_.blobs().idOf(content))
                value = Value::fromBlob(blobKey(*stored));
            else if (content.size() <= kTextAsBlobBytes)
                value = Value::fromText(content);
            else
                value = Value::fromBlob(blobKey(writeBlob(content)));
        }
        short length = 0;
        if (const short type = wireType(value, &length)) {
            // Every parameter is declared nullable, whatever the statement described, since its
            // null indicator is written in any case.
            builder->setType(status.get(), i, unsigned(type) | 1);
            builder->setLength(status.get(), i, unsigned(length));
            // The scale is a power of ten: 1234 with scale -2 stands for 12.34. Only 64-bit
            // integers carry one.
            builder->setScale(status.get(), i, type == SQL_INT64 ? value.scale : 0);
            if (type == SQL_TEXT)
                builder->setCharSet(status.get(), i, 0); // our bytes are Windows-1252 already
            wireTypes[i] = type;
        } else {
            // No wire type came for this value, so the parameter keeps the type that the statement
            // described.
            builder->setType(status.get(), i, described | 1);
        }
        wire[i] = std::move(value);
    }
    // After a failure the builder is not asked for a layout; the check below raises before the
    // null layout could be used.
    Released<Firebird::IMessageMetadata> layout(status.failed() ? nullptr : builder->getMetadata(status.get()));
    status.check();
    const unsigned length = layout->getMessageLength(status.get());
    parameters_.assign(length / 8 + 1, 0);
    char* base = reinterpret_cast<char*>(parameters_.data());
    for (unsigned i = 0; i < count; ++i) {
        // Firebird reads -1 as NULL and 0 as a value present. The data bytes of a NULL stay at the
        // zeros assigned above.
        const short null = wire[i].isNull() ? -1 : 0;
        std::memcpy(base + layout->getNullOffset(status.get(), i), &null, sizeof null);
        if (!wire[i].isNull()) {
            XSQLVAR var{};
            var.sqltype = wireTypes[i];
            var.sqllen = short(layout->getLength(status.get(), i));
            // The encoder writes straight into the message, at the place the layout gives this
            // parameter.
            var.sqldata = base + layout->getOffset(status.get(), i);
            columnType(var.sqltype).encode(wire[i], var);
        }
    }
    status.check();
    return layout;
}

void Cursor::execute(const std::vector<Value>& params)
{
    // The earlier result must end first: a statement whose cursor is still open cannot be opened
    // again.
    closeResult();
    const Released<Firebird::IMessageMetadata> layout = bind(params);
    void* in = layout ? parameters_.data() : nullptr;
    ObjectStatus status;
    Firebird::ITransaction* transaction = transactionOf(transaction_);
    if (returnsRows()) {
        rows_.clear();
        // The remembered cell points into the rows just cleared; -1 matches no row, so cell()
        // starts afresh.
        lastRow_ = -1;
        result_.reset(statement_->openCursor(status.get(), transaction, layout.get(), in, output_.get(), 0));
        // Settled before the check at the end raises: after a failed open there is no result, and
        // fetch() must stop at atEnd_ without touching it.
        atEnd_ = status.failed();
    } else if (statementType_ == isc_info_sql_stmt_exec_procedure && !columns_.empty()) {
        // A procedure hands over its single output row with the execution itself. It is packed at
        // once and atEnd_ is set, so it is read without a fetch().
        statement_->execute(status.get(), transaction, layout.get(), in, output_.get(), message_.data());
        if (!status.failed())
            packRow();
        atEnd_ = true;
    } else {
        statement_->execute(status.get(), transaction, layout.get(), in, nullptr, nullptr);
        atEnd_ = true;
    }
    status.check();
}

qint64 Cursor::affectedRows()
{
    ObjectStatus status;
    const ISC_UINT64 rows = statement_->getAffectedRecords(status.get());
    status.check();
    return qint64(rows);
}

bool Cursor::fetch()
{
    if (atEnd_)
        return false;
    const int rc = result_->fetchNext(fetchStatus_.get(), message_.data());
    // A cursor that failed gives nothing more; asked again it only reports
    // a synchronisation error. (The wrapper answers without a call into the
    // library while nothing went wrong.)
    if (fetchStatus_.get()->getState() & Firebird::IStatus::STATE_ERRORS) {
        // Set before check() raises, so a later fetch() returns false rather than asking the
        // failed result again.
        atEnd_ = true;
        fetchStatus_.check();
    }
    if (rc != Firebird::IStatus::RESULT_OK) {
        atEnd_ = true;
        // The result is released as soon as it runs out; the packed rows remain readable.
        closeResult();
        return false;
    }
    packRow();
    return true;
}

void Cursor::closeResult()
{
    result_.reset();
}

// Must agree with what packRow() wrote, since cell() steps over columns by it. `data` points past
// the flag byte; a VARCHAR holding "abc" takes 2 + 3 = 5 bytes.
size_t Cursor::keptSize(size_t column, const char* data) const
{
    if (slots_[column].copy != Copy::Varying)
        return slots_[column].size;
    short length;
    std::memcpy(&length, data, sizeof length);
    return sizeof length + size_t(length);
}

void Cursor::packRow()
{
    // One pass into room for the largest row, in the store's shared blocks.
    const char* message = reinterpret_cast<const char*>(message_.data());
    // The extra piece takes what copyPieces() writes beyond the last column of a row of the
    // largest size.
    char* p = rows_.reserve(maxRowSize_ + kPiece);
    for (const Slot& slot : slots_) {
        short null;
        std::memcpy(&null, message + slot.nullOffset, sizeof null);
        // A NULL keeps its flag byte alone, so later columns have no fixed place in a row and
        // cell() has to walk to them.
        if (null) {
            *p++ = 0;
            continue;
        }
        *p++ = 1;
        const char* data = message + slot.offset;
        switch (slot.copy) {
        case Copy::Four:
            std::memcpy(p, data, 4);
            p += 4;
            break;
        case Copy::Eight:
            std::memcpy(p, data, 8);
            p += 8;
            break;
        case Copy::Bytes: p = copyPieces(p, data, slot.size); break;
        case Copy::Varying: {
            unsigned short length;
            std::memcpy(&length, data, sizeof length);
            // Only the characters in use are kept: "abc" in a VARCHAR with sqllen 10 takes 6 bytes
            // with its flag, not 13.
            p = copyPieces(p, data, sizeof length + length);
            break;
        }
        }
    }
    rows_.finish(p);
}

// Walks the packed row from its first column, or from the last cell found when that lies in the
// same row and not to the right. After column 3, column 5 steps over two cells, while column 2
// starts again from 0. The row must be fetched and the column exist. Although const, it updates
// the remembered cell, so two threads may not read one cursor at once.
const char* Cursor::cell(int row, int column) const
{
    size_t i = 0;
    const char* p = rows_.row(row);
    if (row == lastRow_ && column >= lastColumn_) {
        i = size_t(lastColumn_);
        p = lastCell_;
    }
    for (; i < size_t(column); ++i) {
        const bool null = *p++ == 0;
        if (!null)
            p += keptSize(i, p);
    }
    lastRow_ = row;
    lastColumn_ = column;
    // Points at the flag byte, not the data, so that a later walk can resume with the NULL test.
    lastCell_ = p;
    return *p == 0 ? nullptr : p + 1;
}

Value Cursor::value(int row, int column) const
{
    const char* data = cell(row, column);
    const Column& c = columns_[size_t(column)];
    return data ? c.type->decode(data, c.described) : Value::null();
}

namespace {

// A text column's characters as the row holds them, Windows-1252 bytes.
struct Characters {
    const char* bytes;
    qsizetype length;
};

// Points into the row without copying. A CHAR gives its full described length, padding blanks
// included; types that are not text give nothing.
std::optional<Characters> charactersOf(const char* data, const Column& column)
{
    switch (column.type->sqlType) {
    case SQL_VARYING: {
        short length;
        std::memcpy(&length, data, sizeof length);
        return Characters{data + sizeof length, length};
    }
    case SQL_TEXT: return Characters{data, column.described.sqllen};
    default: return std::nullopt;
    }
}

} // namespace

QString Cursor::text(int row, int column) const
{
    const char* data = cell(row, column);
    if (!data)
        return QString();
    const Column& c = columns_[size_t(column)];
    // Text straight from the row's bytes, without a Value in between.
    if (const std::optional<Characters> characters = charactersOf(data, c))
        return Win1252::decode(characters->bytes, characters->length);
    // The row holds only the blob's id; readBlob() fetches the content.
    if (c.type->sqlType == SQL_BLOB)
        return QString();
    return valueToString(c.type->decode(data, c.described));
}

void Cursor::appendText(int row, int column, QString& text) const
{
    const char* data = cell(row, column);
    if (!data)
        return;
    const Column& c = columns_[size_t(column)];
    if (const std::optional<Characters> characters = charactersOf(data, c)) {
        const qsizetype start = text.size();
        // Each Windows-1252 byte decodes to one UTF-16 unit, so the byte count is exactly the room
        // needed.
        text.resize(start + characters->length);
        Win1252::decodeInto(characters->bytes, characters->length, text.data() + start);
    } else if (c.type->sqlType != SQL_BLOB) {
        text += valueToString(c.type->decode(data, c.described));
    }
}

QByteArray Cursor::readBlob(ISC_QUAD id)
{
    BlobMemo& memo = transaction_.blobs();
    if (std::optional<QByteArray> known = memo.content(id))
        return *known;
    BlobHandle blob;
    blob.open(database_, transaction_, id);
    QByteArray content = blob.readAll();
    blob.close();
    // Remembered for the transaction once read to the end. It spares a second read, and lets
    // bind() recognise the same content when it is written back and send the stored id.
    memo.remember(id, content);
    return content;
}

ISC_QUAD Cursor::writeBlob(const QByteArray& content)
{
    BlobHandle blob;
    const ISC_QUAD id = blob.create(database_, transaction_);
    blob.write(content);
    // Closing completes the blob, so the id is returned only afterwards, for bind() to put in the
    // message.
    blob.close();
    return id;
}

} // namespace fbdb
