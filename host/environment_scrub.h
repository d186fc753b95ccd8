#pragma once

// Overwrites the value of every NAME=value entry of the environment the
// process was started with, in place, before the variable is unset: unsetenv
// alone leaves the bytes in the block that /proc/PID/environ shows to the
// user's other processes. The variable itself stays set, now empty.
void overwriteEnvironmentValue(const char* name) noexcept;
