#include "registry/db/connection.h"

#include "platform/input_hold.h"
#include "platform/thread_reaper.h"
#include "registry/db/handles.h"
#include "registry/db/parameter_block.h"
#include "registry/db/response_watch.h"
#include "registry/db/scoped_flag.h"
#include "registry/db/status.h"
#include "registry/db/transaction.h"

#include "registry/db/wait_observer.h"

#include <ibase.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace {

// Long enough for a server under load, short of the minute and a half after
// which users took a frozen window for a dead one.
constexpr int kDefaultResponseTimeoutMs = 30000;

const char* const kNotRestored = "A conexão com o banco de dados foi perdida e não pôde ser refeita. "
                                 "Tente de novo quando o servidor estiver disponível.";
const char* const kUndone = "A conexão com o banco de dados foi perdida e a operação não foi concluída. "
                            "Tente de novo.";
const char* const kUnknown = "A conexão com o banco de dados foi perdida durante a confirmação: não é possível "
                             "saber se a alteração foi gravada. Confira antes de gravar de novo.";
const char* const kNoAnswer = "O servidor do banco de dados não respondeu em %1 segundos e a operação foi "
                              "cancelada. A conexão será refeita na próxima ação.";
const char* const kCancelled = "A espera pelo servidor foi cancelada e a operação não foi concluída.";

// A call that ends within this never spins the caller's events.
constexpr int kQuietMs = 50;
// The wait is shown from then on.
constexpr int kShownAfterMs = 1000;

// The attachment parameters: "user_name=X", "password=Y", "role_name=R".
QByteArray buildDpb(const QStringList& params, int timeoutMs, bool overWire)
{
    fbdb::ParameterBlock dpb;
    for (const QString& line : params) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString key = line.left(equals).trimmed().toLower();
        const QString value = equals < 0 ? QString() : line.mid(equals + 1);
        if (key == QLatin1String("user_name"))
            dpb.userName(value);
        else if (key == QLatin1String("password"))
            dpb.password(value);
        else if (key == QLatin1String("role_name"))
            dpb.roleName(value);
        else if (!key.isEmpty())
            fbdb::raiseError(QStringLiteral("Parâmetro de conexão desconhecido: %1").arg(key));
    }
    // A server that takes the connection and then never answers would hold
    // the attach as long as a frozen call.
    if (timeoutMs > 0)
        dpb.connectTimeout((timeoutMs + 999) / 1000);
    if (overWire)
        dpb.compressedWire();
    return dpb.bytes();
}

// A loss the connection has dealt with: our message before the server's, and
// no longer a loss for an outer call to deal with again.
EDatabaseError reported(const EDatabaseError& error, const QString& ours, DatabaseFault fault)
{
    EDatabaseError told = error.reworded(error.message().isEmpty() ? ours : ours + QLatin1Char('\r') + error.message());
    told.setStatus(error.errorCode(), error.sqlCode(), {}, false);
    told.setFault(fault);
    return told;
}

// Attaching again failed: a lost network is a server that cannot be reached.
DatabaseFault attachFault(const EDatabaseError& error)
{
    return error.fault() == DatabaseFault::ConnectionLost ? DatabaseFault::Unreachable : error.fault();
}

} // namespace

Connection::Connection(QObject* parent)
    : QObject(parent),
      handle_(std::make_unique<fbdb::DatabaseHandle>()),
      watch_(std::make_unique<fbdb::ResponseWatch>())
{
    setResponseTimeout(defaultResponseTimeout());
}

int Connection::defaultResponseTimeout()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("FROTA_TEMPO_LIMITE", &ok);
    return ok && seconds > 0 ? seconds * 1000 : kDefaultResponseTimeoutMs;
}

Connection::~Connection()
{
    // Nothing may escape a destructor; the handle detaches on its own.
    closing_ = true;
    endTransactions();
}

Connection::Watched::Watched(Connection& c)
    : connection(c)
{
    if (connection.inAction_)
        connection.watch_->arm(*connection.handle_, connection.actionDeadline_);
    else
        connection.watch_->arm(*connection.handle_);
}

bool Connection::namesServer(const QString& databaseName)
{
    // A path of the file system is the embedded engine, which a frozen peer
    // cannot stall.
    static const QRegularExpression server(QStringLiteral("^(inet[46]?://|[^/\\\\:]{2,}(/[^:]*)?:)"));
    return server.match(databaseName).hasMatch();
}

Connection::Watched::~Watched()
{
    connection.watch_->disarm();
}

std::exception_ptr Connection::endTransactions() noexcept
{
    // What cannot be committed is rolled back; the first failure is kept.
    std::exception_ptr firstFailure;
    for (Transaction* transaction : std::as_const(transactions_)) {
        if (!transaction->active())
            continue;
        try {
            transaction->commit();
        } catch (...) {
            if (!firstFailure)
                firstFailure = std::current_exception();
            try {
                transaction->rollback();
            } catch (...) {
            }
        }
    }
    for (Transaction* transaction : std::as_const(transactions_))
        transaction->connectionClosing();
    return firstFailure;
}

QString Connection::databaseName() const
{
    return databaseName_;
}

QStringList& Connection::params()
{
    return params_;
}

const QStringList& Connection::params() const
{
    return params_;
}

Connection::Login Connection::login() const
{
    return {databaseName_, params_, responseTimeout_};
}

void Connection::setLogin(const Login& login)
{
    setDatabaseName(login.databaseName);
    params_ = login.params;
    setResponseTimeout(login.responseTimeout);
}

void Connection::setResponseTimeout(int milliseconds)
{
    responseTimeout_ = milliseconds;
    watch_->setTimeout(onServer_ ? milliseconds : 0);
}

int Connection::responseTimeout() const
{
    return responseTimeout_;
}

void Connection::setDatabaseName(const QString& name)
{
    databaseName_ = name;
    onServer_ = namesServer(name);
    setResponseTimeout(responseTimeout_);
}

void Connection::open()
{
    if (lost_) {
        restoreIfLost();
        return;
    }
    if (connected())
        return;
    if (databaseName_.trimmed().isEmpty())
        fbdb::raiseError(QStringLiteral("%1: nome do banco de dados não informado").arg(objectName()));
    attachBounded();
    ++attachments_;
    fileIdentity_ = DatabaseFileIdentity::ofAttachedFile(databaseName_);
}

void Connection::close()
{
    if (!connected())
        return;
    const ScopedFlag closing(closing_);
    // The commits of closing are not checked: a replaced file must not keep
    // the window from closing.
    fileIdentity_.reset();
    // A lost server fails every step: nothing of it is raised, since the
    // server ended the attachment and its transactions already. Any other
    // failure is raised, but the connection is closed all the same, so a
    // second close does not meet the same dead handles again.
    std::exception_ptr firstFailure = endTransactions();
    try {
        // A frozen server would hold the detach as long as any call.
        if (handle_->attached())
            call(AfterLoss::Finished, [this] { handle_->detach(); });
    } catch (...) {
        if (!firstFailure)
            firstFailure = std::current_exception();
    }
    lost_ = false;
    if (worker_)
        worker_->stop();
    if (!firstFailure)
        return;
    try {
        std::rethrow_exception(firstFailure);
    } catch (const EDatabaseError& error) {
        if (error.connectionLost())
            return;
        throw;
    }
}

bool Connection::connected() const
{
    return handle_->attached() || lost_;
}

void Connection::checkDatabaseFile() const
{
    if (fileIdentity_)
        fileIdentity_->check();
}

void Connection::learnReadOnly() noexcept
{
    try {
        if (connected())
            handle_->readOnly();
    } catch (...) {
    }
}

fbdb::DatabaseHandle& Connection::handle()
{
    restoreIfLost();
    if (!handle_->attached())
        fbdb::raiseError(QStringLiteral("%1: banco de dados não conectado").arg(objectName()));
    return *handle_;
}

void Connection::registerTransaction(Transaction* transaction)
{
    if (!transactions_.contains(transaction))
        transactions_.append(transaction);
}

void Connection::unregisterTransaction(Transaction* transaction)
{
    transactions_.removeAll(transaction);
}

void Connection::dropLostAttachment() noexcept
{
    lost_ = true;
    for (Transaction* transaction : std::as_const(transactions_))
        transaction->connectionLost();
    try {
        // Frees what the client library still holds of the attachment; the
        // server cannot be told.
        if (handle_->attached())
            handle_->detach();
    } catch (...) {
    }
}

void Connection::restoreIfLost()
{
    // Not from the events a wait keeps going; the call that waits deals with it.
    if (lost_ && !restoring_ && !closing_ && !waiting_ && !onWorker())
        reattach();
}

void Connection::reattach()
{
    const ScopedFlag restoring(restoring_);
    try {
        attachBounded();
        ++attachments_;
        lost_ = false;
        for (Transaction* transaction : std::as_const(transactions_))
            transaction->reopenAfterLoss();
    } catch (const EDatabaseError& error) {
        if (error.fault() == DatabaseFault::NotAnswering || error.fault() == DatabaseFault::Cancelled) {
            // Its own message names the cause.
            dropLostAttachment();
            throw;
        }
        if (error.connectionLost() || !handle_->attached()) {
            dropLostAttachment();
            // Attached, then cut at the bound while the queries opened again.
            if (watch_->takeFired())
                throw reported(error, QString::fromUtf8(kNoAnswer).arg(responseTimeout() / 1000),
                               DatabaseFault::NotAnswering);
            throw reported(error, QString::fromUtf8(kNotRestored), attachFault(error));
        }
        throw;
    }
}

void Connection::handleLoss(const EDatabaseError& error, AfterLoss afterLoss)
{
    const bool cutByWatch = watch_->takeFired();
    dropLostAttachment();
    if (afterLoss == AfterLoss::Finished)
        return;
    if (cutByWatch) {
        // The server did not answer: attaching again now would wait as long.
        throw reported(error, QString::fromUtf8(kNoAnswer).arg(responseTimeout() / 1000),
                       DatabaseFault::NotAnswering);
    }
    if (afterLoss == AfterLoss::Repeat) {
        reattach();
        return;
    }
    // The call is not repeated, but the window gets its queries back now
    // when it can; when it cannot, the next action tries again.
    try {
        reattach();
    } catch (const std::exception&) {
    }
    const char* text = afterLoss == AfterLoss::Unknown ? kUnknown : kUndone;
    throw reported(error, QString::fromUtf8(text), DatabaseFault::ConnectionLost);
}

void Connection::setWaitObserver(WaitObserver* observer)
{
    observer_ = observer;
    if (!observer_)
        return;
    if (!worker_)
        worker_ = std::make_unique<fbdb::CallWorker>();
}

// The action ends once the caller's event loop runs again: a posted call
// comes before the next input or socket of that loop. The loop of a wait of
// its own does not end it; the wait's end passes it on.
void Connection::postActionEnd()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!inAction_)
                return;
            if (waiting_) {
                actionEndsAfterWait_ = true;
                return;
            }
            inAction_ = false;
            actionCancelled_ = false;
        },
        Qt::QueuedConnection);
}

void Connection::beginAction()
{
    if (!observer_ || inAction_ || closing_)
        return;
    inAction_ = true;
    postActionEnd();
    // A cut the watch made in an earlier action is that action's cause.
    watch_->takeFired();
    actionDeadline_ = responseTimeout_ > 0 ? std::chrono::steady_clock::now() + std::chrono::milliseconds(responseTimeout_)
                                           : std::chrono::steady_clock::time_point::max();
}

std::chrono::steady_clock::time_point Connection::deadline()
{
    beginAction();
    if (inAction_)
        return actionDeadline_;
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(responseTimeout_);
}

bool Connection::waitsOnWorker() const
{
    // Only a server can keep a call waiting, and only an event loop of the
    // connection's own thread can be kept going meanwhile.
    return observer_ && worker_ && onServer_ && QCoreApplication::instance()
           && QThread::currentThread() == thread() && QAbstractEventDispatcher::instance(thread());
}

void Connection::runWaited(const std::function<void()>& clientCall)
{
    std::exception_ptr failure;
    worker_->start(
        [&] {
            try {
                clientCall();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        // The worker is joined before this connection goes, so the posted
        // wake finds it, or is dropped with it.
        [this] { QMetaObject::invokeMethod(
                     this, [this] { wakeWait(); }, Qt::QueuedConnection); });
    // A cancel cuts the attachment, which ends the call at once. The call
    // writes to this frame: a wait whose loop could not run (an exit pending
    // ends every nested loop at once) still waits for it, without events.
    if (!worker_->waitFor(kQuietMs)
        && !waitShowing([this] { return worker_->finished(); }, std::chrono::steady_clock::time_point::max(), false))
        worker_->waitUntilFinished();
    if (failure)
        std::rethrow_exception(failure);
    if (cancelled_) {
        // Done before the cut: what it did stands, and the rest of the
        // action stops.
        cancelled_ = false;
        actionCancelled_ = true;
        dropLostAttachment();
        watch_->takeFired();
    }
}

void Connection::wakeWait()
{
    // A late wake of a wait that has ended already meets the next one, which
    // its own check keeps going.
    if (waitLoop_ && (*waitFinished_)())
        waitLoop_->quit();
}

bool Connection::waitShowing(const std::function<bool()>& finished, std::chrono::steady_clock::time_point deadline,
                             bool endsOnCancel)
{
    const ScopedFlag waiting(waiting_);
    // Input goes nowhere but to the observer's controls, as with a modal box.
    const InputHold hold(InputHold::Held::PointerAndKeys,
                         [observer = observer_](const QObject* receiver) { return observer->takesInput(receiver); });
    QEventLoop loop;
    waitLoop_ = &loop;
    waitFinished_ = &finished;
    const auto forget = qScopeGuard([this] {
        waitLoop_ = nullptr;
        waitFinished_ = nullptr;
        if (std::exchange(actionEndsAfterWait_, false))
            postActionEnd();
    });
    QElapsedTimer clock;
    clock.start();
    bool shown = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (finished() || (endsOnCancel && cancelled_) || std::chrono::steady_clock::now() >= deadline) {
            loop.quit();
            return;
        }
        const qint64 waited = clock.elapsed() + kQuietMs;
        if (waited < kShownAfterMs)
            return;
        if (!shown) {
            shown = true;
            observer_->waitShown();
        }
        observer_->waited(int(waited / 1000));
    });
    poll.start();
    loop.exec();
    if (shown)
        observer_->waitEnded();
    return finished();
}

void Connection::cancelWait()
{
    if (!waiting_)
        return;
    cancelled_ = true;
    // Cut as the response watch cuts: the server need not be listening.
    // The worker may be detaching it meanwhile.
    handle_->cancelOperation(fb_cancel_abort);
}

void Connection::raiseCancelled(AfterLoss afterLoss, const EDatabaseError* cause)
{
    actionCancelled_ = true;
    const QString text = QString::fromUtf8(afterLoss == AfterLoss::Unknown ? kUnknown : kCancelled);
    EDatabaseError error = cause ? cause->reworded(text) : EDatabaseError(text);
    error.setStatus(0, 0, {}, false);
    error.setFault(DatabaseFault::Cancelled);
    throw error;
}

void Connection::raiseBusy() const
{
    fbdb::raiseError(QStringLiteral("%1: outra operação aguarda o servidor").arg(objectName()));
}

void Connection::setAttachStop(std::stop_token stop)
{
    attachStop_ = std::move(stop);
}

void Connection::attachBounded()
{
    const QByteArray path = QFile::encodeName(databaseName_);
    const QByteArray dpb = buildDpb(params_, responseTimeout(), onServer_);
    if (!onServer_ || responseTimeout_ <= 0) {
        handle_->attach(path, dpb);
        return;
    }
    if (attachStop_.stop_requested())
        throw EDatabaseError(QString::fromUtf8(kCancelled), DatabaseFault::Cancelled);
    // A frozen server takes the connection and never answers, and nothing
    // cuts an attach that has no handle yet: it runs on a thread of its own,
    // left to finish (and detach what it made) when the bound comes first,
    // and joined by the reaper (the attach's own timeout ends it).
    struct Attaching {
        std::mutex mutex;
        std::condition_variable_any changed;
        bool done = false;
        std::exception_ptr failure;
        fbdb::DatabaseHandle handle;
    };
    auto state = std::make_shared<Attaching>();
    ThreadReaper::start([state, path, dpb](const std::stop_token&) {
        try {
            state->handle.attach(path, dpb);
        } catch (...) {
            state->failure = std::current_exception();
        }
        const std::lock_guard lock(state->mutex);
        state->done = true;
        state->changed.notify_all();
    });
    const auto until = deadline();
    const auto done = [&state] {
        const std::lock_guard lock(state->mutex);
        return state->done;
    };
    bool attached;
    if (waitsOnWorker() && !waiting_) {
        attached = waitShowing(done, until);
    } else {
        std::unique_lock lock(state->mutex);
        attached = state->changed.wait_until(lock, attachStop_, until, [&state] { return state->done; });
    }
    if (!attached) {
        if (std::exchange(cancelled_, false) || attachStop_.stop_requested()) {
            actionCancelled_ = true;
            throw EDatabaseError(QString::fromUtf8(kCancelled), DatabaseFault::Cancelled);
        }
        throw EDatabaseError(QString::fromUtf8(kNoAnswer).arg(responseTimeout() / 1000), DatabaseFault::NotAnswering);
    }
    if (state->failure)
        std::rethrow_exception(state->failure);
    handle_->takeOver(state->handle);
}
