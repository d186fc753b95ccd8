/*
 * Turns a one-based month number into its name, one array step lower.
 */
#include "registry/fleet/month_names.h"

QString monthName(int number)
{
    if (number < 1 || number > 12)
        return QString();
    return QString::fromUtf8(kMonthNames[number - 1]);
}
