#pragma once

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

class Connection;

// Lets another thread stop what a connection is running on the server: the
// waiting call on the connection's own thread then fails with an
// EDatabaseError whose fault() is Cancelled. Used by searches that the next keystroke makes pointless.
class StatementCancel {
public:
    StatementCancel();
    ~StatementCancel();
    StatementCancel(const StatementCancel&) = delete;
    StatementCancel& operator=(const StatementCancel&) = delete;

    // On the connection's thread, before the statements that may be cancelled:
    // notes the attachment that the connection holds now.
    void watch(Connection& connection);
    // On the connection's thread, before the connection closes.
    void forget();
    // Any thread, and it returns at once: the cut is sent from a thread of
    // this object's own, so that the caller (the window, at every key) never
    // waits on the network. Cancels asked for before it is sent are one. A
    // cancel that finds nothing running may stop the next call of the
    // attachment instead; callers that still want that call repeat it.
    void cancel();

private:
    void send(const std::stop_token& stop);

    std::mutex mutex_;
    std::condition_variable_any asked_;
    unsigned attachment_ = 0;
    bool requested_ = false;
    // Last: it reads the members above.
    std::jthread sender_;
};
