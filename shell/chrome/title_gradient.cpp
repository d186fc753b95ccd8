#include "shell/chrome/title_gradient.h"

#include <QColor>
#include <QPainter>
#include <QRect>

namespace {

constexpr int kStripes = 356;
constexpr int kFilledHeight = 25;

} // namespace

int titleStripeWidth(int screenWidth, int height)
{
    return (height + 355) / (screenWidth > 1000 ? 60 : 70);
}

void paintTitleGradient(QPainter& painter, int screenWidth, int height)
{
    const int w = titleStripeWidth(screenWidth, height);
    for (int i = 0; i < kStripes; ++i)
        painter.fillRect(QRect(w * i, 0, w, kFilledHeight), QColor(0, 0, i % 256));
}
