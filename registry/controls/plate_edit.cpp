#include "registry/controls/plate_edit.h"

#include "platform/exception.h"
#include "platform/guarded_event.h"
#include "registry/controls/win1252_input.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

namespace {

// Qt's form of "LLL-9999;1;_": A is a letter that must be given, 0 a digit
// that may be left out.
const QString qtMask = QStringLiteral("AAA-0000;_");
constexpr QChar blankPlace = u'_';
constexpr int letterPlaces = 3;

} // namespace

PlateEdit::PlateEdit(QWidget* parent) : QLineEdit(parent)
{
    setInputMask(qtMask);
    setMaxLength(8);
    textBeforeChange_ = text();
    Win1252Input::install(this);
    connect(this, &QLineEdit::textEdited, this, &PlateEdit::userEdited);
}

QString PlateEdit::text() const
{
    // QLineEdit::text() drops the empty places; the shown text keeps them.
    QString plate = displayText();
    plate.replace(blankPlace, u' ');
    return plate;
}

void PlateEdit::setText(const QString& plate)
{
    // Each character goes to its own place. QLineEdit::setText() would skip
    // a blank and move the characters after it to the left.
    settingText_ = true;
    QLineEdit::setText(QString());
    const int places = int(qMin(plate.size(), qsizetype(maxLength())));
    for (int i = 0; i < places; ++i) {
        const QChar c = plate.at(i);
        const bool fits = i < letterPlaces ? c.isLetter() : i > letterPlaces && c.isDigit();
        if (!fits)
            continue;
        setCursorPosition(i);
        insert(QString(c));
    }
    setCursorPosition(0);
    settingText_ = false;
    changed_ = false;
    textBeforeChange_ = text();
}

void PlateEdit::clear()
{
    setText(QString());
}

bool PlateEdit::lettersFilled() const
{
    const QString plate = text();
    for (int i = 0; i < letterPlaces; ++i) {
        if (plate.at(i) == u' ')
            return false;
    }
    return true;
}

void PlateEdit::userEdited()
{
    if (!settingText_)
        changed_ = true;
}

void PlateEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && changed_) {
        setText(textBeforeChange_);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void PlateEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Only a move to another control counts as leaving; another window
    // taking the focus (the error box itself) does not.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    if (!changed_ || validating_ || lettersFilled())
        return;

    validating_ = true;
    QApplication::beep();
    setFocus(Qt::OtherFocusReason);
    handleApplicationException(this, std::make_exception_ptr(EDBEditError(QStringLiteral(
        "Valor de entrada inválido. Use a tecla Esc para abandonar as alterações"))));
    validating_ = false;
}
