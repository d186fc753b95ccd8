#pragma once

#include <QColor>
#include <QLineEdit>

// A flat single-line edit: its background follows the focus and the enabled
// state, a two-pixel frame turns dark blue under the mouse or with the focus,
// and one chosen character (Enter by default) moves the focus on as Tab does.
class TEditXP : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QColor ColorOnFocus READ colorOnFocus WRITE setColorOnFocus)
    Q_PROPERTY(QColor ColorOnNotFocus READ colorOnNotFocus WRITE setColorOnNotFocus)
    Q_PROPERTY(QColor ColorNotEnabled READ colorNotEnabled WRITE setColorNotEnabled)
    Q_PROPERTY(QChar EditKeyByTab READ editKeyByTab WRITE setEditKeyByTab)

public:
    explicit TEditXP(QWidget* parent = nullptr);

    QColor colorOnFocus() const { return colorOnFocus_; }
    void setColorOnFocus(const QColor& color);
    QColor colorOnNotFocus() const { return colorOnNotFocus_; }
    void setColorOnNotFocus(const QColor& color);
    QColor colorNotEnabled() const { return colorNotEnabled_; }
    void setColorNotEnabled(const QColor& color);
    QChar editKeyByTab() const { return editKeyByTab_; }
    void setEditKeyByTab(QChar key) { editKeyByTab_ = key; }

    // The background now shown (one of the three colours above).
    QColor backgroundColor() const { return background_; }
    bool isHot() const { return hot_; }

signals:
    void OnEnter(QObject* sender);
    void OnExit(QObject* sender);

protected:
    // A typed character on its way into the box; false consumes it. Keys that
    // type nothing (Delete, the cursor keys) never come here.
    virtual bool acceptCharacter(QChar key);
    // Between the background change and OnExit when the focus leaves.
    virtual void focusLeaving() { }

    // The background for the present state: focus, enabled, disabled.
    void updateBackground();

    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setBackground(const QColor& color);

    QColor colorOnFocus_;
    QColor colorOnNotFocus_;
    QColor colorNotEnabled_;
    QChar editKeyByTab_ = QChar(u'\r');
    QColor background_;
    bool hot_ = false;
    // Set by a focus that came from a click, so the click that follows keeps
    // the whole text selected instead of placing the caret.
    bool selectAllOnClick_ = false;
};
