#pragma once

#include <QLabel>
#include <QString>
#include <vector>

// A label for a long plain text: it measures and paints only the lines in
// view, where a QLabel lays out the whole text for its size and every paint
// (a notice of thousands of vehicles took most of the module's opening).
// text() gives the whole text, as a QLabel's does.
class LineLabel : public QLabel {
public:
    explicit LineLabel(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int lineCount() const { return int(lines_.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Line {
        int start;
        int length;
    };
    int textWidth() const;

    std::vector<Line> lines_;
    mutable int width_ = -1; // of the widest line, measured on first need
};
