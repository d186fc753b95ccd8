#include "registry/db/null_standard_streams.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex mutex;
int holders = 0;
int savedIn = -1; // -1: the stream was closed
int savedOut = -1;
int master = -1;

int keep(int fd)
{
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
}

void putBack(int fd, int saved)
{
    if (saved < 0) {
        ::close(fd);
        return;
    }
    ::dup2(saved, fd);
    ::close(saved);
}

// The terminal's side that the engine gets. Its other side stays open, or
// the terminal would count as hung up and no longer as a terminal; reading
// it never blocks, so with nothing typed a read ends at once. /dev/null
// when no terminal can be had.
int emptyTerminal()
{
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    int slave = -1;
    if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
        if (const char* name = ::ptsname(master))
            slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave >= 0)
        return slave;
    if (master >= 0)
        ::close(master);
    master = -1;
    return ::open("/dev/null", O_RDWR | O_CLOEXEC);
}

} // namespace

NullStandardStreams::NullStandardStreams()
{
    const std::lock_guard lock(mutex);
    if (holders++ > 0)
        return;
    std::fflush(stdout);
    savedIn = keep(STDIN_FILENO);
    savedOut = keep(STDOUT_FILENO);
    // Opened after both are kept: a closed stream gets its number.
    const int terminal = emptyTerminal();
    if (terminal < 0)
        return;
    if (terminal != STDIN_FILENO)
        ::dup2(terminal, STDIN_FILENO);
    if (terminal != STDOUT_FILENO)
        ::dup2(terminal, STDOUT_FILENO);
    if (terminal > STDOUT_FILENO)
        ::close(terminal);
}

NullStandardStreams::~NullStandardStreams()
{
    const std::lock_guard lock(mutex);
    if (--holders > 0)
        return;
    // What the engine left in stdout's buffer goes to our terminal too.
    std::fflush(stdout);
    std::clearerr(stdout);
    std::clearerr(stdin);
    putBack(STDIN_FILENO, savedIn);
    putBack(STDOUT_FILENO, savedOut);
    if (master >= 0)
        ::close(master);
    savedIn = savedOut = master = -1;
}
