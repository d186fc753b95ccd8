/*
 * Draws a flat button from three states: hovered, pressed and disabled. setPicture prepares the
 * masked pixmap once, the enter and leave events record hovering, and paintEvent draws the frame
 * and then the picture over it.
 */
#include "shell/chrome/title_button.h"

#include <QEnterEvent>
#include <QImage>
#include <QPainter>

namespace {

const QColor kTransparentColour(255, 0, 255);

} // namespace

TitleButton::TitleButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void TitleButton::setPicture(const QImage& picture)
{
    // Dropping any alpha channel first leaves plain colours, so the exact comparison with magenta
    // decides alone what is transparent.
    QPixmap pixmap = QPixmap::fromImage(picture.convertToFormat(QImage::Format_RGB32));
    pixmap.setMask(pixmap.createMaskFromColor(kTransparentColour, Qt::MaskInColor));
    picture_ = pixmap;
    update();
}

QSize TitleButton::sizeHint() const
{
    return {26, 21};
}

void TitleButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TitleButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TitleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool pressed = isDown();
    if ((hovered_ && isEnabled()) || pressed) {
        // A faint frame over the gradient: lit while hovered, sunk while pressed.
        const QRect frame = rect().adjusted(0, 0, -1, -1);
        painter.setPen(QColor(255, 255, 255, pressed ? 60 : 110));
        painter.setBrush(QColor(255, 255, 255, pressed ? 20 : 40));
        painter.drawRect(frame);
    }
    if (picture_.isNull())
        return;
    // At the hinted size of 26 by 21, a 16 pixel picture lands at (5, 2), or at (6, 3) while
    // pressed.
    QPoint topLeft((width() - picture_.width()) / 2, (height() - picture_.height()) / 2);
    if (pressed)
        topLeft += QPoint(1, 1);
    if (!isEnabled())
        painter.setOpacity(0.5);
    painter.drawPixmap(topLeft, picture_);
}
