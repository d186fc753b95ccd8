#pragma once

#include <functional>
#include <memory>

namespace fbdb {

// One thread that runs a connection's client calls one at a time, handed
// over by the caller, so that the caller's thread need not block in them.
class CallWorker {
public:
    CallWorker();
    ~CallWorker();
    CallWorker(const CallWorker&) = delete;
    CallWorker& operator=(const CallWorker&) = delete;

    // `call` must not raise; it runs on the worker until it returns. Then,
    // once finished() holds, `whenDone` (which must not raise either) runs
    // on the worker too. Raises EDatabaseError while the last call has not
    // finished: the worker runs one at a time.
    void start(std::function<void()> call, std::function<void()> whenDone = {});
    // Waits up to `milliseconds` for the call to end; true once it has.
    bool waitFor(int milliseconds);
    // Waits for the call to end, however long it takes.
    void waitUntilFinished();
    bool finished();
    // Ends the thread (the next call starts another): nothing is left
    // running once a connection is closed, the process's exit included.
    void stop();

    // True on this worker's thread.
    bool onWorker() const;

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace fbdb
