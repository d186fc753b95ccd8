#pragma once

#include "registry/db/blob_memo.h"
#include "registry/db/statement_cache.h"

#include <ibase.h>

#include <QByteArray>
#include <atomic>
#include <optional>

namespace Firebird {
class IAttachment;
class ITransaction;
} // namespace Firebird

// Owners of the client library's handles: each one releases its handle when
// it goes, so an error on the way leaks nothing.
namespace fbdb {

class DatabaseHandle {
public:
    DatabaseHandle() = default;
    ~DatabaseHandle();
    DatabaseHandle(const DatabaseHandle&) = delete;
    DatabaseHandle& operator=(const DatabaseHandle&) = delete;

    // path in the file system's encoding; dpb as built by the caller.
    void attach(const QByteArray& path, const QByteArray& dpb);
    // Takes over a handle that CREATE DATABASE returned.
    void adopt(isc_db_handle handle);
    // Takes over what `other` attached (this one holds nothing); `other` is
    // left empty.
    void takeOver(DatabaseHandle& other);
    // Raises when the server refuses; the handle is gone either way.
    void detach();
    void drop();
    bool attached() const { return handle_ != 0; }
    isc_db_handle* get() { return &handle_; }
    // Any thread: cuts what runs on the attachment now (fb_cancel_operation
    // with `option`). It reads the handle as last attached or detached here,
    // never the one that the owner's thread may be changing; one that has
    // gone meanwhile is not found, since handles are never reused.
    void cancelOperation(unsigned short option) noexcept;
    // The same attachment through the object interface, which fetches rows
    // without the XSQLDA's per-row cost; null for a handle taken over.
    Firebird::IAttachment* attachment() const { return attachment_; }
    // Whether the attached database is marked read-only (e.g. with gfix).
    // Asked of the server the first time it matters, not at attachment: a
    // round trip that most openings never need.
    bool readOnly();
    // The statements kept prepared on this attachment; emptied when it goes.
    StatementCache& statements() { return statements_; }

private:
    bool askReadOnly();
    // Counts this handle among the process's attachments, or no longer.
    void counted(bool attached);

    // handle_ as another thread may read it.
    void publish() noexcept { published_.store(handle_); }

    isc_db_handle handle_ = 0;
    std::atomic<isc_db_handle> published_{0};
    bool counted_ = false;
    Firebird::IAttachment* attachment_ = nullptr; // owned through handle_
    std::optional<bool> readOnly_;
    StatementCache statements_;
};

class TransactionHandle {
public:
    TransactionHandle() = default;
    ~TransactionHandle();
    TransactionHandle(const TransactionHandle&) = delete;
    TransactionHandle& operator=(const TransactionHandle&) = delete;

    // An empty tpb: the server defaults (snapshot, wait, read-write). On a
    // read-only database the engine gives a snapshot started after another
    // transaction has read an empty view, so there an empty tpb reads
    // committed data, read-only.
    void start(DatabaseHandle& database, const QByteArray& tpb = QByteArray());
    void commit();
    void rollback();
    bool active() const { return handle_ != 0; }
    isc_tr_handle* get() { return &handle_; }
    // The same transaction through the object interface; null when the
    // database handle had none.
    Firebird::ITransaction* transaction() const { return transaction_; }
    // The handle went with the attachment.
    void forget()
    {
        handle_ = 0;
        transaction_ = nullptr;
        blobs_.clear();
    }
    // The blobs read in this transaction; emptied when it ends.
    BlobMemo& blobs() { return blobs_; }

private:
    isc_tr_handle handle_ = 0;
    Firebird::ITransaction* transaction_ = nullptr; // owned through handle_
    BlobMemo blobs_;
};

class StatementHandle {
public:
    StatementHandle() = default;
    ~StatementHandle();
    StatementHandle(const StatementHandle&) = delete;
    StatementHandle& operator=(const StatementHandle&) = delete;

    void allocate(DatabaseHandle& database);
    isc_stmt_handle* get() { return &handle_; }
    // Closes the open cursor, keeping the prepared statement.
    void closeCursor();

private:
    isc_stmt_handle handle_ = 0;
};

class BlobHandle {
public:
    BlobHandle() = default;
    ~BlobHandle();
    BlobHandle(const BlobHandle&) = delete;
    BlobHandle& operator=(const BlobHandle&) = delete;

    void open(DatabaseHandle& database, TransactionHandle& transaction, ISC_QUAD id);
    ISC_QUAD create(DatabaseHandle& database, TransactionHandle& transaction);
    QByteArray readAll();
    void write(const QByteArray& bytes);
    // A created blob is kept only once it is closed.
    void close();

private:
    isc_blob_handle handle_ = 0;
    bool created_ = false;
};

} // namespace fbdb
