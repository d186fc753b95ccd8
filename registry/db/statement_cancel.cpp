#include "registry/db/statement_cancel.h"

#include "registry/db/connection.h"
#include "registry/db/handles.h"

#include <ibase.h>

StatementCancel::StatementCancel()
    : sender_([this](const std::stop_token& stop) { send(stop); })
{
}

StatementCancel::~StatementCancel() = default;

void StatementCancel::watch(Connection& connection)
{
    // The handle may change when a lost attachment is made again; a cancel
    // sent to the old one finds nothing, since handles are never reused.
    const isc_db_handle handle = *connection.handle().get();
    std::lock_guard lock(mutex_);
    attachment_ = handle;
}

void StatementCancel::forget()
{
    std::lock_guard lock(mutex_);
    attachment_ = 0;
}

void StatementCancel::cancel()
{
    {
        std::lock_guard lock(mutex_);
        requested_ = true;
    }
    asked_.notify_all();
}

void StatementCancel::send(const std::stop_token& stop)
{
    for (;;) {
        isc_db_handle handle = 0;
        {
            std::unique_lock lock(mutex_);
            if (!asked_.wait(lock, stop, [this] { return requested_; }))
                return;
            requested_ = false;
            handle = attachment_;
        }
        if (!handle)
            continue;
        // Outside the lock: the connection's thread may forget the attachment
        // meanwhile. The client library allows this call from any thread while
        // another waits on the attachment.
        ISC_STATUS_ARRAY status{};
        fb_cancel_operation(status, &handle, fb_cancel_raise);
    }
}
