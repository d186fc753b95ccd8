#include "registry/db/row_store.h"

#include <algorithm>
#include <mutex>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

namespace fbdb {

namespace {

// A kept block is poisoned for the address sanitizer, so that a read of a
// closed result's rows is still caught there as a use after free.
#ifdef __SANITIZE_ADDRESS__
inline void markSpare(char* block, size_t size)
{
    ASAN_POISON_MEMORY_REGION(block, size);
}
inline void markInUse(char* block, size_t size)
{
    ASAN_UNPOISON_MEMORY_REGION(block, size);
}
#else
inline void markSpare(char*, size_t)
{
}
inline void markInUse(char*, size_t)
{
}
#endif

// Large enough that a block is allocated once per thousand rows or so; the
// kernel maps its pages as rows are written, so a short result holds little.
constexpr size_t kBlockBytes = 256 * 1024;

// A list read again (after a save, after F5) would otherwise write its rows
// into fresh memory, and the kernel's mapping of those pages is a twentieth
// of a walk. Closed results leave their blocks here for the next ones. A
// block is made only when none is spare, so what is kept never passes the
// most that results held at once; it goes back when the process's last
// attachment closes.
class SpareBlocks {
public:
    char* take()
    {
        const std::lock_guard lock(mutex_);
        if (blocks_.empty())
            return nullptr;
        char* block = blocks_.back();
        blocks_.pop_back();
        markInUse(block, kBlockBytes);
        return block;
    }
    void keep(char* block)
    {
        markSpare(block, kBlockBytes);
        const std::lock_guard lock(mutex_);
        blocks_.push_back(block);
    }
    void releaseAll()
    {
        const std::lock_guard lock(mutex_);
        for (char* block : blocks_) {
            markInUse(block, kBlockBytes);
            delete[] block;
        }
        blocks_.clear();
        blocks_.shrink_to_fit();
    }

private:
    std::mutex mutex_;
    std::vector<char*> blocks_;
};

// Never destroyed: a store may still be cleared by another static's
// destructor at exit.
SpareBlocks& spareBlocks()
{
    static SpareBlocks* const spare = new SpareBlocks;
    return *spare;
}

} // namespace

RowStore::~RowStore()
{
    clear();
}

void RowStore::addBlock(size_t atLeast)
{
    const size_t size = std::max(kBlockBytes, atLeast);
    char* spare = size == kBlockBytes ? spareBlocks().take() : nullptr;
    blocks_.push_back(Block{spare ? spare : new char[size], size});
    next_ = blocks_.back().bytes;
    free_ = size;
}

void RowStore::addIndexChunk()
{
    static_assert((kChunkMask + 1) * sizeof(const char*) == kBlockBytes);
    // Room for eight million rows before the index moves: the rows fetched
    // so far may be read (painted) while a call of the connection's worker
    // fetches more.
    if (index_.capacity() == 0)
        index_.reserve(256);
    char* spare = spareBlocks().take();
    index_.push_back(reinterpret_cast<const char**>(spare ? spare : new char[kBlockBytes]));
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
        if (block.size == kBlockBytes)
            spareBlocks().keep(block.bytes);
        else
            delete[] block.bytes;
    blocks_.clear();
    for (const char** chunk : index_)
        spareBlocks().keep(reinterpret_cast<char*>(chunk));
    index_.clear();
    index_.shrink_to_fit();
    count_ = 0;
    next_ = nullptr;
    free_ = 0;
}

void RowStore::releaseSpareBlocks()
{
    spareBlocks().releaseAll();
}

size_t RowStore::bytesHeld() const
{
    size_t bytes = index_.size() * kBlockBytes + index_.capacity() * sizeof(const char**);
    for (const Block& block : blocks_)
        bytes += block.size;
    return bytes;
}

} // namespace fbdb
