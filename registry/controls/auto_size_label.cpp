/*
 * Keeps a label at its size hint; fit() resizes only on a difference, which ends the recursion
 * through resizeEvent().
 */
#include "registry/controls/auto_size_label.h"

#include <QEvent>
#include <QResizeEvent>

void AutoSizeLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fit();
}

void AutoSizeLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void AutoSizeLabel::fit()
{
    const QSize wanted = sizeHint();
    if (size() != wanted)
        resize(wanted);
}
