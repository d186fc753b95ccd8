#include "registry/db/client_signals.h"

#include "registry/db/status.h"

namespace fbdb {

void letClientSetSignalHandlers() noexcept
{
    // The handlers come with the library's set-up for its first attach, also
    // one that cannot succeed: no file has an empty name.
    Status status;
    isc_db_handle handle = 0;
    isc_attach_database(status.get(), 0, "", &handle, 0, nullptr);
    if (handle)
        isc_detach_database(status.get(), &handle);
}

} // namespace fbdb
