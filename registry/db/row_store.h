#pragma once

#include <cstddef>
#include <vector>

// The fetched rows of one result, each a run of bytes in large shared
// blocks: no allocation and no header per row, which a list of a million
// vehicles feels in time and in memory.
namespace fbdb {

class RowStore {
public:
    RowStore() = default;
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    // Room for a new row of `size` bytes, kept until clear().
    char* append(size_t size);
    // Room for a new row of at most `size` bytes, whose end is then given
    // to finish(): a row written in one pass.
    char* reserve(size_t size)
    {
        if (free_ < size)
            addBlock(size);
        if ((count_ & kChunkMask) == 0)
            addIndexChunk();
        index_.back()[count_ & kChunkMask] = next_;
        ++count_;
        return next_;
    }
    void finish(const char* end)
    {
        const size_t used = size_t(end - next_);
        free_ -= used;
        next_ += used;
    }
    const char* row(int index) const { return index_[size_t(index) >> kChunkShift][size_t(index) & kChunkMask]; }
    int count() const { return int(count_); }
    void clear();
    // Bytes held, blocks and the row index together.
    size_t bytesHeld() const;

    // The blocks of cleared stores are kept for the next stores to fill;
    // this gives them back to the system.
    static void releaseSpareBlocks();

private:
    struct Block {
        char* bytes;
        size_t size;
    };
    void addBlock(size_t atLeast);
    void addIndexChunk();

    // Where each row starts, in chunks of one block each: the index grows
    // without copying, into memory a closed result may have left.
    static constexpr size_t kChunkShift = 15;
    static constexpr size_t kChunkMask = (size_t(1) << kChunkShift) - 1;

    std::vector<Block> blocks_;
    char* next_ = nullptr; // where the next row goes, in the last block
    size_t free_ = 0; // bytes left after it
    std::vector<const char**> index_;
    size_t count_ = 0;
};

} // namespace fbdb
