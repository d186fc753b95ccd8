#include "shell/chrome/title_gradient.h"

#include <QColor>
#include <QPainter>
#include <QRect>

#include <algorithm>

namespace {

constexpr int kStripes = 356;
constexpr int kFilledHeight = 25;

} // namespace

int titleStripeWidth(int screenWidth, int height)
{
    return (height + 355) / (screenWidth > 1000 ? 60 : 70);
}

void paintTitleGradient(QPainter& painter, int screenWidth, int height, int barWidth)
{
    const int w = titleStripeWidth(screenWidth, height);
    // 356 stripes end at 2136 pixels; a wider bar (a screen of 4K) would show
    // the background under the white version text, so the stripes go on.
    const int stripes = w > 0 ? std::max(kStripes, (barWidth + w - 1) / w) : kStripes;
    for (int i = 0; i < stripes; ++i)
        painter.fillRect(QRect(w * i, 0, w, kFilledHeight), QColor(0, 0, i % 256));
}
