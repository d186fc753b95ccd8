#pragma once

#include "registry/db/database_error.h"
#include "registry/db/call_worker.h"
#include "registry/db/database_file_identity.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>

class QTimer;
class Query;
class QEventLoop;
class Transaction;
class WaitObserver;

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

    // Where and how it logs in: what another connection, on another thread,
    // needs to attach as this one does.
    struct Login {
        QString databaseName;
        QStringList params;
        int responseTimeout = 0;
    };
    Login login() const;
    void setLogin(const Login& login);

    void open();
    // Commits every transaction still active, closes every query, detaches.
    // A lost attachment closes without a word: there is nothing left to end.
    void close();
    // Attached, or waiting to attach again after a loss.
    bool connected() const;
    // After a commit on a local file: raises EDatabaseFileReplaced when the
    // path no longer names the file that was attached.
    void checkDatabaseFile() const;
    // Asks now for the database's read-only flag, which the first writer's
    // start needs, so that start does not wait for it. Nothing is raised.
    void learnReadOnly() noexcept;

    // How long one call may go without an answer from the server before the
    // attachment is given up as lost (0: forever). Local files are never cut.
    // With a wait observer it bounds a whole user action instead: every call,
    // attach and reattach from the first call until the caller's event loop
    // is idle again. Attaching to a server is bounded by it too.
    void setResponseTimeout(int milliseconds);
    int responseTimeout() const;

    // Calls to a server then run on a thread of their own while the caller's
    // thread keeps its events flowing and the observer shows the wait (null:
    // every call blocks the caller, as it would without). Not owned.
    void setWaitObserver(WaitObserver* observer);
    // A call runs for the observer now; its events may not call again.
    bool waiting() const { return waiting_; }
    // Ends the running call at once: its attachment is cut (nothing it began
    // is kept) and it raises DatabaseFault::Cancelled.
    void cancelWait();

    // Lets another thread give up an attach to a server that waits for its
    // answer, open()'s or a reattach's: it then raises DatabaseFault::Cancelled
    // at once, and so does every later one.
    void setAttachStop(std::stop_token stop);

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

    // The default of every connection: 30 s, or FROTA_TEMPO_LIMITE seconds
    // when the administrator sets it.
    static int defaultResponseTimeout();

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

    // On the worker when an observer waits, else here.
    template <class Call>
    auto run(Call& clientCall) -> decltype(clientCall());
    void runWaited(const std::function<void()>& clientCall);
    // Spins the caller's events until `finished` or the deadline (or a
    // cancel, when it `endsOnCancel`); false unless finished. A call on the
    // worker is waited for to its end: a cancel cuts it, so it ends soon.
    bool waitShowing(const std::function<bool()>& finished, std::chrono::steady_clock::time_point deadline,
                     bool endsOnCancel = true);
    bool waitsOnWorker() const;
    void wakeWait();
    bool onWorker() const { return worker_ && worker_->onWorker(); }
    // The end of the bound that the current call keeps to.
    std::chrono::steady_clock::time_point deadline();
    void attachBounded();
    // With an observer: the first call since the event loop was last idle
    // starts a user action and its bound.
    void beginAction();
    void postActionEnd();
    [[noreturn]] void raiseCancelled(AfterLoss afterLoss, const EDatabaseError* cause);
    [[noreturn]] void raiseBusy() const;

    std::exception_ptr endTransactions() noexcept;
    // Forgets every handle of the lost attachment; the open queries are
    // marked to be opened again.
    void dropLostAttachment() noexcept;
    void reattach();
    // Called with the loss caught; returns only for a repeatable call that
    // may now run again.
    void handleLoss(const EDatabaseError& error, AfterLoss afterLoss);

    QString databaseName_;
    // namesServer(databaseName_), kept: every call into the client asks it,
    // and the match cost a third of a save.
    bool onServer_ = false;
    QStringList params_;
    std::unique_ptr<fbdb::DatabaseHandle> handle_;
    std::unique_ptr<fbdb::ResponseWatch> watch_;
    QList<Transaction*> transactions_;
    int responseTimeout_ = 0;
    bool lost_ = false;
    bool closing_ = false;
    bool restoring_ = false;
    WaitObserver* observer_ = nullptr;
    std::unique_ptr<fbdb::CallWorker> worker_;
    bool waiting_ = false;
    // The wait under way, woken by the worker as soon as its call ends
    // rather than at its next look.
    QEventLoop* waitLoop_ = nullptr;
    const std::function<bool()>* waitFinished_ = nullptr;
    bool cancelled_ = false;
    // The user ended a wait: the rest of the action makes no more calls.
    bool actionCancelled_ = false;
    // A user action under way: its bound ends at actionDeadline_.
    bool inAction_ = false;
    bool actionEndsAfterWait_ = false;
    std::chrono::steady_clock::time_point actionDeadline_;
    quint64 attachments_ = 0;
    std::optional<DatabaseFileIdentity> fileIdentity_;
    std::stop_token attachStop_;
};

template <class Call>
auto Connection::run(Call& clientCall) -> decltype(clientCall())
{
    if (!waitsOnWorker())
        return clientCall();
    using Result = decltype(clientCall());
    if constexpr (std::is_void_v<Result>) {
        runWaited([&] { clientCall(); });
    } else {
        std::optional<Result> result;
        runWaited([&] { result.emplace(clientCall()); });
        return std::move(*result);
    }
}

template <class Call>
auto Connection::call(AfterLoss afterLoss, Call&& clientCall) -> decltype(clientCall())
{
    // A call inside a call the worker runs: the outer one deals with a loss.
    if (onWorker())
        return clientCall();
    // One of the events a wait keeps going: the worker is busy.
    if (waiting_)
        raiseBusy();
    beginAction();
    if (actionCancelled_ && !closing_)
        raiseCancelled(afterLoss, nullptr);
    for (int attempt = 0;; ++attempt) {
        const Watched watched(*this);
        try {
            return run(clientCall);
        } catch (const EDatabaseError& error) {
            if (cancelled_) {
                cancelled_ = false;
                dropLostAttachment();
                if (afterLoss == AfterLoss::Finished)
                    return decltype(clientCall())();
                raiseCancelled(afterLoss, &error);
            }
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
