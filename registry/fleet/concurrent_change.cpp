/*
 * Tells lost races from other database errors, rewords an error for the user and pauses between
 * attempts.
 */
#include "registry/fleet/concurrent_change.h"

#include "registry/db/database_error.h"

#include <QRandomGenerator>
#include <QThread>

namespace ConcurrentChange {

bool isConcurrentChange(const EDatabaseError& error)
{
    switch (error.fault()) {
    case DatabaseFault::UpdateConflict:
    case DatabaseFault::UniqueViolation: // a plate stored by another meanwhile
        return true;
    default:
        return false;
    }
}

EDatabaseError heldRowError(const EDatabaseError& error)
{
    return error.reworded(QString::fromUtf8(kHeldRowMessage));
}

} // namespace ConcurrentChange

namespace ConcurrentChange {

void backOff(int attempt)
{
    // The bound itself is excluded: attempt 0 sleeps 1 or 2 ms, attempt 19 from 1 to 40.
    QThread::msleep(1 + QRandomGenerator::global()->bounded(unsigned(2 * attempt + 2)));
}

} // namespace ConcurrentChange
