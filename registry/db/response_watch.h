#pragma once

#include <chrono>
#include <memory>

namespace fbdb {

class DatabaseHandle;

// A server that stops answering (a frozen process, a cable pulled) leaves a
// client call waiting forever: the operating system keeps the connection
// open. While armed, the watch cuts the attachment's network connection once
// the call has waited longer than its timeout, so the call returns with a
// network error that the data layer reports.
class ResponseWatch {
public:
    ResponseWatch();
    ~ResponseWatch();
    ResponseWatch(const ResponseWatch&) = delete;
    ResponseWatch& operator=(const ResponseWatch&) = delete;

    // 0: never cut.
    void setTimeout(int milliseconds);
    int timeout() const;

    // For one call on `database`; nested arms keep the outer deadline.
    void arm(DatabaseHandle& database);
    // The same, cut at `deadline` (the bound of a whole user action) rather
    // than a timeout after now.
    void arm(DatabaseHandle& database, std::chrono::steady_clock::time_point deadline);
    void disarm();
    // Whether the watch cut the attachment since it was last asked.
    bool takeFired();

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace fbdb
