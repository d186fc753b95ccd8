#include "registry/db/object_status.h"

#include "registry/db/status.h"

namespace fbdb {

Firebird::IMaster* master()
{
    static Firebird::IMaster* const instance = Firebird::fb_get_master_interface();
    return instance;
}

Firebird::IProvider* dispatcher()
{
    // Kept for the life of the process, as the ISC calls keep theirs.
    static Firebird::IProvider* const instance = master()->getDispatcher();
    return instance;
}

ObjectStatus::ObjectStatus()
    : status_(master()->getStatus()),
      wrapper_(status_)
{
}

ObjectStatus::~ObjectStatus()
{
    status_->dispose();
}

bool ObjectStatus::failed() const
{
    return (status_->getState() & Firebird::IStatus::STATE_ERRORS) != 0;
}

void ObjectStatus::check()
{
    if (failed())
        raiseStatus(status_->getErrors());
}

} // namespace fbdb
