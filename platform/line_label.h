#pragma once

#include <QLabel>
#include <QString>
#include <vector>

// A label for a long plain text: it measures and paints only the lines in
// view, where a QLabel lays out the whole text for its size and every paint
// (a notice of thousands of vehicles took most of the module's opening).
// text() gives the whole text, as a QLabel's does. Like a selectable label,
// it selects with the mouse and copies with Ctrl+C; Ctrl+A selects it all.
class LineLabel : public QLabel {
public:
    explicit LineLabel(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int lineCount() const { return int(lines_.size()); }
    QString selectedText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Line {
        int start;
        int length;
    };
    int textWidth() const;
    int lineAt(int y) const;
    // The position in the text under a point, between two characters.
    int positionAt(QPoint point) const;
    int xOf(const Line& line, int position) const;
    void select(int anchor, int cursor);
    void copy() const;

    std::vector<Line> lines_;
    mutable int width_ = -1; // of the widest line, measured on first need
    int anchor_ = 0; // the selection: from anchor_ to cursor_
    int cursor_ = 0;
    bool dragging_ = false;
};
