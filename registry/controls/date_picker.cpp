/*
 * Edits a date part by part from typed digits while holding a fixed time of day beside it. Digits
 * gather in typed_ for the part numbered typedPart_; applyTyped() turns them into a date, and
 * typeDigit() or typeSeparator() selects the next part. Other keys, a click and loss of focus go
 * through finishPart(), so pending digits are applied or dropped first.
 */
#include "registry/controls/date_picker.h"

#include "registry/db/date_time.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>

namespace {

int widthOf(QDateTimeEdit::Section part)
{
    return part == QDateTimeEdit::YearSection ? 4 : 2;
}

// True when no further digit could make a valid value of the part.
bool isFull(QDateTimeEdit::Section part, const QString& typed)
{
    const int value = typed.toInt();
    if (typed.size() >= widthOf(part))
        return true;
    // A first digit of 4 or more already fills the day (4 * 10 > 31), while 3 waits, as 30 and 31
    // are possible. For months 2 fills the part and 1 waits.
    if (part == QDateTimeEdit::DaySection)
        return value * 10 > 31;
    if (part == QDateTimeEdit::MonthSection)
        return value * 10 > 12;
    return false;
}

bool isSeparator(QChar c)
{
    return c == u'/' || c == u'.' || c == u'-';
}

} // namespace

DatePicker::DatePicker(QWidget* parent)
    : QDateEdit(parent)
{
    // Low enough for the NULL date, 30 December 1899, and older purchases.
    setMinimumDate(QDate(100, 1, 1));
    setCalendarPopup(true);
    // The locale decides the order of the parts, so the code below asks sectionAt() instead of
    // assuming that the day comes first.
    setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    const QDateTime now = QDateTime::currentDateTime();
    QDateEdit::setDate(now.date());
    // Taken from the same reading of the clock as the date, so the two cannot fall on either side
    // of midnight.
    timeOfDay_ = now.time().msecsSinceStartOfDay() / 86400000.0;
    lineEdit()->installEventFilter(this);
}

double DatePicker::dateTime() const
{
    const double day = DateTime::fromQDate(date());
    // Before 30 December 1899 the day count is negative and the time of day
    // still counts forward from midnight.
    return day < 0 ? day - timeOfDay_ : day + timeOfDay_;
}

QDateTime DatePicker::shownDateTime() const
{
    return QDateTime(date(), QTime::fromMSecsSinceStartOfDay(int(qRound64(timeOfDay_ * 86400000.0)) % 86400000));
}

void DatePicker::setDate(double value)
{
    QDateEdit::setDate(DateTime::toQDate(value));
}

void DatePicker::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (plain && text.size() == 1 && text.at(0).isDigit() && text.at(0).unicode() < 128) {
        typeDigit(text.at(0));
        event->accept();
        return;
    }
    if (plain && text.size() == 1 && isSeparator(text.at(0))) {
        typeSeparator();
        event->accept();
        return;
    }
    // wantedDay_ is cleared only after finishPart(), which may still need it to build the date.
    finishPart();
    movedOn_ = false;
    wantedDay_ = 0;
    QDateEdit::keyPressEvent(event);
}

void DatePicker::focusInEvent(QFocusEvent* event)
{
    typed_.clear();
    typedPart_ = -1;
    wantedDay_ = 0;
    movedOn_ = false;
    QDateEdit::focusInEvent(event);
}

void DatePicker::focusOutEvent(QFocusEvent* event)
{
    finishPart();
    QDateEdit::focusOutEvent(event);
}

bool DatePicker::eventFilter(QObject* watched, QEvent* event)
{
    // The click has placed the caret; the part under it is then selected, so
    // typing replaces it instead of going into the middle of its digits.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !lineEdit()->hasSelectedText()) {
        finishPart();
        wantedDay_ = 0;
        movedOn_ = false;
        selectPart(currentSectionIndex());
    }
    return QDateEdit::eventFilter(watched, event);
}

void DatePicker::typeDigit(QChar digit)
{
    const int part = currentSectionIndex();
    if (part != typedPart_) {
        typed_.clear();
        typedPart_ = part;
    }
    typed_.append(digit);
    movedOn_ = false;
    const Section section = sectionAt(part);
    const bool full = isFull(section, typed_);
    // A year is read once it is whole or left; its first digits alone would
    // be a year before the picker's earliest.
    if (section != YearSection || full)
        applyTyped();
    else
        selectPart(part);
    if (!full)
        return;
    // With no part after this one the caret stays, and the next digit starts the same part afresh.
    typed_.clear();
    if (part + 1 < sectionCount()) {
        selectPart(part + 1);
        movedOn_ = true;
    }
}

void DatePicker::typeSeparator()
{
    // After 15 the day is full and has moved on, so the slash is swallowed; after 3 it is not, and
    // the slash itself applies the day and moves.
    if (movedOn_) {
        movedOn_ = false;
        return;
    }
    const int part = currentSectionIndex();
    finishPart();
    if (part + 1 < sectionCount())
        selectPart(part + 1);
}

void DatePicker::finishPart()
{
    // Digits typed into a part that the caret has since left are dropped, not written into another
    // part.
    if (!typed_.isEmpty() && typedPart_ == currentSectionIndex())
        applyTyped();
    typed_.clear();
    typedPart_ = -1;
}

void DatePicker::applyTyped()
{
    const int part = currentSectionIndex();
    const Section section = sectionAt(part);
    const int value = typed_.toInt();
    QDate shown = date();
    int year = shown.year();
    int month = shown.month();
    int day = wantedDay_ > 0 ? wantedDay_ : shown.day();
    if (section == DaySection) {
        if (value < 1)
            return;
        day = wantedDay_ = value;
    } else if (section == MonthSection) {
        if (value < 1 || value > 12)
            return;
        month = value;
    } else if (section == YearSection) {
        if (value < minimumDate().year())
            return;
        year = value;
    }
    // wantedDay_ keeps the number typed, not the clamped one: 31 typed over February 2021 shows
    // 28, and a month of 03 typed next brings back 31.
    const QDate typed(year, month, qMin(day, QDate(year, month, 1).daysInMonth()));
    if (typed.isValid())
        QDateEdit::setDate(typed);
    // typeDigit() goes by the current part, so it must still be this one when the next digit
    // comes.
    selectPart(part);
}

void DatePicker::selectPart(int index)
{
    setCurrentSectionIndex(index);
    setSelectedSection(sectionAt(index));
}
