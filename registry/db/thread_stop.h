#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace fbdb {

// Tells a helper thread that waits on `changed` to quit, and joins it.
inline void stopThread(std::mutex& mutex, std::condition_variable& changed, bool& quit, std::thread& thread)
{
    if (!thread.joinable())
        return;
    {
        std::lock_guard lock(mutex);
        quit = true;
    }
    changed.notify_all();
    thread.join();
}

} // namespace fbdb
