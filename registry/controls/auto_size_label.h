#pragma once

#include <QLabel>

// A label that is always as large as its text: after a change of font (the
// resolution scaling gives every label a larger one) and after any resize.
class AutoSizeLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit();
};
