#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

// Hands batches from the calling thread to one worker thread that consumes
// them in order, so that making the next batch overlaps consuming the last.
// At most `depth` batches wait, which bounds the memory they take. What the
// consumer raises is raised again by the next push() or by finish().
template <class Batch>
class BackgroundConsumer {
public:
    explicit BackgroundConsumer(std::function<void(Batch&)> consume, std::size_t depth = 4)
        : consume_(std::move(consume)),
          depth_(depth),
          worker_([this] { run(); }) { }

    // Stops the worker; batches not yet consumed are dropped.
    ~BackgroundConsumer()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            waiting_.clear();
        }
        changed_.notify_all();
        worker_.join();
    }

    BackgroundConsumer(const BackgroundConsumer&) = delete;
    BackgroundConsumer& operator=(const BackgroundConsumer&) = delete;

    void push(Batch batch)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return failure_ || waiting_.size() < depth_; });
        rethrowFailure();
        waiting_.push_back(std::move(batch));
        lock.unlock();
        changed_.notify_all();
    }

    // Returns once every batch pushed has been consumed.
    void finish()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return failure_ || (waiting_.empty() && !busy_); });
        rethrowFailure();
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_)
                return;
            Batch batch = std::move(waiting_.front());
            waiting_.pop_front();
            busy_ = true;
            lock.unlock();
            changed_.notify_all();
            std::exception_ptr failure;
            try {
                consume_(batch);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            busy_ = false;
            if (failure) {
                failure_ = failure;
                waiting_.clear();
            }
            changed_.notify_all();
            if (failure_)
                return;
        }
    }

    // Called with the lock held.
    void rethrowFailure()
    {
        if (failure_)
            std::rethrow_exception(failure_);
    }

    std::function<void(Batch&)> consume_;
    const std::size_t depth_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> waiting_;
    bool busy_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    // Last, so that it starts once everything it uses is made.
    std::thread worker_;
};
