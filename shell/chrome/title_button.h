#pragma once

#include <QAbstractButton>
#include <QPixmap>

class QImage;

// A flat title bar button that shows a 16 × 16 picture and never takes the
// focus, so clicking it leaves the window's active control as it was. The
// picture's magenta (255, 0, 255) is transparent.
class TitleButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit TitleButton(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    // The picture as drawn: magenta turned transparent.
    QPixmap picture() const { return picture_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap picture_;
    bool hovered_ = false;
};
