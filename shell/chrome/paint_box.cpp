/*
 * Lends connected handlers a stack painter, valid only while the signal is emitted.
 */
#include "shell/chrome/paint_box.h"

#include <QPainter>

PaintBox::PaintBox(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void PaintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    emit paint(painter);
}
