#pragma once

#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <utility>

// Qt lets no exception pass through its event loop, so every bound event
// handler runs inside runGuarded(), which hands what escapes to the one
// application-wide handler. The window that installed it may be gone by then;
// the binding is kept through a QPointer, so a late exception never touches it.
using ApplicationExceptionHandler = std::function<void(QObject* sender, const std::exception& error)>;

// Replaces the application-wide binding (window, handler). The handler is
// called only while `window` is alive. Each window's handler is kept as well:
// once the installed window is gone, an error is reported by the open window
// that holds its sender (by QObject parents), else by the newest open window.
void setApplicationExceptionHandler(QObject* window, ApplicationExceptionHandler handler);

// Hands an escaped exception to the installed handler. EAbort is dropped here.
// With no window open the exception is dropped without touching anything.
void handleApplicationException(QObject* sender, std::exception_ptr error) noexcept;

template <class F>
void runGuarded(QObject* sender, F&& handler) noexcept
{
    try {
        std::forward<F>(handler)();
    } catch (...) {
        handleApplicationException(sender, std::current_exception());
    }
}

// Connects `signal` of `sender` so that `handler` runs guarded.
template <class Sender, class Signal, class Handler>
QMetaObject::Connection bindGuarded(Sender* sender, Signal signal, QObject* context, Handler handler)
{
    return QObject::connect(sender, signal, context, [sender, handler](auto&&... args) {
        runGuarded(sender, [&] { handler(std::forward<decltype(args)>(args)...); });
    });
}
