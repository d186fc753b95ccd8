#include "registry/db/row_store.h"

#include <algorithm>

namespace fbdb {

namespace {

constexpr size_t kBlockBytes = 256 * 1024;

} // namespace

char* RowStore::reserve(size_t size)
{
    if (blocks_.empty() || used_ + size > blockSizes_.back()) {
        const size_t bytes = std::max(kBlockBytes, size);
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(bytes));
        blockSizes_.push_back(bytes);
        used_ = 0;
    }
    char* start = blocks_.back().get() + used_;
    rows_.push_back(start);
    return start;
}

void RowStore::finish(const char* end)
{
    used_ = size_t(end - blocks_.back().get());
}

char* RowStore::append(size_t size)
{
    char* start = reserve(size);
    finish(start + size);
    return start;
}

void RowStore::clear()
{
    blocks_.clear();
    blockSizes_.clear();
    rows_.clear();
    rows_.shrink_to_fit();
    used_ = 0;
}

size_t RowStore::bytesHeld() const
{
    size_t bytes = rows_.capacity() * sizeof(const char*);
    for (size_t size : blockSizes_)
        bytes += size;
    return bytes;
}

} // namespace fbdb
