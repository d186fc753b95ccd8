#pragma once

// Calls into the host executable. Each call opens the running program's own
// handle, looks the function up by name, calls it when found and closes the
// handle again. A missing function or a failure inside it is dropped: the
// module goes on as if the call had succeeded.
namespace HostCalls {

void SetLibOpen(); // with the module identifier
void ResetLibOpen(); // with the module identifier
void EnabledL1(bool value);

} // namespace HostCalls
