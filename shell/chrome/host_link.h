#pragma once

#include <cstdint>

// What the window asks of the module that opened it: the calls into the host
// and the module-wide minimise toggle. The module gives the window its own;
// a window opened without one talks to nobody.
class HostLink {
public:
    virtual ~HostLink() = default;

    virtual void enabledL1(bool value) = 0;
    virtual void resetLibOpen() = 0;
    // 0 or 1: the minimise button sets it, every resize inverts it.
    virtual std::uint8_t& minimiseToggle() = 0;
};

// Drops every call; keeps a toggle of its own.
class SilentHostLink final : public HostLink {
public:
    void enabledL1(bool) override { }
    void resetLibOpen() override { }
    std::uint8_t& minimiseToggle() override { return toggle_; }

private:
    std::uint8_t toggle_ = 0;
};
