#pragma once

class TFormPrincipal;

// The client library crashes in its own shutdown when a process ends with a
// query still open on a server. Whatever order the host exits in, every
// window that is still open ends its queries, transactions and attachment
// first: when the application object goes, when the process exits, and when
// the library is unloaded.
namespace ModuleShutdown {

// Remembers an opened window; the first call sets up the hooks.
void track(TFormPrincipal& window);
// Closes the connection of every tracked window still open. Safe to call
// more than once; nothing escapes.
void closeConnections() noexcept;
// Asks every tracked window still open whether it may close, as its own
// close button asks about unsaved edits; false once one of them stays.
bool mayCloseWindows();

} // namespace ModuleShutdown
