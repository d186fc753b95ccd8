#pragma once

#include "registry/db/database_error.h"
#include "registry/db/database_file_identity.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>
#include <optional>

class Query;
class Transaction;

namespace fbdb {
class DatabaseHandle;
class ResponseWatch;
} // namespace fbdb

// One attachment to a Firebird database (dialect 3, connection character set
// NONE so Windows-1252 bytes pass untouched).
//
// An attachment that the server drops (a restart, a stop, a network fault) is
// made again by itself: the dead handles are dropped, the same parameters
// attach again, and the queries that were open are opened again on their
// rows. A call that cannot have changed anything is then run once more; one
// that may have changed something is never repeated.
class Connection : public QObject {
    Q_OBJECT
    Q_PROPERTY(int responseTimeout READ responseTimeout WRITE setResponseTimeout)

public:
    // What a client call did when the attachment turned out to be lost.
    enum class AfterLoss {
        Repeat, // read only or nothing begun yet: made again and run once more
        Undone, // its transaction died with the attachment: nothing was kept
        Unknown, // a commit whose answer never came: it may have been kept
        Finished, // ending a transaction: the loss ended it already
    };

    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    void setDatabaseName(const QString& name);
    QString databaseName() const;
    // "user_name=X" and "password=Y", optionally "role_name=R"; the only
    // attachment parameters.
    QStringList& params();
    const QStringList& params() const;

    void open();
    // Commits every transaction still active, closes every query, detaches.
    // A lost attachment closes without a word: there is nothing left to end.
    void close();
    // Attached, or waiting to attach again after a loss.
    bool connected() const;
    // After a commit on a local file: raises EDatabaseFileReplaced when the
    // path no longer names the file that was attached.
    void checkDatabaseFile() const;

    // How long one call may go without an answer from the server before the
    // attachment is given up as lost (0: forever). Local files are never cut.
    void setResponseTimeout(int milliseconds);
    int responseTimeout() const;

    // Attaches again when a loss left the connection without an attachment;
    // raises EDatabaseError in Portuguese when the server cannot be reached.
    void restoreIfLost();
    // Counts the attachments this connection has made. It changes whenever
    // the attachment is made again (after a loss, or a close and an open),
    // which may reach another file by the same name, so what was learnt
    // through an earlier attachment can be told apart.
    quint64 attachmentNumber() const { return attachments_; }
    // Whether a database name names a server ("host:path", "host/port:path",
    // a URL) rather than a file for the embedded engine.
    static bool namesServer(const QString& databaseName);

    // Runs one client call of this connection under the response watch, and
    // deals with a lost attachment as `afterLoss` says.
    template <class Call>
    auto call(AfterLoss afterLoss, Call&& clientCall) -> decltype(clientCall());

    // For the data layer's own classes.
    fbdb::DatabaseHandle& handle();
    void registerTransaction(Transaction* transaction);
    void unregisterTransaction(Transaction* transaction);

private:
    // Arms the response watch for the length of one call.
    struct Watched {
        explicit Watched(Connection& connection);
        ~Watched();
        Connection& connection;
    };

    std::exception_ptr endTransactions() noexcept;
    // Forgets every handle of the lost attachment; the open queries are
    // marked to be opened again.
    void dropLostAttachment() noexcept;
    void reattach();
    // Called with the loss caught; returns only for a repeatable call that
    // may now run again.
    void handleLoss(const EDatabaseError& error, AfterLoss afterLoss);

    QString databaseName_;
    QStringList params_;
    std::unique_ptr<fbdb::DatabaseHandle> handle_;
    std::unique_ptr<fbdb::ResponseWatch> watch_;
    QList<Transaction*> transactions_;
    int responseTimeout_ = 0;
    bool lost_ = false;
    bool closing_ = false;
    bool restoring_ = false;
    quint64 attachments_ = 0;
    std::optional<DatabaseFileIdentity> fileIdentity_;
};

template <class Call>
auto Connection::call(AfterLoss afterLoss, Call&& clientCall) -> decltype(clientCall())
{
    for (int attempt = 0;; ++attempt) {
        const Watched watched(*this);
        try {
            return clientCall();
        } catch (const EDatabaseError& error) {
            if (!error.connectionLost() || closing_ || restoring_)
                throw;
            if (attempt > 0)
                afterLoss = AfterLoss::Undone;
            handleLoss(error, afterLoss);
            if (afterLoss == AfterLoss::Finished)
                return decltype(clientCall())();
        }
    }
}
