#include "shell/diagnostics/exception_report.h"

#include "platform/exception.h"
#include "platform/message_box.h"
#include "shell/diagnostics/error_log.h"
#include "shell/diagnostics/null_validation.h"

#include <QDateTime>
#include <QWidget>

namespace {

// Other std::exceptions carry no class name of ours; the log still needs one.
const char* const ForeignClassName = "Exception";

// The control that holds the focus, by its component name. Some controls hand
// their focus to an inner part of their own (a page control to its tab bar);
// such parts carry no name or one of the toolkit's "qt_" names, and the name
// wanted is that of the control they belong to.
QString focusNameOf(const QWidget* window)
{
    for (const QWidget* w = window ? window->focusWidget() : nullptr; w && w != window; w = w->parentWidget()) {
        const QString name = w->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            return name;
    }
    return {};
}

} // namespace

void reportException(QWidget* window, const std::exception& error) noexcept
{
    try {
        const auto* own = dynamic_cast<const Exception*>(&error);
        if (dynamic_cast<const EAbort*>(&error))
            return;
        const QString message = own ? own->message() : QString::fromUtf8(error.what());

        // Qt keeps the window's last focused control even while it is inactive.
        const QString focusName = focusNameOf(window);

        if (TranslateNullValidation(window, message))
            return;

        const QString caption = window ? window->windowTitle() : QString();
        const QString className = QString::fromLatin1(own ? own->className() : ForeignClassName);
        writeErrorLog(errorLogPath(), QDateTime::currentDateTime(), message, className, caption, focusName);

        MessageBox::information(window, message + QStringLiteral("\r\rPara mais informações fale com o Administrador do Sistema"));
    } catch (...) {
        // A failure while reporting has nowhere left to go.
    }
}
