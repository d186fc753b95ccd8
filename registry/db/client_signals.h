#pragma once

namespace fbdb {

// The client library sets SIGINT and SIGTERM handlers of its own on the first
// attach of the process: they end every attachment behind the program's back
// and leave the process running. A program that answers those signals itself
// calls this before it sets its handlers, so that the library's come first
// and are replaced, instead of replacing the program's later on.
void letClientSetSignalHandlers() noexcept;

} // namespace fbdb
