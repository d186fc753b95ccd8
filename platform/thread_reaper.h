#pragma once

#include <functional>
#include <stop_token>

// Threads whose owner cannot wait for their end (an attach left behind by
// its bound, the close's own bound): each one runs here, and all are joined
// when the library that started them is unloaded or the process exits, each
// asked to stop just before its join, in the order they were handed over.
// One that has finished is joined when the next one comes.
namespace ThreadReaper {

void start(std::function<void(std::stop_token)> work);

} // namespace ThreadReaper
