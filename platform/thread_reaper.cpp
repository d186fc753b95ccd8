#include "platform/thread_reaper.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace {

class Reaper {
public:
    Reaper() = default;
    Reaper(const Reaper&) = delete;
    Reaper& operator=(const Reaper&) = delete;

    ~Reaper()
    {
        std::list<Reaped> all;
        {
            const std::lock_guard lock(mutex_);
            all.swap(threads_);
        }
        // A jthread asks its thread to stop and joins it as it goes.
        while (!all.empty())
            all.pop_front();
    }

    void start(std::function<void(std::stop_token)> work)
    {
        const std::lock_guard lock(mutex_);
        threads_.remove_if([](const Reaped& reaped) { return reaped.done->load(); });
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::jthread thread([work = std::move(work), done](std::stop_token stop) mutable {
            work(std::move(stop));
            // What the work holds goes first (a handle's detach may wait on
            // the network), so that a finished thread is joined at once.
            work = nullptr;
            done->store(true);
        });
        threads_.push_back({std::move(thread), std::move(done)});
    }

private:
    struct Reaped {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    std::mutex mutex_;
    std::list<Reaped> threads_;
};

Reaper& reaper()
{
    static Reaper instance;
    return instance;
}

} // namespace

namespace ThreadReaper {

void start(std::function<void(std::stop_token)> work)
{
    reaper().start(std::move(work));
}

} // namespace ThreadReaper
