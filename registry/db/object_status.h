#pragma once

#include <firebird/Interface.h>

// The client library's object interface: its entry point, and a status for
// its calls whose check() raises as Status::check() does for the ISC calls.
namespace fbdb {

Firebird::IMaster* master();
// The provider that routes an attachment to the embedded engine or a server.
Firebird::IProvider* dispatcher();

class ObjectStatus {
public:
    ObjectStatus();
    ~ObjectStatus();
    ObjectStatus(const ObjectStatus&) = delete;
    ObjectStatus& operator=(const ObjectStatus&) = delete;

    Firebird::CheckStatusWrapper* get() { return &wrapper_; }
    bool failed() const;
    // Raises EDatabaseError when the last call failed.
    void check();

private:
    Firebird::IStatus* status_;
    Firebird::CheckStatusWrapper wrapper_;
};

} // namespace fbdb
