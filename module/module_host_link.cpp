/*
 * Forwards the HostLink interface to HostCalls and ModuleState; the object holds no data of its
 * own, so one static instance serves every window.
 */
#include "module/module_host_link.h"

#include "module/host_calls.h"
#include "module/module_state.h"
#include "shell/chrome/host_link.h"

namespace {

class ModuleHostLink final : public HostLink {
public:
    void enabledL1(bool value) override { HostCalls::EnabledL1(value); }
    void resetLibOpen() override { HostCalls::ResetLibOpen(); }
    std::uint8_t& minimiseToggle() override { return ModuleState::minimiseToggle(); }
};

} // namespace

HostLink& moduleHostLink()
{
    static ModuleHostLink link;
    return link;
}
