/*
 * Runs blocking client calls on a thread of their own and lets other threads wait for their end. A
 * start hands over a call and sets pending; the loop in run executes it unlocked, clears pending,
 * which is what the waiting functions watch, and then runs whenDone. One mutex and one condition
 * variable serve both sides. The thread is created by the first start that finds none.
 */
#include "registry/db/call_worker.h"

#include "registry/db/status.h"
#include "registry/db/thread_stop.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fbdb {

struct CallWorker::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> call;
    std::function<void()> whenDone;
    bool pending = false;
    bool quit = false;
    std::thread thread;

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return pending || quit; });
            if (quit)
                return;
            std::function<void()> next = std::move(call);
            // Both functions move to locals under the lock: once pending is cleared, another start
            // may refill the fields while this whenDone is still running.
            std::function<void()> done = std::move(whenDone);
            lock.unlock();
            next();
            lock.lock();
            pending = false;
            changed.notify_all();
            if (done) {
                lock.unlock();
                done();
                lock.lock();
            }
        }
    }
};

CallWorker::CallWorker()
    : d_(std::make_unique<State>())
{
}

CallWorker::~CallWorker()
{
    stop();
}

void CallWorker::stop()
{
    stopThread(d_->mutex, d_->changed, d_->quit, d_->thread);
    // Assigning over a std::thread that is still joinable ends the process, so it must be joined
    // by here. The empty one makes the next start create another.
    d_->thread = std::thread();
    d_->quit = false;
}

void CallWorker::start(std::function<void()> call, std::function<void()> whenDone)
{
    std::lock_guard lock(d_->mutex);
    // Its end would be taken for the new call's, which would never run.
    if (d_->pending)
        raiseError(QStringLiteral("outra chamada ainda aguarda o servidor"));
    if (!d_->thread.joinable())
        d_->thread = std::thread([state = d_.get()] { state->run(); });
    d_->call = std::move(call);
    d_->whenDone = std::move(whenDone);
    d_->pending = true;
    // Worker and waiters sleep on the same condition variable, so waking just one could wake the
    // wrong one.
    d_->changed.notify_all();
}

bool CallWorker::waitFor(int milliseconds)
{
    std::unique_lock lock(d_->mutex);
    return d_->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !d_->pending; });
}

void CallWorker::waitUntilFinished()
{
    std::unique_lock lock(d_->mutex);
    d_->changed.wait(lock, [this] { return !d_->pending; });
}

bool CallWorker::finished()
{
    std::lock_guard lock(d_->mutex);
    return !d_->pending;
}

bool CallWorker::onWorker() const
{
    // No thread_local: this library is loaded with dlopen, and the leak
    // checker's scan of such storage at exit is not reliable.
    return d_->thread.joinable() && std::this_thread::get_id() == d_->thread.get_id();
}

} // namespace fbdb
