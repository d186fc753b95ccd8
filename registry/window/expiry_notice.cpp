#include "registry/window/expiry_notice.h"

#include "platform/input_hold.h"
#include "platform/message_box.h"
#include "registry/db/connection.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/fleet/due_vehicles.h"
#include "registry/fleet/month_names.h"
#include "registry/fleet/vehicle_rules.h"
#include "registry/window/form_principal.h"

#include <QEventLoop>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

PendingExpiryNotice::PendingExpiryNotice(const Connection& connection, const QDate& today,
                                         std::function<void()> onReaderThread)
    : receiver_(std::make_unique<QObject>()),
      windowLogin_(connection.connected() ? WindowLogin::Through : WindowLogin::Pending),
      server_(Connection::namesServer(connection.databaseName()))
{
    thread_ = std::thread(&PendingExpiryNotice::read, this, connection.login(), today, std::move(onReaderThread));
}

PendingExpiryNotice::~PendingExpiryNotice()
{
    setWindowLogin(WindowLogin::Failed);
    if (thread_.joinable())
        thread_.join();
}

void PendingExpiryNotice::windowLoggingIn()
{
    if (server_) {
        setWindowLogin(WindowLogin::Started);
        return;
    }
    std::unique_lock lock(loginMutex_);
    loginChanged_.wait_for(lock, std::chrono::milliseconds(kReaderLoginWaitMs), [this] { return readerLoggedIn_; });
}

void PendingExpiryNotice::windowLoggedIn()
{
    setWindowLogin(WindowLogin::Through);
}

void PendingExpiryNotice::setWindowLogin(WindowLogin state)
{
    {
        const std::lock_guard lock(loginMutex_);
        if (windowLogin_ == WindowLogin::Through || windowLogin_ == WindowLogin::Failed || windowLogin_ == state)
            return;
        windowLogin_ = state;
    }
    loginChanged_.notify_all();
}

void PendingExpiryNotice::setReaderLoggedIn()
{
    {
        const std::lock_guard lock(loginMutex_);
        readerLoggedIn_ = true;
    }
    loginChanged_.notify_all();
}

bool PendingExpiryNotice::awaitWindowLogin()
{
    std::unique_lock lock(loginMutex_);
    loginChanged_.wait(lock, [this] { return windowLogin_ != WindowLogin::Pending; });
    loginChanged_.wait_for(lock, std::chrono::milliseconds(kWindowLoginHeadStartMs),
                           [this] { return windowLogin_ != WindowLogin::Started; });
    return windowLogin_ != WindowLogin::Failed;
}

void PendingExpiryNotice::read(const Connection::Login& login, const QDate& today,
                               const std::function<void()>& onReaderThread) noexcept
{
    std::optional<Connection> connection;
    std::optional<Transaction> transaction;
    try {
        if (onReaderThread)
            onReaderThread();
        if (server_ && !awaitWindowLogin())
            throw std::runtime_error("the window did not log in");
        connection.emplace();
        connection->setLogin(login);
        connection->open();
        setReaderLoggedIn();
        transaction.emplace(&*connection);
        // It only reads, so the database's read-only flag need not be asked.
        transaction->setParameters(Transaction::readOnlySnapshot());
        transaction->start();
        writeText(*connection, *transaction, today);
    } catch (...) {
        setReaderLoggedIn();
        result_.failure = std::current_exception();
    }
    done_ = true;
    // Ends the wait, in the GUI thread.
    QMetaObject::invokeMethod(
        receiver_.get(),
        [this] {
            if (loop_)
                loop_->quit();
        },
        Qt::QueuedConnection);
    // The box need not wait for the transaction and the attachment to end:
    // they end here, and nothing they could still say changes what was read.
    try {
        if (transaction && transaction->active())
            transaction->commit();
    } catch (...) {
    }
    transaction.reset();
    try {
        if (connection)
            connection->close();
    } catch (...) {
    }
}

void PendingExpiryNotice::writeText(Connection& connection, Transaction& transaction, const QDate& today)
{
    const int month = today.month();
    ExpiryNoticeText& text = result_.text;
    // Both months on this one attachment, one after the other: read on two
    // attachments at once, the engine's threads hand its locks back and forth
    // and both are slower.
    Query query(&connection, &transaction);
    const FetchedDueVehicles dueNextMonth = VehicleRules::fetchDueIn(query, monthName(month < 12 ? month + 1 : 1));
    if (server_) {
        // On the same query, whose statement is prepared once: over a slow
        // link a prepare is a round trip.
        text.add(dueNextMonth);
        text.add(VehicleRules::fetchDueIn(query, monthName(month)));
        return;
    }
    // The engine in this process prepares at no cost: this month's vehicles
    // are read on a query of their own while a thread writes next month's,
    // touching only rows already fetched.
    Query thisMonthQuery(&connection, &transaction);
    std::exception_ptr writing;
    // Joined before the queries go, also when this month's reading fails.
    std::jthread writer([&] {
        try {
            text.add(dueNextMonth);
        } catch (...) {
            writing = std::current_exception();
        }
    });
    const FetchedDueVehicles dueThisMonth = VehicleRules::fetchDueIn(thisMonthQuery, monthName(month));
    writer.join();
    if (writing)
        std::rethrow_exception(writing);
    text.add(dueThisMonth);
}

bool PendingExpiryNotice::show(TFormPrincipal& form)
{
    // Waiting for the notice, the window is past its login.
    windowLoggedIn();
    const QPointer<TFormPrincipal> window(&form);
    {
        // No click, key or close from the user reaches any window meanwhile.
        const InputHold hold(InputHold::Held::Everything);
        QEventLoop loop;
        QObject::connect(&form, &QObject::destroyed, &loop, &QEventLoop::quit);
        // The reader's end, posted after done_ is set, is still to come.
        if (!done_) {
            loop_ = &loop;
            loop.exec(QEventLoop::AllEvents);
            loop_ = nullptr;
        }
    }
    // Closed meanwhile, or the application was told to quit.
    if (!window || !done_)
        return false;
    if (result_.failure)
        std::rethrow_exception(result_.failure);
    if (result_.text.vehicles() == 0)
        return true;
    // Handed over whole: the box turns its line ends in place.
    MessageBox::information(&form, result_.text.take());
    return bool(window);
}

void TFormPrincipal::ShowExpiryNotice()
{
    ShowExpiryNotice(QDate::currentDate());
}

void TFormPrincipal::ShowExpiryNotice(const QDate& today)
{
    PendingExpiryNotice notice(*AIBDUV_, today);
    notice.show(*this);
}

QString TFormPrincipal::MonthName(int number) const
{
    return monthName(number);
}
