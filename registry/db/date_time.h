#pragma once

#include <QDate>
#include <QDateTime>

// The date-time of the data layer's boundary: days since 30 December 1899,
// the fraction being the time of day.
namespace DateTime {

double fromQDateTime(const QDateTime& value);
QDateTime toQDateTime(double value);
double fromQDate(const QDate& value);
QDate toQDate(double value);

// Before the epoch the whole part counts days back and the fraction is still
// the time of day, so -1.25 is 29/12/1899 06:00.
double join(qint64 day, double fraction);
// The day and the time of day, rounded to units of 1/unitsPerDay.
struct DayAndTime {
    qint64 day;
    qint64 time;
};
DayAndTime split(double value, qint64 unitsPerDay);
// What a DATE column holds for a date-time sent to it: the day, its time of
// day dropped as the server drops it.
double storedDate(double value);

} // namespace DateTime
