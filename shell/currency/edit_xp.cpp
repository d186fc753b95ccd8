#include "shell/currency/edit_xp.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>

namespace {

const QColor kFrameLit(0, 56, 115);
const QColor kFrameDim(128, 128, 128);

// The characters that a key types, as the box's key-press event knows them:
// Ctrl with a letter types its control character (Ctrl+V is 22), Enter is a
// carriage return, and Delete and the cursor keys type nothing at all.
QString typedCharacters(const QKeyEvent& event)
{
    const int key = event.key();
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (key == Qt::Key_Delete)
        return {};
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return QString(QChar(u'\r'));
    if (key == Qt::Key_Backspace)
        return QString(QChar(u'\b'));
    if (key == Qt::Key_Escape)
        return QString(QChar(0x1b));
    if ((modifiers & Qt::ControlModifier) && !(modifiers & (Qt::AltModifier | Qt::MetaModifier))
        && key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(char16_t(key - Qt::Key_A + 1)));
    QString text = event.text();
    text.remove(QChar(0x7f));
    return text;
}

} // namespace

TEditXP::TEditXP(QWidget* parent)
    : QLineEdit(parent),
      colorOnFocus_(255, 255, 255),
      colorOnNotFocus_(QApplication::palette().color(QPalette::ToolTipBase)),
      colorNotEnabled_(QApplication::palette().color(QPalette::Button))
{
    setBackground(colorOnNotFocus_);
}

void TEditXP::setColorOnFocus(const QColor& color)
{
    colorOnFocus_ = color;
    updateBackground();
}

void TEditXP::setColorOnNotFocus(const QColor& color)
{
    colorOnNotFocus_ = color;
    updateBackground();
}

void TEditXP::setColorNotEnabled(const QColor& color)
{
    colorNotEnabled_ = color;
    updateBackground();
}

void TEditXP::setBackground(const QColor& color)
{
    background_ = color;
    QPalette colours = palette();
    colours.setColor(QPalette::Base, color);
    setPalette(colours);
}

void TEditXP::updateBackground()
{
    if (hasFocus())
        setBackground(colorOnFocus_);
    else if (isEnabled())
        setBackground(colorOnNotFocus_);
    else
        setBackground(colorNotEnabled_);
}

bool TEditXP::acceptCharacter(QChar)
{
    return true;
}

void TEditXP::keyPressEvent(QKeyEvent* event)
{
    const QString typed = typedCharacters(*event);
    if (typed.size() == 1 && typed.at(0) == editKeyByTab_) {
        // Through the window's tab order, exactly as the Tab key goes.
        focusNextChild();
        event->accept();
        return;
    }
    for (const QChar c : typed) {
        if (!acceptCharacter(c)) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TEditXP::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // A context menu closing gives the focus back; the user is still editing.
    if (event->reason() == Qt::PopupFocusReason) {
        update();
        return;
    }
    selectAll();
    selectAllOnClick_ = event->reason() == Qt::MouseFocusReason;
    setBackground(colorOnFocus_);
    emit OnEnter(this);
    setBackground(colorOnFocus_);
    update();
}

void TEditXP::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    selectAllOnClick_ = false;
    // Opening a context menu is no leaving: the typed text must survive it.
    if (event->reason() == Qt::PopupFocusReason) {
        update();
        return;
    }
    setBackground(colorOnNotFocus_);
    focusLeaving();
    emit OnExit(this);
    setBackground(colorOnNotFocus_);
    update();
}

void TEditXP::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        setBackground(isEnabled() ? colorOnNotFocus_ : colorNotEnabled_);
}

void TEditXP::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    const bool lit = hot_ || hasFocus();
    painter.setPen(lit ? kFrameLit : kFrameDim);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(lit ? kFrameLit : background_);
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

void TEditXP::enterEvent(QEnterEvent* event)
{
    QLineEdit::enterEvent(event);
    hot_ = true;
    update();
}

void TEditXP::leaveEvent(QEvent* event)
{
    QLineEdit::leaveEvent(event);
    hot_ = false;
    update();
}

// The click that gave the focus would otherwise put the caret where it hit
// and drop the selection that focusInEvent made.
void TEditXP::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    if (selectAllOnClick_)
        selectAll();
}

void TEditXP::mouseMoveEvent(QMouseEvent* event)
{
    if (selectAllOnClick_ && event->buttons() != Qt::NoButton)
        return;
    QLineEdit::mouseMoveEvent(event);
}

void TEditXP::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (selectAllOnClick_)
        selectAll();
    selectAllOnClick_ = false;
}
