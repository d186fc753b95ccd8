/*
 * Converts between Qt's dates and the data layer's day-count doubles. join() and split() hold the
 * sign rule for days before the epoch, and both QDateTime conversions go through them.
 */
#include "registry/db/date_time.h"

#include <QTime>
#include <cmath>

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsecsPerDay = 86400000;
// A date-time travels as a timestamp, in units of 1/10000 s.
constexpr qint64 kTimestampUnitsPerDay = 864000000;

} // namespace

namespace DateTime {

double join(qint64 day, double fraction)
{
    return day >= 0 ? double(day) + fraction : double(day) - fraction;
}

DayAndTime split(double value, qint64 unitsPerDay)
{
    double whole = std::trunc(value);
    qint64 time = std::llround(std::fabs(value - whole) * double(unitsPerDay));
    // Rounding can fill up the day: 1.9999999999 in milliseconds gives 86400000, which becomes day
    // 2, time 0, since QTime has no 24:00.
    if (time >= unitsPerDay) {
        time -= unitsPerDay;
        whole += value >= 0 ? 1 : -1;
    }
    return {qint64(whole), time};
}

double storedDate(double value)
{
    // Rounds to 1/10000 s before the time is dropped, which toQDate() does not do.
    return double(split(value, kTimestampUnitsPerDay).day);
}

double fromQDateTime(const QDateTime& value)
{
    return join(kEpoch.daysTo(value.date()), double(value.time().msecsSinceStartOfDay()) / kMsecsPerDay);
}

QDateTime toQDateTime(double value)
{
    const DayAndTime parts = split(value, kMsecsPerDay);
    return QDateTime(kEpoch.addDays(parts.day), QTime::fromMSecsSinceStartOfDay(int(parts.time)));
}

double fromQDate(const QDate& value)
{
    return double(kEpoch.daysTo(value));
}

QDate toQDate(double value)
{
    return kEpoch.addDays(qint64(std::trunc(value)));
}

} // namespace DateTime
