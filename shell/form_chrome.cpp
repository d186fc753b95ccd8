// The window's own title bar and frame behaviour: resize layout, minimise,
// close, and the painted gradient.
#include "registry/form_principal.h"

#include "module/host_calls.h"
#include "module/module_state.h"
#include "platform/guarded_event.h"
#include "registry/db/connection.h"
#include "shell/paint_box.h"
#include "shell/title_button.h"
#include "shell/title_gradient.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QTabWidget>

void TFormPrincipal::PaintBox1Paint(QPainter& painter)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 0;
    paintTitleGradient(painter, screenWidth, PaintBox1->height());
}

void TFormPrincipal::FormResize()
{
    const int width = PaintBox1->width();
    btFechar->move(width - 26, btFechar->y());
    btMinimizar->move(width - 52, btMinimizar->y());
    LVersao->move(width - 270, LVersao->y());
    PageControl2->move(this->width() / 2 - PageControl2->width() / 2, PageControl2->y());

    std::uint8_t& toggle = ModuleState::minimiseToggle();
    HostCalls::EnabledL1(toggle == 1);
    toggle ^= 1;
}

void TFormPrincipal::btMinimizarClick2()
{
    ModuleState::minimiseToggle() = 1;
    // A child window minimises by hiding; it reports the change as a resize.
    minimisedInParent_ = true;
    hide();
    runGuarded(this, [this] { FormResize(); });
    raise();
}

void TFormPrincipal::restoreInParent()
{
    if (closing_)
        return;
    const bool wasMinimised = minimisedInParent_;
    minimisedInParent_ = false;
    const QRect before = geometry();
    fitToParent();
    show();
    raise();
    // A change of size raises its own resize event; a change of state alone
    // must raise one too.
    if (wasMinimised && geometry() == before)
        runGuarded(this, [this] { FormResize(); });
}

void TFormPrincipal::fitToParent()
{
    if (QWidget* parent = parentWidget())
        setGeometry(parent->rect());
}

void TFormPrincipal::btFecharClick2()
{
    close();
}

void TFormPrincipal::FormClose()
{
    AIBDUV->close();
    HostCalls::ResetLibOpen();
}

void TFormPrincipal::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The paint box is aligned to the top: it always spans the client width.
    if (PaintBox1)
        PaintBox1->setGeometry(0, 0, width(), PaintBox1->height());
    if (PaintBox1 && PageControl2)
        runGuarded(this, [this] { FormResize(); });
}

void TFormPrincipal::closeEvent(QCloseEvent* event)
{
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
    closing_ = true;
    event->accept();
    deleteLater();
}
