/*
 * Each function returns a reference to its own static, created on the first call; callers read and
 * assign through it.
 */
#include "module/module_state.h"

#include "registry/window/form_principal.h"

namespace ModuleState {

QPointer<TFormPrincipal>& window()
{
    static QPointer<TFormPrincipal> current;
    return current;
}

std::int32_t& moduleId()
{
    static std::int32_t id = 0;
    return id;
}

std::uint8_t& minimiseToggle()
{
    static std::uint8_t toggle = 0;
    return toggle;
}

} // namespace ModuleState
