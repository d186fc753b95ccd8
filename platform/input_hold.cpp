#include "platform/input_hold.h"

#include <QCoreApplication>
#include <QEvent>
#include <utility>

InputHold::InputHold(Held held, std::function<bool(const QObject*)> takesInput)
    : held_(held),
      takesInput_(std::move(takesInput))
{
    QCoreApplication::instance()->installEventFilter(this);
}

InputHold::~InputHold()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool InputHold::reaches(const QObject* receiver) const
{
    return takesInput_ && takesInput_(receiver);
}

bool InputHold::eventFilter(QObject* receiver, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: return !reaches(receiver);
    case QEvent::TabletPress:
    case QEvent::TabletRelease: return held_ == Held::Everything && !reaches(receiver);
    case QEvent::ShortcutOverride:
        // Taken here, so that no shortcut (F5) fires.
        if (reaches(receiver))
            return false;
        event->accept();
        return true;
    case QEvent::Close: return held_ == Held::Everything && event->spontaneous() && !reaches(receiver);
    default: return QObject::eventFilter(receiver, event);
    }
}
