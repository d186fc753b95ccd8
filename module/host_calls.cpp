/*
 * Each wrapper passes a function name, a pointer type and one argument to callHost, which resolves
 * the name at run time, so the module links without the host's symbols.
 */
#include "module/host_calls.h"

#include "module/module_state.h"

#include <cstdint>
#include <dlfcn.h>

namespace {

// Function must match the host's real signature: dlsym returns an untyped address, and neither
// compiler nor linker checks the cast.
template <class Function, class Argument>
void callHost(const char* name, Argument argument) noexcept
{
    try {
        void* self = dlopen(nullptr, RTLD_NOW);
        if (!self)
            return;
        // Closed also when the call below fails.
        struct Close {
            void* handle;
            ~Close() { dlclose(handle); }
        } close{self};
        if (void* symbol = dlsym(self, name))
            reinterpret_cast<Function>(symbol)(argument);
    } catch (...) {
    }
}

} // namespace

namespace HostCalls {

void SetLibOpen()
{
    callHost<void (*)(std::int32_t)>("SetLibOpen", ModuleState::moduleId());
}

void ResetLibOpen()
{
    callHost<void (*)(std::int32_t)>("ResetLibOpen", ModuleState::moduleId());
}

void EnabledL1(bool value)
{
    callHost<void (*)(bool)>("EnabledL1", value);
}

} // namespace HostCalls
