#pragma once

#include "registry/db/connection.h"
#include "registry/window/expiry_notice_text.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QEventLoop;
class QObject;
class TFormPrincipal;
class Transaction;

// The expiry notice's two statements, read on an attachment and a thread of
// their own from the moment it is made, so that the window loads and paints
// meanwhile. The thread ends the attachment after handing over the rows;
// whatever happens, it is joined before this goes.
//
// The engine, opening a database for its first attachment, makes another
// attachment that comes meanwhile wait a whole second; so the two logins
// never start together. On a local file the reader attaches first, while
// the window is still being built, and the window's login waits for it. On
// a server the window logs in first, and the reader follows.
class PendingExpiryNotice {
public:
    // How long the reader waits for a window still logging in to a server.
    // On a near server the window's login is through well before this; over
    // a slow link the two logins overlap, and the reader's reaches the server
    // this much after the window's.
    static constexpr int kWindowLoginHeadStartMs = 40;
    // How long a window's login to a local file waits for the reader's: a
    // local attach takes milliseconds, and one that takes longer only costs
    // the engine's wait.
    static constexpr int kReaderLoginWaitMs = 2000;

    // Attaches like `connection` (same database, user, password and role).
    // On a local file at once; on a server at once when `connection` is
    // open, otherwise once the window's login is through or the head start
    // after windowLoggingIn() has passed. `onReaderThread`, for tests, runs
    // on the reading thread before it attaches.
    PendingExpiryNotice(const Connection& connection, const QDate& today,
                        std::function<void()> onReaderThread = nullptr);
    // A reader still waiting for the window's login does not attach.
    ~PendingExpiryNotice();
    PendingExpiryNotice(const PendingExpiryNotice&) = delete;
    PendingExpiryNotice& operator=(const PendingExpiryNotice&) = delete;

    // Just before the window's own login: on a local file, returns once the
    // reader's attach is through or has failed (or its wait is over).
    void windowLoggingIn();
    void windowLoggedIn();

    // Waits for the statements with the window painting and resizing but
    // taking no input, as with the box open; then, when any vehicle is due,
    // shows the box over `form`. Raises what the reading raised. False when
    // the window went (or the application was told to quit) meanwhile.
    bool show(TFormPrincipal& form);

private:
    struct Result {
        ExpiryNoticeText text;
        std::exception_ptr failure;
    };
    enum class WindowLogin { Pending,
                             Started,
                             Through,
                             Failed };
    void read(const Connection::Login& login, const QDate& today, const std::function<void()>& onReaderThread) noexcept;
    // The notice's text, from both months' vehicles.
    void writeText(Connection& connection, Transaction& transaction, const QDate& today);
    bool awaitWindowLogin();
    void setWindowLogin(WindowLogin state);
    void setReaderLoggedIn();

    Result result_;
    // Lives in the GUI thread; the reader posts its end to it.
    std::unique_ptr<QObject> receiver_;
    std::atomic<bool> done_{false};
    std::mutex loginMutex_;
    std::condition_variable loginChanged_;
    WindowLogin windowLogin_ = WindowLogin::Pending;
    bool readerLoggedIn_ = false; // through or failed
    const bool server_;
    QEventLoop* loop_ = nullptr; // the wait in show(), GUI thread only
    std::thread thread_;
};
