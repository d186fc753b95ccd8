#pragma once

class HostWindow;

// SIGTERM, SIGINT and SIGHUP: a desktop logout, `kill`, Ctrl+C in a terminal,
// the terminal closed. A signal the process was started with ignored (nohup,
// a background job) stays ignored.
namespace TerminationSignals {

// A run with a window. Each of the three closes `window` as its close button
// does, from the event loop: boxes still open are answered as by Escape, the
// open modules close through their close handlers without asking about
// unsaved edits (each names on stderr what it drops), the settings are saved,
// and the process exits 0. A close that has not ended after 4.5 s ends with
// the process all the same. A second signal ends the process at once.
void closeOnSignal(HostWindow& window);

// A command without a window. The first signal is noted for the command to
// stop at its next step (requested()); a second ends the process at once.
void stopOnSignal();

// The number of the first signal received, 0 while none has come.
int requested() noexcept;

} // namespace TerminationSignals
