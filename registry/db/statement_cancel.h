#pragma once

#include <mutex>

class Connection;

// Lets another thread stop what a connection is running on the server: the
// waiting call on the connection's own thread then fails with an
// EDatabaseError whose fault() is Cancelled. Used by searches that the next keystroke makes pointless.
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

private:
    std::mutex mutex_;
    unsigned attachment_ = 0;
};
