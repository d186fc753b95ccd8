#pragma once

#include <QDateEdit>
#include <QDateTime>
#include <QString>

// The purchase date: a date edit with a calendar, in the locale's short date
// format. It keeps a time of day of its own (the time it was created), which
// dateTime() adds to the date and setDate() leaves alone.
//
// Typing works as in the desktop's own date fields: a click selects the part
// under it, digits fill that part and move on to the next once it is full
// (15032021), a separator moves on too (15/03/2021), and the arrow keys step
// the part under the caret.
class DatePicker : public QDateEdit {
    Q_OBJECT
    // What another program reads by name: the date with the picker's own
    // time of day, as dateTime() gives it.
    Q_PROPERTY(QDateTime dateTime READ shownDateTime WRITE setShownDateTime USER true)

public:
    explicit DatePicker(QWidget* parent = nullptr);

    // Days since 30 December 1899, the fraction being the picker's time of day.
    double dateTime() const;
    // Takes the date part of `value` (days since 30 December 1899).
    void setDate(double value);
    using QDateEdit::setDate;

    QDateTime shownDateTime() const;
    // Takes the date only; the time of day stays the picker's own.
    void setShownDateTime(const QDateTime& value) { QDateEdit::setDate(value.date()); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void typeDigit(QChar digit);
    void typeSeparator();
    // Applies what was typed into the current part, then forgets it.
    void finishPart();
    void applyTyped();
    void selectPart(int index);

    double timeOfDay_;
    // The digits typed into one part, and which part.
    QString typed_;
    int typedPart_ = -1;
    // The day asked for in this run of typing: a later month or year may
    // make room for it (29, then 02, then 2024).
    int wantedDay_ = 0;
    // The last digit filled its part and moved on: a separator right after
    // it has already been done.
    bool movedOn_ = false;
};
