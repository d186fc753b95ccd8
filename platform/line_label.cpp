#include "platform/line_label.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace {

// Lines measured for the width: the longest by characters. The lines of one
// text are alike, so the widest in pixels is among them.
constexpr size_t kMeasuredLines = 16;

} // namespace

LineLabel::LineLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setText(text);
    int start = 0;
    for (;;) {
        const int end = int(text.indexOf(QLatin1Char('\n'), start));
        lines_.push_back(Line{start, (end < 0 ? int(text.size()) : end) - start});
        if (end < 0)
            break;
        start = end + 1;
    }
}

int LineLabel::textWidth() const
{
    if (width_ >= 0)
        return width_;
    std::vector<Line> longest(lines_);
    const size_t n = std::min(kMeasuredLines, longest.size());
    std::partial_sort(longest.begin(), longest.begin() + ptrdiff_t(n), longest.end(),
                      [](const Line& a, const Line& b) { return a.length > b.length; });
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    const QString all = text();
    for (size_t i = 0; i < n; ++i)
        widest = std::max(widest, metrics.horizontalAdvance(all.mid(longest[i].start, longest[i].length)));
    width_ = widest + metrics.averageCharWidth();
    return width_;
}

QSize LineLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return QSize(textWidth() + margins.left() + margins.right(),
                 int(lines_.size()) * fontMetrics().lineSpacing() + margins.top() + margins.bottom());
}

QSize LineLabel::minimumSizeHint() const
{
    // As a QLabel's: all of the text, so a scroll area around it scrolls.
    return sizeHint();
}

void LineLabel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    const int spacing = fontMetrics().lineSpacing();
    const int first = std::max(0, (event->rect().top() - area.top()) / spacing);
    const int last = std::min(int(lines_.size()) - 1, (event->rect().bottom() - area.top()) / spacing);
    const QString all = text();
    for (int i = first; i <= last; ++i) {
        const QRect line(area.left(), area.top() + i * spacing, area.width(), spacing);
        style()->drawItemText(&painter, line, Qt::AlignLeft | Qt::AlignTop, palette(), isEnabled(),
                              all.mid(lines_[size_t(i)].start, lines_[size_t(i)].length), foregroundRole());
    }
}

void LineLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        width_ = -1;
    QLabel::changeEvent(event);
}
