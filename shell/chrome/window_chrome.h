#pragma once

#include <QObject>
#include <QPointer>

class HostLink;
class PaintBox;
class QLabel;
class QPainter;
class QWidget;
class TitleButton;

// The frameless window's own frame: the title bar's layout and gradient,
// minimising into the parent and coming back, and filling the parent's
// client area. The window owns it and forwards its events to it.
class WindowChrome : public QObject {
    Q_OBJECT

public:
    struct TitleBar {
        PaintBox* paintBox = nullptr;
        TitleButton* closeButton = nullptr;
        TitleButton* minimiseButton = nullptr;
        QLabel* version = nullptr;
    };

    WindowChrome(QWidget* window, HostLink& hostLink);

    void setTitleBar(const TitleBar& titleBar) { titleBar_ = titleBar; }
    void setContent(QWidget* content) { content_ = content; }
    void setHostLink(HostLink& hostLink) { hostLink_ = &hostLink; }
    HostLink& hostLink() const { return *hostLink_; }
    bool ready() const { return titleBar_.paintBox && content_; }

    // The gradient, as wide as the screen allows.
    void paintTitle(QPainter& painter) const;
    // The title bar spans the window's width.
    void spanTitleBar();
    // Right-edge layout, the content centred, and the host told: EnabledL1
    // gets whether the toggle was 1, then the toggle inverts.
    void layOut();

    // A child window minimises by hiding; the caller raises the resize event.
    void minimise();
    bool minimised() const { return minimised_; }
    // Shows the window again filling its parent. True when only its state
    // changed, so the caller must raise the resize event itself.
    bool restore();
    void fitToParent();

private:
    QWidget* window_;
    HostLink* hostLink_;
    TitleBar titleBar_;
    QPointer<QWidget> content_;
    bool minimised_ = false;
};
