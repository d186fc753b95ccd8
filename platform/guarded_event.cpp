#include "platform/guarded_event.h"

#include "platform/exception.h"

#include <cstdio>

namespace {

struct Binding {
    QPointer<QObject> window;
    ApplicationExceptionHandler handler;
};

Binding& binding()
{
    static Binding instance;
    return instance;
}

} // namespace

void setApplicationExceptionHandler(QObject* window, ApplicationExceptionHandler handler)
{
    binding() = Binding{window, std::move(handler)};
}

void handleApplicationException(QObject* sender, std::exception_ptr error) noexcept
{
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        try {
            Binding& b = binding();
            if (b.window && b.handler)
                b.handler(sender, e);
        } catch (...) {
            // The handler itself failed; nothing is left that could report it.
        }
    } catch (...) {
        try {
            Binding& b = binding();
            if (b.window && b.handler)
                b.handler(sender, Exception(QStringLiteral("Erro desconhecido")));
        } catch (...) {
        }
    }
}
