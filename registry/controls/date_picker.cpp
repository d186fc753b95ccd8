#include "registry/controls/date_picker.h"

#include "registry/db/date_time.h"

#include <QDateTime>
#include <QLocale>

DatePicker::DatePicker(QWidget* parent) : QDateEdit(parent)
{
    // Low enough for the NULL date, 30 December 1899, and older purchases.
    setMinimumDate(QDate(100, 1, 1));
    setCalendarPopup(true);
    setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    const QDateTime now = QDateTime::currentDateTime();
    QDateEdit::setDate(now.date());
    timeOfDay_ = now.time().msecsSinceStartOfDay() / 86400000.0;
}

double DatePicker::dateTime() const
{
    const double day = DateTime::fromQDate(date());
    // Before 30 December 1899 the day count is negative and the time of day
    // still counts forward from midnight.
    return day < 0 ? day - timeOfDay_ : day + timeOfDay_;
}

void DatePicker::setDate(double value)
{
    QDateEdit::setDate(DateTime::toQDate(value));
}
