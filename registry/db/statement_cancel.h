#pragma once

#include <mutex>

class Connection;
class EDatabaseError;

// Lets another thread stop what a connection is running on the server: the
// waiting call on the connection's own thread then fails with an
// EDatabaseError. Used by searches that the next keystroke makes pointless.
class StatementCancel {
public:
    // On the connection's thread, before the statements that may be cancelled:
    // notes the attachment that the connection holds now.
    void watch(Connection& connection);
    // On the connection's thread, before the connection closes.
    void forget();
    // Any thread. A cancel that finds nothing running may stop the next call
    // of the attachment instead; callers that still want that call repeat it.
    void cancel();
    // Whether the error is what a cancel gives the waiting call.
    static bool wasCancelled(const EDatabaseError& error);

private:
    std::mutex mutex_;
    unsigned attachment_ = 0;
};
