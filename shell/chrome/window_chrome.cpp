/*
 * Lays out the title bar, paints its gradient and hides or restores the window within its parent.
 * On a resize, spanTitleBar has to run before layOut, which measures from the paint box's right
 * edge. The minimise toggle belongs to the host link and is shared by minimise, which sets it, and
 * layOut, which reports and inverts it.
 */
#include "shell/chrome/window_chrome.h"

#include "shell/chrome/host_link.h"
#include "shell/chrome/paint_box.h"
#include "shell/chrome/title_button.h"
#include "shell/chrome/title_gradient.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

WindowChrome::WindowChrome(QWidget* window, HostLink& hostLink)
    : QObject(window),
      window_(window),
      hostLink_(&hostLink)
{
    setObjectName(QStringLiteral("WindowChrome"));
}

void WindowChrome::paintTitle(QPainter& painter) const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the width counts as 0, which selects the wider divisor, 70, and so narrower
    // stripes.
    const int screenWidth = screen ? screen->geometry().width() : 0;
    paintTitleGradient(painter, screenWidth, titleBar_.paintBox->height(), titleBar_.paintBox->width());
}

void WindowChrome::spanTitleBar()
{
    // The paint box is aligned to the top: it always spans the client width.
    titleBar_.paintBox->setGeometry(0, 0, window_->width(), titleBar_.paintBox->height());
}

void WindowChrome::layOut()
{
    const int width = titleBar_.paintBox->width();
    // For a bar 1000 pixels wide the close button goes to 974, the minimise button to 948 and the
    // version to 730.
    titleBar_.closeButton->move(width - 26, titleBar_.closeButton->y());
    titleBar_.minimiseButton->move(width - 52, titleBar_.minimiseButton->y());
    titleBar_.version->move(width - 270, titleBar_.version->y());
    content_->move(window_->width() / 2 - content_->width() / 2, content_->y());

    // After minimise the toggle is 1, so the next layout reports true and leaves 0; the one after
    // reports false and leaves 1. An extra or missing call therefore swaps what the host is told.
    std::uint8_t& toggle = hostLink_->minimiseToggle();
    hostLink_->enabledL1(toggle == 1);
    toggle ^= 1;
}

void WindowChrome::minimise()
{
    hostLink_->minimiseToggle() = 1;
    minimised_ = true;
    window_->hide();
}

bool WindowChrome::restore()
{
    const bool wasMinimised = minimised_;
    minimised_ = false;
    // Taken before fitToParent, since the comparison below needs the old geometry.
    const QRect before = window_->geometry();
    fitToParent();
    window_->show();
    window_->raise();
    // A change of size raises its own resize event; a change of state alone
    // must raise one too.
    return wasMinimised && window_->geometry() == before;
}

void WindowChrome::fitToParent()
{
    if (QWidget* parent = window_->parentWidget())
        window_->setGeometry(parent->rect());
}
