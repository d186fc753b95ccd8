/*
 * Shows a plain text as lines of equal height and lets the user select part of it. The constructor
 * splits the text once into offsets and lengths; sizing, painting and hit testing combine that
 * table with text(), so it holds only while the text stays as constructed. Mouse handlers turn a
 * point into text offsets through positionAt() or lineAt() and pass them to select(), which stores
 * the pair and asks for a repaint. paintEvent() and copy() then read the same pair.
 */
#include "platform/line_label.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <algorithm>

namespace {

// Lines measured for the width: the longest by characters. The lines of one
// text are alike, so the widest in pixels is among them.
constexpr size_t kMeasuredLines = 16;

} // namespace

LineLabel::LineLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Key events go to the focused widget, so a click has to give the label the focus before the
    // copy and select-all keys reach it.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    setText(text);
    int start = 0;
    // An empty text still gives one line {0, 0}, so lines_ is never empty and lineAt() has a line
    // to return. "ab\ncd" gives {0, 2} and {3, 2}; a line end at the very end of the text adds an
    // empty last line.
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
    // Sorted as a copy, because lines_ has to stay in text order for painting and hit testing.
    std::vector<Line> longest(lines_);
    const size_t n = std::min(kMeasuredLines, longest.size());
    std::partial_sort(longest.begin(), longest.begin() + ptrdiff_t(n), longest.end(),
                      [](const Line& a, const Line& b) { return a.length > b.length; });
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    const QString all = text();
    for (size_t i = 0; i < n; ++i)
        widest = std::max(widest, metrics.horizontalAdvance(all.mid(longest[i].start, longest[i].length)));
    // The extra character leaves room for the mark that paintEvent() draws behind a selected line
    // break.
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
    const int from = std::min(anchor_, cursor_);
    const int to = std::max(anchor_, cursor_);
    for (int i = first; i <= last; ++i) {
        const Line& line = lines_[size_t(i)];
        const QRect box(area.left(), area.top() + i * spacing, area.width(), spacing);
        const QString shown = all.mid(line.start, line.length);
        style()->drawItemText(&painter, box, Qt::AlignLeft | Qt::AlignTop, palette(), isEnabled(), shown,
                              foregroundRole());
        // The selected part of the line, over the highlight; a selection
        // that runs on past the line's end marks its break too.
        const int start = std::max(from, line.start);
        const int end = std::min(to, line.start + line.length);
        // Skips a line the selection misses or merely touches. For a line at 3 of length 2, a
        // selection 2..3 ends where the line starts and is skipped, while 5..6 covers just its
        // break and is still marked.
        if (from == to || start > end || (start == end && to <= end))
            continue;
        const int left = xOf(line, start);
        const int right = to > line.start + line.length ? xOf(line, end) + fontMetrics().averageCharWidth()
                                                        : xOf(line, end);
        const QRect marked(left, box.top(), right - left, spacing);
        // The whole line is drawn again in the highlight colour but clipped to the marked part, so
        // the glyphs keep their places. The restore drops the clip before the next line is
        // painted.
        painter.save();
        painter.fillRect(marked, palette().brush(QPalette::Highlight));
        painter.setClipRect(marked);
        style()->drawItemText(&painter, box, Qt::AlignLeft | Qt::AlignTop, palette(), isEnabled(), shown,
                              QPalette::HighlightedText);
        painter.restore();
    }
}

// Points above the text give the first line and points below it the last, so a drag that leaves
// the label still finds a valid line.
int LineLabel::lineAt(int y) const
{
    const int line = (y - contentsRect().top()) / fontMetrics().lineSpacing();
    return std::clamp(y < contentsRect().top() ? 0 : line, 0, int(lines_.size()) - 1);
}

// `position` counts from the start of the whole text, not of the line, and must not lie before
// line.start.
int LineLabel::xOf(const Line& line, int position) const
{
    return contentsRect().left() + fontMetrics().horizontalAdvance(text().mid(line.start, position - line.start));
}

int LineLabel::positionAt(QPoint point) const
{
    const Line& line = lines_[size_t(lineAt(point.y()))];
    // The widths of a line's beginnings grow with their length: bisect.
    int low = 0;
    int high = line.length;
    while (low < high) {
        // Rounded up so that low = middle always advances; rounded down, low 3 and high 4 would
        // repeat forever.
        const int middle = (low + high + 1) / 2;
        const int before = xOf(line, line.start + middle - 1);
        const int after = xOf(line, line.start + middle);
        // The middle of a character decides which side of it the point belongs to. With characters
        // 10 wide from 0, a line of 4 and x = 16: the second character's middle is 15, so low
        // becomes 2; the third's is 25, so high becomes 2, and the result is 2.
        if ((before + after) / 2 <= point.x())
            low = middle;
        else
            high = middle - 1;
    }
    return line.start + low;
}

void LineLabel::select(int anchor, int cursor)
{
    if (anchor == anchor_ && cursor == cursor_)
        return;
    anchor_ = anchor;
    cursor_ = cursor;
    update();
}

QString LineLabel::selectedText() const
{
    const int from = std::min(anchor_, cursor_);
    return text().mid(from, std::max(anchor_, cursor_) - from);
}

void LineLabel::copy() const
{
    // Cut from the whole text, so a selection over several lines keeps its line breaks. An empty
    // one leaves the clipboard as it was.
    const QString selected = selectedText();
    if (!selected.isEmpty())
        QApplication::clipboard()->setText(selected);
}

void LineLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QLabel::mousePressEvent(event);
    const int position = positionAt(event->position().toPoint());
    // With Shift the old anchor stays and only the cursor end moves, which extends the selection.
    select(event->modifiers() & Qt::ShiftModifier ? anchor_ : position, position);
    dragging_ = true;
}

void LineLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return QLabel::mouseMoveEvent(event);
    // The point is in the label's own coordinates, which ensureVisible() expects. QScrollArea puts
    // its widget inside a viewport, so the scroll area is the label's grandparent.
    const QPoint point = event->position().toPoint();
    select(anchor_, positionAt(point));
    // Dragging past the edge of the box scrolls the text along.
    if (auto* scroll = qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
        scroll->ensureVisible(point.x(), point.y(), 0, fontMetrics().lineSpacing());
}

void LineLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
    QLabel::mouseReleaseEvent(event);
}

void LineLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QLabel::mouseDoubleClickEvent(event);
    const Line& line = lines_[size_t(lineAt(event->position().toPoint().y()))];
    // Selects the line without its break. dragging_ is not set here, so moving the mouse before
    // the release leaves the line selected.
    select(line.start, line.start + line.length);
}

void LineLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        select(0, int(text().size()));
    } else {
        // Enter, Escape and the rest are the box's.
        event->ignore();
    }
}

void LineLabel::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QStringLiteral("&Copiar"), [this] { copy(); });
    copyAction->setEnabled(anchor_ != cursor_);
    menu.addAction(QStringLiteral("Selecionar &tudo"), [this] { select(0, int(text().size())); });
    menu.exec(event->globalPos());
}

void LineLabel::changeEvent(QEvent* event)
{
    // The cached width depends on the font and is measured again at the next size request; the
    // line table depends on the text alone and stays.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        width_ = -1;
    QLabel::changeEvent(event);
}
