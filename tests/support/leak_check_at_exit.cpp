// Linked into the sanitized tests only. LeakSanitizer checks for leaks at exit,
// after every other exit handler. Qt joins its worker threads (the GUI thread
// pool's painters run at idle priority, the file dialog's gatherer) but frees
// each thread's data in that thread's own exit, after the join has returned.
// On a busy machine the check can run before a worker thread got the CPU to
// finish, and that thread's data is then reported as leaked. Give such threads
// a moment to finish; a thread that lives on (a database engine's) ends the
// wait once the count stops falling.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

namespace {

int threadCount()
{
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error))
        ++count;
    return count;
}

void letThreadsFinish()
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(2);
    auto lastFall = steady_clock::now();
    int count = threadCount();
    while (count > 1 && steady_clock::now() < deadline && steady_clock::now() - lastFall < milliseconds(300)) {
        std::this_thread::sleep_for(milliseconds(1));
        const int now = threadCount();
        if (now < count)
            lastFall = steady_clock::now();
        count = now;
    }
}

// Registered before main, so it runs after the handlers of every static that
// main created (Qt's among them), and before the leak check.
[[gnu::constructor]] void registerLetThreadsFinish()
{
    std::atexit(letThreadsFinish);
}

} // namespace
