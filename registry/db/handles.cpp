#include "registry/db/handles.h"

#include "registry/db/database_error.h"
#include "registry/db/object_status.h"
#include "registry/db/parameter_block.h"
#include "registry/db/row_store.h"
#include "registry/db/status.h"

#include <algorithm>
#include <atomic>
#include <vector>
#include <utility>

namespace fbdb {

namespace {

std::atomic<int> attachedHandles{0};

} // namespace

DatabaseHandle::~DatabaseHandle()
{
    statements_.clear();
    if (handle_) {
        Status status;
        isc_detach_database(status.get(), &handle_);
    }
    publish();
    counted(false);
}

// With no attachment left, no result will be read again soon: the row
// blocks kept for one go back to the system.
void DatabaseHandle::counted(bool attached)
{
    if (attached == counted_)
        return;
    counted_ = attached;
    if (attached)
        ++attachedHandles;
    else if (--attachedHandles == 0)
        RowStore::releaseSpareBlocks();
}

void DatabaseHandle::adopt(isc_db_handle handle)
{
    handle_ = handle;
    publish();
    counted(handle_ != 0);
}

void DatabaseHandle::takeOver(DatabaseHandle& other)
{
    handle_ = std::exchange(other.handle_, 0);
    publish();
    other.publish();
    attachment_ = std::exchange(other.attachment_, nullptr);
    readOnly_ = std::exchange(other.readOnly_, false);
    // The process's count of attachments stays as it is.
    counted_ = std::exchange(other.counted_, false);
}

void DatabaseHandle::attach(const QByteArray& path, const QByteArray& dpb)
{
    // Attached through the object interface, then given an ISC handle that
    // owns it: what isc_attach_database does, with the interface kept too.
    ObjectStatus status;
    Firebird::IAttachment* attachment = dispatcher()->attachDatabase(
        status.get(), path.constData(), unsigned(dpb.size()), reinterpret_cast<const unsigned char*>(dpb.constData()));
    if (status.failed()) {
        // Nothing was attached that could be lost: the network failed to reach the server.
        EDatabaseError error = errorOf(status.get()->getErrors());
        if (error.fault() == DatabaseFault::ConnectionLost)
            error.setFault(DatabaseFault::Unreachable);
        throw error;
    }
    Status handleStatus;
    fb_get_database_handle(handleStatus.get(), &handle_, attachment);
    if (handleStatus.failed()) {
        handle_ = 0;
        attachment->detach(status.get());
        handleStatus.check();
    }
    attachment_ = attachment;
    publish();
    counted(true);
    readOnly_.reset();
}

void DatabaseHandle::detach()
{
    statements_.clear();
    Status status;
    isc_detach_database(status.get(), &handle_);
    // A failed detach leaves nothing we could retry on.
    handle_ = 0;
    publish();
    attachment_ = nullptr;
    counted(false);
    status.check();
}

void DatabaseHandle::drop()
{
    statements_.clear();
    Status status;
    isc_drop_database(status.get(), &handle_);
    if (status.failed()) {
        // One that can write nothing (a full disk) detaches no better: its
        // connection is closed, or the server would keep it, and the file.
        Status ignored;
        if (isc_detach_database(ignored.get(), &handle_) != 0) {
            Status aborted;
            fb_cancel_operation(aborted.get(), &handle_, fb_cancel_abort);
        }
    }
    handle_ = 0;
    publish();
    attachment_ = nullptr;
    counted(false);
    status.check();
}

void DatabaseHandle::cancelOperation(unsigned short option) noexcept
{
    isc_db_handle handle = published_.load();
    if (!handle)
        return;
    ISC_STATUS_ARRAY status{};
    fb_cancel_operation(status, &handle, option);
}

TransactionHandle::~TransactionHandle()
{
    if (handle_) {
        Status status;
        isc_rollback_transaction(status.get(), &handle_);
    }
}

bool DatabaseHandle::readOnly()
{
    if (!readOnly_ && handle_)
        readOnly_ = askReadOnly();
    return readOnly_.value_or(false);
}

bool DatabaseHandle::askReadOnly()
{
    const char items[] = {isc_info_db_read_only, isc_info_end};
    char answer[16] = {};
    Status status;
    isc_database_info(status.get(), &handle_, sizeof items, items, sizeof answer, answer);
    if (status.failed() || answer[0] != isc_info_db_read_only)
        return false;
    const short length = short(isc_vax_integer(answer + 1, 2));
    return isc_vax_integer(answer + 3, length) != 0;
}

void TransactionHandle::start(DatabaseHandle& database, const QByteArray& tpb)
{
    blobs_.clear();
    // Nothing changes in a read-only database, so reading committed data is
    // the same view a snapshot would give.
    static const char readOnlyTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                       isc_tpb_wait};
    const char* parameters = tpb.isEmpty() ? nullptr : tpb.constData();
    short length = short(tpb.size());
    // A writer's parameters meet the same refusal on such a database: its
    // writes are refused, its start is not. A reader's start asks nothing.
    if ((!parameters || findTransactionTag(tpb, char(isc_tpb_write)) >= 0) && database.readOnly()) {
        parameters = readOnlyTpb;
        length = short(sizeof readOnlyTpb);
    }
    Status status;
    if (Firebird::IAttachment* attachment = database.attachment()) {
        ObjectStatus objectStatus;
        Firebird::ITransaction* transaction = attachment->startTransaction(
            objectStatus.get(), unsigned(length), reinterpret_cast<const unsigned char*>(parameters));
        objectStatus.check();
        fb_get_transaction_handle(status.get(), &handle_, transaction);
        if (status.failed()) {
            handle_ = 0;
            transaction->rollback(objectStatus.get());
        } else {
            transaction_ = transaction;
        }
    } else {
        isc_start_transaction(status.get(), &handle_, 1, database.get(), length, parameters);
        if (status.failed())
            handle_ = 0;
    }
    status.check();
}

void TransactionHandle::commit()
{
    Status status;
    isc_commit_transaction(status.get(), &handle_);
    status.check();
    handle_ = 0;
    transaction_ = nullptr;
    blobs_.clear();
}

void TransactionHandle::rollback()
{
    Status status;
    isc_rollback_transaction(status.get(), &handle_);
    status.check();
    handle_ = 0;
    transaction_ = nullptr;
    blobs_.clear();
}

StatementHandle::~StatementHandle()
{
    if (handle_) {
        Status status;
        isc_dsql_free_statement(status.get(), &handle_, DSQL_drop);
    }
}

void StatementHandle::allocate(DatabaseHandle& database)
{
    Status status;
    isc_dsql_allocate_statement(status.get(), database.get(), &handle_);
    status.check();
}

void StatementHandle::closeCursor()
{
    Status status;
    isc_dsql_free_statement(status.get(), &handle_, DSQL_close);
    // Ending the transaction may have closed it already.
}

BlobHandle::~BlobHandle()
{
    if (!handle_)
        return;
    Status status;
    if (created_)
        isc_cancel_blob(status.get(), &handle_);
    else
        isc_close_blob(status.get(), &handle_);
}

void BlobHandle::open(DatabaseHandle& database, TransactionHandle& transaction, ISC_QUAD id)
{
    Status status;
    isc_open_blob2(status.get(), database.get(), transaction.get(), &handle_, &id, 0, nullptr);
    if (status.failed())
        handle_ = 0;
    status.check();
}

ISC_QUAD BlobHandle::create(DatabaseHandle& database, TransactionHandle& transaction)
{
    Status status;
    ISC_QUAD id{};
    isc_create_blob2(status.get(), database.get(), transaction.get(), &handle_, &id, 0, nullptr);
    if (status.failed())
        handle_ = 0;
    status.check();
    created_ = true;
    return id;
}

QByteArray BlobHandle::readAll()
{
    QByteArray content;
    // As much as one call can ask for: over a slow link each call is a round trip.
    static constexpr unsigned short kChunk = 65535;
    std::vector<char> chunk(kChunk);
    for (;;) {
        Status status;
        unsigned short length = 0;
        const ISC_STATUS rc = isc_get_segment(status.get(), &handle_, &length, kChunk, chunk.data());
        if (rc == isc_segstr_eof)
            break;
        // isc_segment only says the segment went on past our chunk.
        if (rc != 0 && rc != isc_segment)
            status.check();
        content.append(chunk.data(), length);
    }
    return content;
}

void BlobHandle::write(const QByteArray& bytes)
{
    constexpr qsizetype segment = 32767;
    for (qsizetype offset = 0; offset < bytes.size(); offset += segment) {
        const qsizetype length = std::min(segment, bytes.size() - offset);
        Status status;
        isc_put_segment(status.get(), &handle_, (unsigned short)length, bytes.constData() + offset);
        status.check();
    }
}

void BlobHandle::close()
{
    Status status;
    isc_close_blob(status.get(), &handle_);
    status.check();
    handle_ = 0;
    created_ = false;
}

} // namespace fbdb
