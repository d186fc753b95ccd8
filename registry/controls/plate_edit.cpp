#include "registry/controls/plate_edit.h"

#include "platform/exception.h"
#include "platform/guarded_event.h"
#include "registry/controls/win1252_input.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>

#include <utility>

namespace {

// Qt's form of "LLL-9999;1;_": A is a letter that must be given, 0 a digit
// that may be left out, n a letter or digit that may be left out (the fifth
// place of a Mercosul plate).
const QString qtMask = QStringLiteral("AAA-0n00;_");
constexpr QChar blankPlace = u'_';
constexpr int letterPlaces = 3;
constexpr int hyphenPlace = 3;
constexpr int mercosulPlace = 5;
constexpr int plateLength = 8;

bool fitsPlace(int place, QChar c)
{
    if (place < letterPlaces)
        return c.isLetter();
    if (place == mercosulPlace)
        return c.isLetterOrNumber();
    return place > hyphenPlace && c.isDigit();
}

// Keys that would change the text: they end the showing of a stored plate.
bool editsText(const QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut))
        return true;
    const QString typed = event->text();
    return !typed.isEmpty() && typed.at(0).isPrint();
}

} // namespace

// While a stored plate is shown unmasked, only code may change it: a paste
// from the menu or a drop would otherwise edit it without the mask.
class PlateValidator : public Win1252Validator {
public:
    explicit PlateValidator(PlateEdit* plate)
        : Win1252Validator(plate),
          plate_(plate) { }

    State validate(QString& input, int& pos) const override
    {
        if (plate_->showsStoredPlate_ && !plate_->settingText_)
            return Invalid;
        return Win1252Validator::validate(input, pos);
    }

private:
    const PlateEdit* plate_;
};

PlateEdit::PlateEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setInputMask(qtMask);
    setMaxLength(plateLength);
    textBeforeChange_ = plate();
    setValidator(new PlateValidator(this));
    connect(this, &QLineEdit::textEdited, this, &PlateEdit::userEdited);
    connect(this, &QLineEdit::textChanged, this, &PlateEdit::textChangedBy);
}

QString PlateEdit::plate() const
{
    if (showsStoredPlate_)
        return QLineEdit::text();
    // QLineEdit::text() drops the empty places; the shown text keeps them.
    QString plate = displayText();
    plate.replace(blankPlace, u' ');
    return plate;
}

void PlateEdit::setPlate(const QString& plate)
{
    settingText_ = true;
    fillMask(plate);
    // An empty text is the empty plate; anything else must read back as given.
    if (!plate.isEmpty() && this->plate() != plate)
        showStoredPlate(plate);
    setCursorPosition(0);
    settingText_ = false;
    changed_ = false;
    textBeforeChange_ = this->plate();
}

void PlateEdit::setStoredPlate(const QString& plate)
{
    setPlate(plate);
    if (!plate.isEmpty())
        return;
    settingText_ = true;
    showStoredPlate(plate);
    settingText_ = false;
    textBeforeChange_ = this->plate();
}

void PlateEdit::fillMask(const QString& plate)
{
    if (showsStoredPlate_) {
        showsStoredPlate_ = false;
        setInputMask(qtMask);
        setMaxLength(plateLength);
    }
    // Each character goes to its own place. QLineEdit::setText() would skip
    // a blank and move the characters after it to the left.
    QLineEdit::setText(QString());
    const int places = int(qMin(plate.size(), qsizetype(plateLength)));
    for (int i = 0; i < places; ++i) {
        const QChar c = plate.at(i);
        if (!fitsPlace(i, c))
            continue;
        setCursorPosition(i);
        insert(QString(c));
    }
}

void PlateEdit::showStoredPlate(const QString& plate)
{
    showsStoredPlate_ = true;
    setInputMask(QString());
    setMaxLength(qMax(int(plate.size()), plateLength));
    QLineEdit::setText(plate);
}

void PlateEdit::startNewPlate()
{
    settingText_ = true;
    fillMask(QString());
    setCursorPosition(0);
    settingText_ = false;
    changed_ = true;
}

bool PlateEdit::lettersFilled() const
{
    if (showsStoredPlate_)
        return true;
    const QString plate = this->plate();
    for (int i = 0; i < letterPlaces; ++i) {
        if (plate.at(i) == u' ')
            return false;
    }
    return true;
}

bool PlateEdit::isEmptyPlate() const
{
    return !showsStoredPlate_ && QLineEdit::text() == QStringLiteral("-");
}

void PlateEdit::userEdited()
{
    if (settingText_)
        return;
    changed_ = true;
    userEditing_ = true;
}

void PlateEdit::textChangedBy()
{
    if (std::exchange(userEditing_, false) || settingText_)
        return;
    // Set by code through QLineEdit (its clear() or setText()): that is the
    // plate now, and what Escape gives back. Novo used to leave the plate
    // shown before it as the text to give back.
    if (showsStoredPlate_) {
        setPlate(QLineEdit::text());
        return;
    }
    changed_ = false;
    textBeforeChange_ = plate();
}

void PlateEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && changed_) {
        setPlate(textBeforeChange_);
        event->accept();
        return;
    }
    if (!showsStoredPlate_ && letterForTheFourthPlace(event)) {
        event->accept();
        return;
    }
    if (showsStoredPlate_ && editsText(event)) {
        startNewPlate();
        const bool erases = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
        if (erases || event->matches(QKeySequence::Cut)) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

bool PlateEdit::letterForTheFourthPlace(const QKeyEvent* event) const
{
    // The mask would carry it on to the fifth place, which takes letters too;
    // a plate's fourth place takes a digit only, so the letter is dropped.
    const QString typed = event->text();
    if (typed.size() != 1 || !typed.at(0).isLetter())
        return false;
    const int place = hasSelectedText() ? selectionStart() : cursorPosition();
    return place == hyphenPlace || place == hyphenPlace + 1;
}

void PlateEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    // A click into an empty plate starts typing at its first place, wherever
    // it landed.
    if (event->button() == Qt::LeftButton && isEmptyPlate() && !hasSelectedText())
        setCursorPosition(0);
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
