// Linked into the sanitized test executables only. LeakSanitizer checks for
// leaks at exit, after every other exit handler, and stops every thread that
// is left to scan it. Qt joins its worker threads (the GUI thread pool's
// painters run at idle priority, the file dialog's gatherer) and the database
// client ends its own, but each thread frees its data and its thread-local
// storage in its own exit, after the join has returned. On a busy machine the
// check can run before such a thread got the CPU to finish: its data is then
// reported as leaked, or the scan meets its half-freed thread-local storage
// and the sanitizer's tracer crashes. Give such threads a moment to finish; a
// thread that lives on (an idle pool's) ends the wait once the count stops
// falling.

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

// Registered before any library's initialisers run, just after the
// sanitizer's own: exit handlers run in reverse, so the wait comes after the
// statics of every library are gone (Qt's, the database client's), which is
// when their threads end, and right before the leak check.
void registerLetThreadsFinish()
{
    std::atexit(letThreadsFinish);
}

[[gnu::used, gnu::section(".preinit_array")]] void (*const registerEarly)() = registerLetThreadsFinish;

} // namespace
