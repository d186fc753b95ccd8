/*
 * Sizes the window to its parent at construction and again on each parent resize seen through an
 * event filter, except while the chrome is minimised.
 */
#include "shell/chrome/parent_fit.h"

#include "shell/chrome/window_chrome.h"

#include <QEvent>
#include <QWidget>

ParentFit::ParentFit(WindowChrome* chrome, QWidget* window, QWidget* parent)
    : QObject(window),
      chrome_(chrome),
      window_(window)
{
    setObjectName(QStringLiteral("ParentFit"));
    parent->installEventFilter(this);
    window->setGeometry(parent->rect());
}

bool ParentFit::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed, never consumed, so the parent still handles its own resize.
    if (event->type() == QEvent::Resize && window_ && chrome_ && watched == window_->parentWidget()
        && !chrome_->minimised())
        window_->setGeometry(window_->parentWidget()->rect());
    return QObject::eventFilter(watched, event);
}
