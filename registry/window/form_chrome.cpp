// The window's frame events, handed to its chrome: resize layout, minimise,
// close, and the painted gradient.
#include "registry/window/form_principal.h"

#include "platform/guarded_event.h"
#include "registry/db/connection.h"
#include "shell/chrome/host_link.h"
#include "shell/chrome/window_chrome.h"

#include <QCloseEvent>
#include <QResizeEvent>

void TFormPrincipal::PaintBox1Paint(QPainter& painter)
{
    chrome_->paintTitle(painter);
}

void TFormPrincipal::FormResize()
{
    chrome_->layOut();
}

void TFormPrincipal::btMinimizarClick2()
{
    chrome_->minimise();
    runGuarded(this, [this] { FormResize(); });
    raise();
}

bool TFormPrincipal::isMinimisedInParent() const
{
    return chrome_->minimised();
}

void TFormPrincipal::restoreInParent()
{
    // After an accepted close the window is only waiting for its deletion and must not come back.
    if (closing_)
        return;
    if (chrome_->restore())
        runGuarded(this, [this] { FormResize(); });
}

void TFormPrincipal::setHostLink(HostLink& hostLink)
{
    chrome_->setHostLink(hostLink);
}

void TFormPrincipal::btFecharClick2()
{
    if (mayClose())
        close();
}

void TFormPrincipal::FormClose()
{
    // The order matters: if the disconnect raises, the host is not told, and closeEvent() sees
    // that its flag was never set.
    AIBDUV_->close();
    chrome_->hostLink().resetLibOpen();
}

void TFormPrincipal::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize can arrive before the chrome is made or ready; there is nothing to lay out then.
    if (!chrome_ || !chrome_->ready())
        return;
    chrome_->spanTitleBar();
    runGuarded(this, [this] { FormResize(); });
}

void TFormPrincipal::closeEvent(QCloseEvent* event)
{
    // A further close event before the deletion is accepted at once, without disconnecting or
    // telling the host a second time.
    if (closing_) {
        event->accept();
        return;
    }
    bool closed = false;
    runGuarded(this, [&] {
        FormClose();
        closed = true;
    });
    if (!closed) {
        // The disconnect failed: the host is not told and the window stays.
        event->ignore();
        return;
    }
    noteDroppedEdits();
    closing_ = true;
    event->accept();
    // Deferred because this object's own handler is still running; deleting it here would pull it
    // from under its callers.
    deleteLater();
}
