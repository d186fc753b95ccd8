// The window's part in error handling: it installs the application-wide
// handler and reports what escapes its event handlers.
#include "registry/window/form_principal.h"

#include "platform/guarded_event.h"
#include "shell/diagnostics/error_log.h"
#include "shell/diagnostics/exception_report.h"

#include <QDateTime>

void TFormPrincipal::FormCreate()
{
    setApplicationExceptionHandler(this, [this](QObject* sender, const std::exception& error) {
        ReportException(sender, error);
    });
}

void TFormPrincipal::ReportException(QObject* /*sender*/, const std::exception& error)
{
    reportException(this, error);
}

void TFormPrincipal::WriteErrorLog(const QString& message, const QString& className, const QString& caption,
                                   const QString& focusName) noexcept
{
    writeErrorLog(errorLogPath(), QDateTime::currentDateTime(), message, className, caption, focusName);
}
