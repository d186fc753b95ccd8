#include "platform/guarded_event.h"

#include "platform/exception.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct Binding {
    QPointer<QObject> window;
    ApplicationExceptionHandler handler;
};

// The installed binding: the newest window's.
Binding& installed()
{
    static Binding instance;
    return instance;
}

// Every window that installed a handler and may still be open. Once the
// installed window is gone, an error is reported by the open window in which
// it arose, so that no error is dropped while any window is open.
std::vector<Binding>& openWindows()
{
    static std::vector<Binding> windows;
    return windows;
}

void forgetClosedWindows()
{
    auto& windows = openWindows();
    windows.erase(std::remove_if(windows.begin(), windows.end(), [](const Binding& b) { return !b.window; }),
                  windows.end());
}

const Binding* bindingOf(const QObject* window)
{
    for (const Binding& b : openWindows())
        if (b.window == window)
            return &b;
    return nullptr;
}

// The installed handler while its window lives; else the handler of the open
// window that holds `sender`; else that of the newest open window.
const Binding* reporterFor(const QObject* sender)
{
    const Binding& current = installed();
    if (current.window && current.handler)
        return &current;
    forgetClosedWindows();
    for (const QObject* o = sender; o; o = o->parent())
        if (const Binding* b = bindingOf(o))
            return b;
    return openWindows().empty() ? nullptr : &openWindows().back();
}

void report(QObject* sender, const std::exception& error)
{
    const Binding* b = reporterFor(sender);
    if (!b || !b->handler)
        return;
    // The handler may open a box whose events replace the bindings.
    const ApplicationExceptionHandler handler = b->handler;
    handler(sender, error);
}

} // namespace

void setApplicationExceptionHandler(QObject* window, ApplicationExceptionHandler handler)
{
    installed() = Binding{window, handler};
    forgetClosedWindows();
    auto& windows = openWindows();
    windows.erase(std::remove_if(windows.begin(), windows.end(), [window](const Binding& b) { return b.window == window; }),
                  windows.end());
    if (window)
        windows.push_back(Binding{window, std::move(handler)});
}

void handleApplicationException(QObject* sender, std::exception_ptr error) noexcept
{
    try {
        std::rethrow_exception(std::move(error));
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        try {
            report(sender, e);
        } catch (...) {
            // The handler itself failed; nothing is left that could report it.
        }
    } catch (...) {
        try {
            report(sender, Exception(QStringLiteral("Erro desconhecido")));
        } catch (...) {
        }
    }
}
