#include "registry/db/call_worker.h"

#include "registry/db/thread_stop.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fbdb {

namespace {

thread_local bool insideCall = false;

} // namespace

struct CallWorker::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> call;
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
            lock.unlock();
            insideCall = true;
            next();
            insideCall = false;
            lock.lock();
            pending = false;
            changed.notify_all();
        }
    }
};

CallWorker::CallWorker()
    : d_(std::make_unique<State>())
{
}

CallWorker::~CallWorker()
{
    stopThread(d_->mutex, d_->changed, d_->quit, d_->thread);
}

void CallWorker::start(std::function<void()> call)
{
    std::lock_guard lock(d_->mutex);
    if (!d_->thread.joinable())
        d_->thread = std::thread([state = d_.get()] { state->run(); });
    d_->call = std::move(call);
    d_->pending = true;
    d_->changed.notify_all();
}

bool CallWorker::waitFor(int milliseconds)
{
    std::unique_lock lock(d_->mutex);
    return d_->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !d_->pending; });
}

bool CallWorker::finished()
{
    std::lock_guard lock(d_->mutex);
    return !d_->pending;
}

bool CallWorker::onWorker()
{
    return insideCall;
}

} // namespace fbdb
