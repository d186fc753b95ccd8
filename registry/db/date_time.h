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

} // namespace DateTime
