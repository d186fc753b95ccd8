#pragma once

#include <QDateEdit>

// The purchase date: a date edit with a calendar, in the locale's short date
// format. It keeps a time of day of its own (the time it was created), which
// dateTime() adds to the date and setDate() leaves alone.
class DatePicker : public QDateEdit {
    Q_OBJECT

public:
    explicit DatePicker(QWidget* parent = nullptr);

    // Days since 30 December 1899, the fraction being the picker's time of day.
    double dateTime() const;
    // Takes the date part of `value` (days since 30 December 1899).
    void setDate(double value);
    using QDateEdit::setDate;

private:
    double timeOfDay_;
};
