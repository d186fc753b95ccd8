#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class Connection;
class Query;

namespace fbdb {
class TransactionHandle;
}

// A server transaction, by default with the server's defaults (snapshot,
// wait, read-write). Ending it closes every query that runs under it.
class Transaction : public QObject {
    Q_OBJECT

public:
    explicit Transaction(Connection* connection, QObject* parent = nullptr);
    ~Transaction() override;

    Connection* connection() const;

    // Transaction parameters (a tpb, isc_tpb_version3 first) for every later
    // start; empty for the server's defaults.
    void setParameters(const QByteArray& tpb);
    QByteArray parameters() const;
    // Read-only, read committed, record versions: it sees each commit as it
    // happens and holds back no garbage collection, however long it stays open.
    static QByteArray readOnlyReadCommitted();
    // Read-only, a snapshot, no wait: what it read stays, blobs included,
    // until it ends.
    static QByteArray readOnlySnapshot();
    // The server's defaults (snapshot, read-write), but a row that another
    // transaction is writing is waited for `seconds` at most.
    static QByteArray snapshotWaitingAtMost(int seconds);
    // The lock timeout of the parameters, in seconds (0: none).
    int lockTimeout() const;
    // A write refused for a row another transaction wrote: whether it waited
    // out the lock timeout, so the row was still held, not changed.
    bool heldPastLockTimeout(const class EDatabaseError& error, qint64 waitedMs) const;
    // What a write that waited out the lock timeout says instead of the
    // server's text (empty: the server's text).
    void setHeldRowMessage(const QString& message) { heldRowMessage_ = message; }
    QString heldRowMessage() const { return heldRowMessage_; }

    bool active() const;
    // false: rolls back if active; true: starts if inactive.
    void setActive(bool active);
    // Raises when already active.
    void start();
    void commit();
    void rollback();
    // Rolls back if active, then starts; an active read-only read-committed
    // transaction only closes its queries, since a new one would read the same.
    void restart();

    // For the data layer's own classes.
    fbdb::TransactionHandle& handle();
    void registerQuery(Query* query);
    void unregisterQuery(Query* query);
    void connectionClosing();
    // The attachment was lost: its queries are marked to open again.
    void connectionLost();
    // On the new attachment: starts again when one of its queries waits to
    // open again, and opens those.
    void reopenAfterLoss();

private:
    void closeQueries();
    void requireActive() const;

    QPointer<Connection> connection_;
    std::unique_ptr<fbdb::TransactionHandle> handle_;
    QList<Query*> queries_;
    QByteArray parameters_;
    QString heldRowMessage_;
};
