#include "registry/db/response_watch.h"

#include "registry/db/handles.h"
#include "registry/db/thread_stop.h"

#include <ibase.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fbdb {

namespace {

// Far enough to mean never, near enough for every clock's arithmetic.
std::chrono::steady_clock::time_point never()
{
    return std::chrono::steady_clock::now() + std::chrono::hours(24 * 365);
}

} // namespace

struct ResponseWatch::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::thread thread;
    int timeout = 0;
    int depth = 0;
    DatabaseHandle* database = nullptr;
    std::chrono::steady_clock::time_point deadline;
    bool fired = false;
    bool quit = false;
    // No timeout and no thread: nothing but the caller's thread reads the
    // state, so arm and disarm only count, without the lock or the clock
    // (the fetch of every row is armed).
    bool idle = true;

    void run()
    {
        std::unique_lock lock(mutex);
        while (!quit) {
            if (depth == 0) {
                changed.wait(lock);
                continue;
            }
            if (changed.wait_until(lock, deadline) != std::cv_status::timeout || depth == 0)
                continue;
            if (std::chrono::steady_clock::now() < deadline)
                continue;
            // Abort closes the client's end of the connection; the waiting
            // call then returns with a network error. Nothing is sent to the
            // server, which may not be listening.
            database->cancelOperation(fb_cancel_abort);
            fired = true;
            // One cut per call.
            deadline = never();
        }
    }
};

ResponseWatch::ResponseWatch()
    : d_(std::make_unique<State>())
{
}

ResponseWatch::~ResponseWatch()
{
    stopThread(d_->mutex, d_->changed, d_->quit, d_->thread);
}

void ResponseWatch::setTimeout(int milliseconds)
{
    std::lock_guard lock(d_->mutex);
    d_->timeout = milliseconds;
    d_->idle = milliseconds <= 0 && !d_->thread.joinable();
}

int ResponseWatch::timeout() const
{
    std::lock_guard lock(d_->mutex);
    return d_->timeout;
}

void ResponseWatch::arm(DatabaseHandle& database)
{
    if (d_->idle) {
        ++d_->depth;
        return;
    }
    arm(database, std::chrono::steady_clock::now() + std::chrono::milliseconds(d_->timeout));
}

void ResponseWatch::arm(DatabaseHandle& database, std::chrono::steady_clock::time_point deadline)
{
    if (d_->idle) {
        ++d_->depth;
        return;
    }
    std::lock_guard lock(d_->mutex);
    if (d_->depth++ > 0)
        return;
    if (d_->timeout <= 0) {
        d_->deadline = never();
        return;
    }
    // The thread starts with the first call that needs it: most connections
    // of a test or a tool never wait long.
    if (!d_->thread.joinable())
        d_->thread = std::thread([state = d_.get()] { state->run(); });
    d_->database = &database;
    d_->deadline = deadline;
    d_->changed.notify_all();
}

void ResponseWatch::disarm()
{
    if (d_->idle) {
        if (d_->depth > 0)
            --d_->depth;
        return;
    }
    std::lock_guard lock(d_->mutex);
    if (d_->depth > 0 && --d_->depth == 0)
        d_->changed.notify_all();
}

bool ResponseWatch::takeFired()
{
    std::lock_guard lock(d_->mutex);
    const bool fired = d_->fired;
    d_->fired = false;
    return fired;
}

} // namespace fbdb
