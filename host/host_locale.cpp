/*
 * Swaps a system locale named "C" for pt_BR, and replaces Qt's default, already the system locale,
 * only then.
 */
#include "host/host_locale.h"

QLocale hostLocale(const QLocale& system)
{
    if (system.name() == QLatin1String("C"))
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    return system;
}

void applyHostLocale()
{
    const QLocale system = QLocale::system();
    const QLocale chosen = hostLocale(system);
    if (chosen != system)
        QLocale::setDefault(chosen);
}
