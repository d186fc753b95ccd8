#include "registry/db/statement_cancel.h"

#include "registry/db/connection.h"
#include "registry/db/handles.h"

#include <ibase.h>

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
    std::lock_guard lock(mutex_);
    if (!attachment_)
        return;
    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = attachment_;
    // The client library allows this call from any thread while another
    // waits on the attachment.
    fb_cancel_operation(status, &handle, fb_cancel_raise);
}
