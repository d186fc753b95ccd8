/*
 * Both functions first take the frame allowance off the free area, so the contents they place
 * leave room for the title bar and borders.
 */
#include "host/window_placement.h"

#include <QMargins>
#include <QtGlobal>

namespace {

// Room for a title bar and borders that are unknown until the window shows.
const QMargins FrameAllowance(8, 32, 8, 8);

} // namespace

WindowPlacement firstPlacement(const QRect& available, const QSize& preferred)
{
    const QRect inside = available.marginsRemoved(FrameAllowance);
    if (preferred.width() <= inside.width() && preferred.height() <= inside.height()) {
        QRect geometry(QPoint(), preferred);
        geometry.moveCenter(inside.center());
        return {geometry, false};
    }
    return {inside, true};
}

QRect keptOnScreen(const QRect& available, const QRect& geometry)
{
    const QRect inside = available.marginsRemoved(FrameAllowance);
    QRect kept(geometry.topLeft(), geometry.size().boundedTo(inside.size()));
    // QRect's right() is left + width - 1, hence the + 1: inside 8..1911, a width of 800 allows a
    // left edge up to 1112. The size was cut first, so the bounds cannot cross.
    kept.moveLeft(qBound(inside.left(), kept.left(), inside.right() - kept.width() + 1));
    kept.moveTop(qBound(inside.top(), kept.top(), inside.bottom() - kept.height() + 1));
    return kept;
}
