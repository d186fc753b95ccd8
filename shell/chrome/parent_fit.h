#pragma once

#include <QObject>
#include <QPointer>

class WindowChrome;
class QWidget;

// Keeps the module's window filling its parent's client area, as a maximised
// child window does, whenever the parent is resized.
class ParentFit : public QObject {
    Q_OBJECT

public:
    ParentFit(WindowChrome* chrome, QWidget* window, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<WindowChrome> chrome_;
    QPointer<QWidget> window_;
};
