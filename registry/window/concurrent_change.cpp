#include "registry/window/concurrent_change.h"

#include "registry/db/database_error.h"

#include <ibase.h>

#include <QRandomGenerator>
#include <QThread>

namespace ConcurrentChange {

bool isConcurrentChange(const EDatabaseError& error)
{
    switch (error.errorCode()) {
    case isc_deadlock: // update conflicts with concurrent update
    case isc_update_conflict:
    case isc_unique_key_violation: // a plate stored by another meanwhile
    case isc_no_dup:
        return true;
    default:
        return false;
    }
}

} // namespace ConcurrentChange

namespace ConcurrentChange {

void backOff(int attempt)
{
    QThread::msleep(1 + QRandomGenerator::global()->bounded(unsigned(2 * attempt + 2)));
}

} // namespace ConcurrentChange
