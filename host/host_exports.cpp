// The functions the module calls back, found with dlopen(nullptr)/dlsym.
#include "host/host_callbacks.h"

#include <cstdint>

#define FROTA_HOST_EXPORT extern "C" __attribute__((visibility("default")))

// Nothing may unwind into the module's frames.
FROTA_HOST_EXPORT void SetLibOpen(int32_t moduleId)
{
    try {
        HostCallbacks::instance().setLibOpen(moduleId);
    } catch (...) {
    }
}

FROTA_HOST_EXPORT void ResetLibOpen(int32_t moduleId)
{
    try {
        HostCallbacks::instance().resetLibOpen(moduleId);
    } catch (...) {
    }
}

// The module declares the argument bool; the caller defines its low byte
// alone, so it is taken as the whole register and masked here.
FROTA_HOST_EXPORT void EnabledL1(uint32_t value)
{
    try {
        HostCallbacks::instance().enabledL1(value);
    } catch (...) {
    }
}
