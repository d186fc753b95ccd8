#pragma once

// While one lives, the process's stdin and stdout are a terminal of our own
// that nobody types into. The embedded engine runs its backup and restore in
// this process, and there, when a backup file ends early, it asks for the
// next volume ("Press return to reopen that file...") on stdin and stdout,
// or on the user's own terminal (/dev/tty) when they are not terminals: an
// open pipe or a terminal would keep it waiting for ever, and the prompt
// would land in our output. On ours it reads nothing at once and gives up.
// Nested and concurrent ones share the terminal; the last one puts the
// streams back.
class NullStandardStreams {
public:
    NullStandardStreams();
    ~NullStandardStreams();
    NullStandardStreams(const NullStandardStreams&) = delete;
    NullStandardStreams& operator=(const NullStandardStreams&) = delete;
};
