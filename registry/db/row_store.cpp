#include "registry/db/row_store.h"

#include <algorithm>

namespace fbdb {

namespace {

// Large enough that a block is allocated once per thousand rows or so; the
// kernel maps its pages as rows are written, so a short result holds little.
constexpr size_t kBlockBytes = 256 * 1024;

} // namespace

RowStore::~RowStore()
{
    clear();
}

void RowStore::addBlock(size_t atLeast)
{
    const size_t size = std::max(kBlockBytes, atLeast);
    blocks_.push_back(Block{new char[size], size});
    next_ = blocks_.back().bytes;
    free_ = size;
}

char* RowStore::append(size_t size)
{
    char* start = reserve(size);
    finish(start + size);
    return start;
}

void RowStore::clear()
{
    for (const Block& block : blocks_)
        delete[] block.bytes;
    blocks_.clear();
    rows_.clear();
    rows_.shrink_to_fit();
    next_ = nullptr;
    free_ = 0;
}

size_t RowStore::bytesHeld() const
{
    size_t bytes = rows_.capacity() * sizeof(const char*);
    for (const Block& block : blocks_)
        bytes += block.size;
    return bytes;
}

} // namespace fbdb
