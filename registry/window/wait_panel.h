#pragma once

#include "registry/db/wait_observer.h"

#include <QFrame>
#include <QPointer>

class Connection;
class QLabel;
class QPushButton;

// A small panel inside the module's window, shown while a call to the
// server has waited more than a second: the seconds waited and "Cancelar",
// which ends the wait at once. Not a box: the window's boxes stay as they are.
class WaitPanel : public QFrame, public WaitObserver {
public:
    WaitPanel(QWidget& window, Connection& connection);
    ~WaitPanel() override;

    // Made for `window` and watching its connection's calls.
    static WaitPanel* install(QWidget& window, Connection& connection);

    void waitShown() override;
    void waited(int seconds) override;
    void waitEnded() override;
    bool takesInput(const QObject* receiver) const override;

private:
    void place();

    // The window frees its connection before its children.
    QPointer<Connection> connection_;
    QLabel* seconds_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
