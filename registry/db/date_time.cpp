#include "registry/db/date_time.h"

#include <QTime>
#include <cmath>

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsecsPerDay = 86400000;

} // namespace

namespace DateTime {

// Before the epoch the whole part counts days back and the fraction is still
// the time of day, so -1.25 is 29/12/1899 06:00.
double fromQDateTime(const QDateTime& value)
{
    const qint64 days = kEpoch.daysTo(value.date());
    const double fraction = double(value.time().msecsSinceStartOfDay()) / kMsecsPerDay;
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime toQDateTime(double value)
{
    double whole = std::trunc(value);
    qint64 msecs = std::llround(std::fabs(value - whole) * kMsecsPerDay);
    if (msecs >= kMsecsPerDay) {
        msecs -= kMsecsPerDay;
        whole += value >= 0 ? 1 : -1;
    }
    return QDateTime(kEpoch.addDays(qint64(whole)), QTime::fromMSecsSinceStartOfDay(int(msecs)));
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
