#pragma once

#include <QWidget>

class QPainter;

// A control that draws nothing of its own: whatever it shows comes from the
// handler of its paint notification. What it leaves unpainted shows the
// parent's background.
class PaintBox : public QWidget {
    Q_OBJECT

public:
    explicit PaintBox(QWidget* parent = nullptr);

signals:
    // The painter draws on the box, in the box's coordinates.
    void paint(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
};
