#include "module/shutdown.h"

#include "registry/db/connection.h"
#include "registry/window/form_principal.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <cstdlib>

namespace {

QList<QPointer<TFormPrincipal>>& windows()
{
    // Never destroyed: the exit hook reads it after static objects are gone.
    static auto* open = new QList<QPointer<TFormPrincipal>>;
    return *open;
}

void closeConnectionsOnExit()
{
    // At exit, or at the library's unload: the post routine must not run
    // into unloaded code later.
    if (QCoreApplication::instance())
        qRemovePostRoutine(ModuleShutdown::closeConnections);
    ModuleShutdown::closeConnections();
}

} // namespace

namespace ModuleShutdown {

void track(TFormPrincipal& window)
{
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        // Runs before the application object goes, while the windows and
        // their widgets still exist.
        qAddPostRoutine(closeConnections);
        // In a shared library this runs at exit and at unload, both before
        // the client library's own shutdown, which was loaded earlier.
        std::atexit(closeConnectionsOnExit);
    }
    windows().removeIf([](const QPointer<TFormPrincipal>& gone) { return gone.isNull(); });
    windows().append(&window);
}

void closeConnections() noexcept
{
    const QList<QPointer<TFormPrincipal>> open = windows();
    for (const QPointer<TFormPrincipal>& window : open) {
        if (!window || !window->AIBDUV())
            continue;
        try {
            window->AIBDUV()->close();
        } catch (...) {
            // Whatever the server says, the attachment is gone afterwards.
        }
    }
}

bool mayCloseWindows()
{
    const QList<QPointer<TFormPrincipal>> open = windows();
    for (const QPointer<TFormPrincipal>& window : open) {
        if (window && !window->mayClose())
            return false;
    }
    return true;
}

} // namespace ModuleShutdown
