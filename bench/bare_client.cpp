/*
 * Runs SELECTs and UPDATEs against Firebird through both of its client interfaces, the isc_
 * functions and the object API, without converting a value. A BareSelect prepares and executes one
 * statement, and each fetch then overwrites the same row buffers. BareSession owns an attachment
 * and a browse cursor, and hands a fetched row's buffers straight to an UPDATE; ObjectSession only
 * walks and counts. Cursors are dropped before their transaction ends, and the read transaction
 * ends before the detach.
 */
#include "bench/bare_client.h"

#include <QFile>
#include <firebird/Interface.h>
#include <cstring>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

constexpr unsigned short kDialect = 3;

// Returns a zeroed descriptor with room for n columns, which the caller releases with std::free.
// sqln tells the library how many entries it may fill; sqld later says how many the statement has.
XSQLDA* newSqlda(int n)
{
    auto* sqlda = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
    sqlda->version = SQLDA_VERSION1;
    sqlda->sqln = short(n);
    return sqlda;
}

// Bytes that one value takes in the row buffer. The low bit of sqltype only marks a nullable
// column, so it is masked off first. A VARCHAR sits behind a two-byte length: with sqllen 8 it
// needs 10 bytes.
int bufferSize(const XSQLVAR& var)
{
    switch (var.sqltype & ~1) {
    case SQL_VARYING: return var.sqllen + 2;
    default: return var.sqllen;
    }
}

} // namespace

// An error is a vector that starts with 1 followed by a nonzero code; anything else returns
// quietly. fb_interpret moves p along the vector at each call, so the text reads "attach: first
// line: next line".
void check(const ISC_STATUS* status, const char* what)
{
    if (status[0] != 1 || status[1] == 0)
        return;
    std::string message = what;
    char line[512];
    const ISC_STATUS* p = status;
    while (fb_interpret(line, sizeof line, &p))
        message += std::string(": ") + line;
    throw std::runtime_error(message);
}

BareSelect::BareSelect(isc_db_handle* db, isc_tr_handle* tr, const char* sql, XSQLDA* in)
{
    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, db, &stmt_);
    check(status, "allocate");
    out_ = newSqlda(32);
    isc_dsql_prepare(status, tr, &stmt_, 0, sql, kDialect, out_);
    check(status, "prepare");
    // 32 entries are a first guess. For a statement of 40 columns sqld comes back as 40, and the
    // description is asked for again with a descriptor that holds them.
    if (out_->sqld > out_->sqln) {
        const int n = out_->sqld;
        std::free(out_);
        out_ = newSqlda(n);
        isc_dsql_describe(status, &stmt_, kDialect, out_);
        check(status, "describe");
    }
    size_t total = 0;
    std::vector<size_t> offsets;
    for (int i = 0; i < out_->sqld; ++i) {
        offsets.push_back(total);
        // Each column starts on an 8-byte boundary, so that numbers in it are aligned: 10 bytes
        // become (10 + 7) / 8 * 8 = 16.
        total += (size_t(bufferSize(out_->sqlvar[i])) + 7) / 8 * 8;
    }
    buffer_.assign(total / 8 + 1, 0);
    nulls_.assign(size_t(out_->sqld), 0);
    for (int i = 0; i < out_->sqld; ++i) {
        // The descriptor keeps raw pointers into buffer_ and nulls_, so neither vector may be
        // resized after this.
        out_->sqlvar[i].sqldata = reinterpret_cast<char*>(buffer_.data()) + offsets[size_t(i)];
        out_->sqlvar[i].sqlind = &nulls_[size_t(i)];
    }
    isc_dsql_execute(status, tr, &stmt_, kDialect, in);
    check(status, "execute");
}

BareSelect::~BareSelect()
{
    ISC_STATUS_ARRAY status;
    isc_dsql_free_statement(status, &stmt_, DSQL_drop);
    std::free(out_);
}

bool BareSelect::fetch()
{
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = isc_dsql_fetch(status, &stmt_, kDialect, out_);
    // 100 marks the end of the cursor and is no error, so it is handled before check.
    if (rc == 100)
        return false;
    check(status, "fetch");
    return true;
}

// Needs a fetched row and a VARCHAR column. NULL matches nothing, not even an empty text. The
// lengths are compared first, so memcmp stays within `text`.
bool BareSelect::varyingEquals(int column, const QByteArray& text) const
{
    const XSQLVAR& var = out_->sqlvar[column];
    if ((var.sqltype & 1) && *var.sqlind == -1)
        return false;
    short length;
    std::memcpy(&length, var.sqldata, 2);
    return length == text.size() && std::memcmp(var.sqldata + 2, text.constData(), size_t(length)) == 0;
}

BareSession::BareSession(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    const char user[] = "SYSDBA";
    char dpb[64];
    int n = 0;
    // The parameter block is a version byte, then tag, length and value: 1 + 1 + 1 + 6 = 9 bytes,
    // without the terminating zero of `user`.
    dpb[n++] = isc_dpb_version1;
    dpb[n++] = isc_dpb_user_name;
    dpb[n++] = char(sizeof user - 1);
    std::memcpy(dpb + n, user, sizeof user - 1);
    n += int(sizeof user - 1);
    ISC_STATUS_ARRAY status;
    isc_attach_database(status, short(file.size()), file.constData(), &db_, short(n), dpb);
    check(status, "attach");
}

BareSession::~BareSession()
{
    ISC_STATUS_ARRAY status;
    // The cursor goes first because it reads in read_, and read_ must end before the detach, which
    // fails while a transaction is active. Status is left unchecked, since check would throw from
    // a destructor.
    browse_.reset();
    if (read_)
        isc_rollback_transaction(status, &read_);
    isc_detach_database(status, &db_);
}

void BareSession::start(isc_tr_handle* tr)
{
    ISC_STATUS_ARRAY status;
    isc_start_transaction(status, tr, 1, &db_, 0, nullptr);
    check(status, "start");
}

void BareSession::commit(isc_tr_handle* tr)
{
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, tr);
    check(status, "commit");
}

void BareSession::rollback(isc_tr_handle* tr)
{
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, tr);
    check(status, "rollback");
}

int BareSession::walkAll()
{
    isc_tr_handle tr = 0;
    start(&tr);
    int rows = 0;
    {
        // The inner scope drops the statement before its transaction is rolled back.
        BareSelect select(&db_, &tr, "SELECT * FROM VEICULOS");
        while (select.fetch())
            ++rows;
    }
    rollback(&tr);
    return rows;
}

// Ends the old cursor and its transaction before starting new ones, since a snapshot would not
// show rows committed after it began.
void BareSession::openBrowse()
{
    browse_.reset();
    if (read_)
        rollback(&read_);
    start(&read_);
    browse_ = std::make_unique<BareSelect>(&db_, &read_, "SELECT * FROM VEICULOS");
    browse_->fetch();
}

// openBrowse must have run before. The UPDATE's parameters point into the browse cursor's buffers,
// so the cursor is replaced only after the commit.
bool BareSession::save(const QByteArray& plate, const char* updateSql)
{
    // The browse cursor stands on its first row, as after a refresh.
    bool found = browse_->varyingEquals(0, plate);
    while (!found && browse_->fetch())
        found = browse_->varyingEquals(0, plate);
    if (!found)
        return false;
    isc_tr_handle write = 0;
    start(&write);
    update(&write, browse_->out(), updateSql);
    commit(&write);
    openBrowse();
    return true;
}

bool BareSession::saveByKey(const QByteArray& plate, const char* updateSql)
{
    XSQLDA* in = newSqlda(1);
    in->sqld = 1;
    short notNull = 0;
    XSQLVAR& key = in->sqlvar[0];
    // The + 1 declares the parameter nullable, which makes the library read sqlind; notNull is 0,
    // so the key counts as a value.
    key.sqltype = SQL_TEXT + 1;
    key.sqllen = short(plate.size());
    key.sqldata = const_cast<char*>(plate.constData());
    key.sqlind = &notNull;
    isc_tr_handle write = 0;
    start(&write);
    bool found = false;
    {
        BareSelect row(&db_, &write, "SELECT * FROM VEICULOS WHERE PLACA = ?", in);
        found = row.fetch();
        if (found)
            update(&write, row.out(), updateSql);
    }
    std::free(in);
    if (!found) {
        rollback(&write);
        return false;
    }
    commit(&write);
    openBrowse();
    return true;
}

// Copies no values: each parameter points at the buffer of the fetched row, which must stay alive
// and on that row until the execute returns.
void BareSession::update(isc_tr_handle* write, XSQLDA* out, const char* updateSql)
{
    ISC_STATUS_ARRAY status;
    isc_stmt_handle stmt = 0;
    isc_dsql_allocate_statement(status, &db_, &stmt);
    check(status, "allocate");
    isc_dsql_prepare(status, write, &stmt, 0, updateSql, kDialect, nullptr);
    check(status, "prepare update");
    XSQLDA* in = newSqlda(20);
    isc_dsql_describe_bind(status, &stmt, kDialect, in);
    check(status, "describe bind");
    // Parameters 0..18 are the row's columns in table order, 19 the plate.
    std::vector<short> notNull(size_t(in->sqld), 0);
    for (int i = 0; i < in->sqld; ++i) {
        // Parameters 0 to 18 take the column of the same index, and 19 goes back to column 0, the
        // plate that the WHERE compares.
        const XSQLVAR& from = out->sqlvar[i < 19 ? i : 0];
        XSQLVAR& to = in->sqlvar[i];
        to.sqltype = short(from.sqltype | 1);
        to.sqllen = from.sqllen;
        to.sqlscale = from.sqlscale;
        to.sqlsubtype = from.sqlsubtype;
        to.sqldata = from.sqldata;
        // The types above are all made nullable, so each parameter needs an indicator; a column
        // without one of its own gets a zero, meaning not null.
        to.sqlind = (from.sqltype & 1) ? from.sqlind : &notNull[size_t(i)];
    }
    isc_dsql_execute(status, write, &stmt, kDialect, in);
    check(status, "execute update");
    isc_dsql_free_statement(status, &stmt, DSQL_drop);
    std::free(in);
}

struct ObjectSession::Interfaces {
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    Firebird::IStatus* status = master->getStatus();
    Firebird::ThrowStatusWrapper wrapper{status};
    Firebird::IProvider* provider = master->getDispatcher();
    Firebird::IAttachment* attachment = nullptr;

    ~Interfaces()
    {
        // A successful detach also releases the interface; only a failed one leaves that to
        // release(). The status goes last because the detach reports through it.
        if (attachment) {
            try {
                attachment->detach(&wrapper);
            } catch (const Firebird::FbException&) {
                attachment->release();
            }
        }
        provider->release();
        status->dispose();
    }
};

namespace {

// Runs a call of the object API and turns its FbException into the runtime_error of check. The
// second throw covers a status that check does not take for an error.
template <typename Call>
auto throwing(Firebird::ThrowStatusWrapper& status, const char* what, Call call)
{
    try {
        return call(&status);
    } catch (const Firebird::FbException& error) {
        check(error.getStatus()->getErrors(), what);
        throw std::runtime_error(what);
    }
}

} // namespace

ObjectSession::ObjectSession(const QString& path)
    : d_(std::make_unique<Interfaces>())
{
    const QByteArray file = QFile::encodeName(path);
    Firebird::IXpbBuilder* dpb = d_->master->getUtilInterface()->getXpbBuilder(&d_->wrapper, Firebird::IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&d_->wrapper, isc_dpb_user_name, "SYSDBA");
    // If this throws, ~Interfaces still runs and skips the detach, because attachment is still
    // null.
    d_->attachment = throwing(d_->wrapper, "attach", [&](auto* st) {
        return d_->provider->attachDatabase(st, file.constData(), dpb->getBufferLength(st), dpb->getBuffer(st));
    });
    dpb->dispose();
}

// Defined here because unique_ptr needs the complete Interfaces to delete it.
ObjectSession::~ObjectSession() = default;

int ObjectSession::walkAll(const char* sql)
{
    return throwing(d_->wrapper, "object walk", [&](Firebird::ThrowStatusWrapper* st) {
        Firebird::ITransaction* tr = d_->attachment->startTransaction(st, 0, nullptr);
        Firebird::IStatement* statement = d_->attachment->prepare(st, tr, 0, sql, kDialect, Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        Firebird::IMessageMetadata* meta = statement->getOutputMetadata(st);
        // Whole 8-byte elements keep the message aligned: 100 bytes give 100 / 8 + 1 = 13
        // elements, or 104 bytes.
        std::vector<long long> message(meta->getMessageLength(st) / 8 + 1);
        Firebird::IResultSet* rows = statement->openCursor(st, tr, nullptr, nullptr, meta, 0);
        int count = 0;
        while (rows->fetchNext(st, message.data()) == Firebird::IStatus::RESULT_OK)
            ++count;
        // close, free and rollback release their own interfaces when they succeed; the metadata
        // has no such call and is released by hand.
        rows->close(st);
        meta->release();
        statement->free(st);
        tr->rollback(st);
        return count;
    });
}

} // namespace bench
