/*
 * Holds the single HostCallbacks object, built when instance() is first called.
 */
#include "host/host_callbacks.h"

HostCallbacks& HostCallbacks::instance()
{
    static HostCallbacks callbacks;
    return callbacks;
}
