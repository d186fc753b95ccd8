#include "registry/db/transaction.h"

#include "registry/db/connection.h"
#include "registry/db/handles.h"
#include "registry/db/parameter_block.h"
#include "registry/db/query.h"
#include "registry/db/status.h"

#include <algorithm>

Transaction::Transaction(Connection* connection, QObject* parent)
    : QObject(parent),
      connection_(connection),
      handle_(std::make_unique<fbdb::TransactionHandle>())
{
    if (connection_)
        connection_->registerTransaction(this);
}

Transaction::~Transaction()
{
    closeQueries();
    if (connection_)
        connection_->unregisterTransaction(this);
    // The handle rolls back what is still open.
}

Connection* Transaction::connection() const
{
    return connection_;
}

void Transaction::setParameters(const QByteArray& tpb)
{
    parameters_ = tpb;
}

QByteArray Transaction::parameters() const
{
    return parameters_;
}

QByteArray Transaction::readOnlyReadCommitted()
{
    static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_nowait};
    return QByteArray(tpb, sizeof tpb);
}

QByteArray Transaction::readOnlySnapshot()
{
    static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_nowait};
    return QByteArray(tpb, sizeof tpb);
}

QByteArray Transaction::snapshotWaitingAtMost(int seconds)
{
    const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait, isc_tpb_lock_timeout,
                        1, char(std::clamp(seconds, 1, 127))};
    return QByteArray(tpb, sizeof tpb);
}

int Transaction::lockTimeout() const
{
    const QByteArray& tpb = parameters_;
    const qsizetype at = fbdb::findTransactionTag(tpb, char(isc_tpb_lock_timeout));
    if (at < 0 || at + 1 >= tpb.size())
        return 0;
    const int length = quint8(tpb[at + 1]);
    if (at + 2 + length > tpb.size())
        return 0;
    return int(isc_vax_integer(tpb.constData() + at + 2, short(length)));
}

bool Transaction::heldPastLockTimeout(const EDatabaseError& error, qint64 waitedMs) const
{
    if (error.fault() != DatabaseFault::UpdateConflict && error.fault() != DatabaseFault::UniqueViolation)
        return false;
    const int timeout = lockTimeout();
    // The engine ends a lock wait on a tick of whole seconds, so it may end
    // up to a second early; a change committed meanwhile ends it at once.
    return timeout > 0 && waitedMs >= std::max<qint64>(100, qint64(timeout - 1) * 1000 - 200);
}

bool Transaction::active() const
{
    return handle_->active();
}

void Transaction::setActive(bool active)
{
    // A lost attachment comes back first, with this transaction's queries
    // open again if they were: what is active is decided on it.
    if (connection_)
        connection_->restoreIfLost();
    if (active && !this->active())
        start();
    else if (!active && this->active())
        rollback();
}

void Transaction::start()
{
    if (connection_)
        connection_->restoreIfLost();
    if (active())
        fbdb::raiseError(QStringLiteral("%1: a transação já está ativa").arg(objectName()));
    if (!connection_)
        fbdb::raiseError(QStringLiteral("%1: transação sem conexão").arg(objectName()));
    connection_->call(Connection::AfterLoss::Repeat, [this] { handle_->start(connection_->handle(), parameters_); });
}

void Transaction::commit()
{
    requireActive();
    closeQueries();
    if (connection_)
        connection_->call(Connection::AfterLoss::Unknown, [this] { handle_->commit(); });
    else
        handle_->commit();
    if (connection_)
        connection_->checkDatabaseFile();
}

void Transaction::rollback()
{
    requireActive();
    closeQueries();
    // A lost attachment took the transaction with it: that is a roll back.
    if (connection_)
        connection_->call(Connection::AfterLoss::Finished, [this] { handle_->rollback(); });
    else
        handle_->rollback();
}

void Transaction::restart()
{
    if (connection_)
        connection_->restoreIfLost();
    // Reading committed data read-only, a new transaction would read what
    // this one reads: it is kept, without the round trips of an end and a start.
    if (active() && parameters_ == readOnlyReadCommitted()) {
        closeQueries();
        handle_->blobs().clear();
        return;
    }
    if (active())
        rollback();
    start();
}

fbdb::TransactionHandle& Transaction::handle()
{
    requireActive();
    return *handle_;
}

void Transaction::registerQuery(Query* query)
{
    if (!queries_.contains(query))
        queries_.append(query);
}

void Transaction::unregisterQuery(Query* query)
{
    queries_.removeAll(query);
}

void Transaction::connectionClosing()
{
    closeQueries();
    // The attachment took the server transaction with it.
    handle_->forget();
}

void Transaction::connectionLost()
{
    const QList<Query*> queries = queries_;
    for (Query* query : queries)
        query->connectionLost();
    handle_->forget();
}

void Transaction::reopenAfterLoss()
{
    const QList<Query*> queries = queries_;
    bool waiting = false;
    for (Query* query : queries)
        waiting = waiting || query->awaitsReopen();
    if (!waiting)
        return;
    if (!active())
        handle_->start(connection_->handle());
    for (Query* query : queries)
        if (query->awaitsReopen())
            query->reopenAfterLoss();
}

void Transaction::closeQueries()
{
    const QList<Query*> queries = queries_;
    for (Query* query : queries)
        query->close();
}

void Transaction::requireActive() const
{
    if (!active())
        fbdb::raiseError(QStringLiteral("%1: a transação não está ativa").arg(objectName()));
}
