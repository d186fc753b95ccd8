#pragma once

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

class Connection;
class QEventLoop;
class QObject;
class TFormPrincipal;
class Transaction;

// The expiry notice's two statements, read on an attachment and a thread of
// their own from the moment it is made, so that the window loads and paints
// meanwhile. The thread ends the attachment after handing over the rows;
// whatever happens, it is joined before this goes.
class PendingExpiryNotice {
public:
    // How long the reader waits for a window still logging in to a server.
    // The engine, opening the database for a first attachment, makes another
    // one that comes meanwhile wait a whole second. On a near server the
    // window's login is through well before this; over a slow link the two
    // logins overlap, and the reader's reaches the server this much after
    // the window's.
    static constexpr int kWindowLoginHeadStartMs = 40;

    // Attaches like `connection` (same database, user, password and role):
    // at once when it is open, otherwise once windowLoggedIn() is called or,
    // on a server, the head start has passed. `onReaderThread`, for tests,
    // runs on the reading thread before it attaches.
    PendingExpiryNotice(const Connection& connection, const QDate& today,
                        std::function<void()> onReaderThread = nullptr);
    // A reader still waiting for the window's login does not attach.
    ~PendingExpiryNotice();
    PendingExpiryNotice(const PendingExpiryNotice&) = delete;
    PendingExpiryNotice& operator=(const PendingExpiryNotice&) = delete;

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
                             Through,
                             Failed };
    void read(const QString& database, const QStringList& params, int responseTimeout, const QDate& today,
              const std::function<void()>& onReaderThread) noexcept;
    // The notice's text, from both months' vehicles.
    void writeText(Connection& connection, Transaction& transaction, const QDate& today, bool server);
    bool awaitWindowLogin(bool overLink);
    void setWindowLogin(WindowLogin state);

    Result result_;
    // Lives in the GUI thread; the reader posts its end to it.
    std::unique_ptr<QObject> receiver_;
    std::atomic<bool> done_{false};
    std::mutex loginMutex_;
    std::condition_variable loginChanged_;
    WindowLogin windowLogin_ = WindowLogin::Pending;
    QEventLoop* loop_ = nullptr; // the wait in show(), GUI thread only
    std::thread thread_;
};
