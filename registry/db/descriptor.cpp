/*
 * Holds the XSQLDA that a describe fills and the memory its variables use. The order is describe,
 * grow(), describe again if that returned true, then allocateBuffers().
 */
#include "registry/db/descriptor.h"

#include "registry/db/column_types.h"

#include <cstring>

namespace fbdb {

Descriptor::Descriptor(int capacity)
{
    reserve(capacity);
}

void Descriptor::reserve(int capacity)
{
    const size_t bytes = XSQLDA_LENGTH(capacity);
    sqlda_.reset(static_cast<XSQLDA*>(::operator new(bytes)));
    std::memset(sqlda_.get(), 0, bytes);
    sqlda_->version = SQLDA_VERSION1;
    sqlda_->sqln = short(capacity);
}

bool Descriptor::grow()
{
    if (sqlda_->sqld <= sqlda_->sqln)
        return false;
    // The new block is zeroed, so count() is 0 until the describe is repeated.
    reserve(sqlda_->sqld);
    return true;
}

void Descriptor::allocateBuffers()
{
    const int n = count();
    std::vector<size_t> offsets(static_cast<size_t>(n));
    size_t total = 0;
    for (int i = 0; i < n; ++i) {
        offsets[size_t(i)] = total;
        const size_t size = size_t(columnType(var(i).sqltype).bufferSize(var(i).sqllen));
        // Rounded up to 8 so that each buffer starts aligned: 5 bytes take 8, 12 take 16.
        total += (size + 7) / 8 * 8;
    }
    data_.assign(total / 8 + 1, 0);
    indicators_.assign(size_t(n), 0);
    char* base = reinterpret_cast<char*>(data_.data());
    for (int i = 0; i < n; ++i) {
        var(i).sqldata = base + offsets[size_t(i)];
        var(i).sqlind = &indicators_[size_t(i)];
    }
}

} // namespace fbdb
