#pragma once

#include <ibase.h>

#include <memory>
#include <vector>

// Owner of one XSQLDA and of the buffers its variables point at.
namespace fbdb {

class Descriptor {
public:
    explicit Descriptor(int capacity = 20);

    XSQLDA* get() { return sqlda_.get(); }
    int count() const { return sqlda_->sqld; }
    XSQLVAR& var(int index) { return sqlda_->sqlvar[index]; }
    const XSQLVAR& var(int index) const { return sqlda_->sqlvar[index]; }

    // After a describe: true when the server has more variables than room,
    // in which case the descriptor grew and the describe must be repeated.
    bool grow();
    // Points every variable at a buffer of the size its type needs, with a
    // null indicator each.
    void allocateBuffers();

private:
    struct Free {
        void operator()(XSQLDA* sqlda) const { ::operator delete(sqlda); }
    };
    void reserve(int capacity);

    std::unique_ptr<XSQLDA, Free> sqlda_;
    std::vector<long long> data_; // 8-byte aligned
    std::vector<short> indicators_;
};

} // namespace fbdb
