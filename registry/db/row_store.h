#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// The fetched rows of one result, each a run of bytes in large shared
// blocks: no allocation and no header per row, which a list of a million
// vehicles feels in time and in memory.
namespace fbdb {

class RowStore {
public:
    // Room for a new row of `size` bytes, kept until clear().
    char* append(size_t size);
    // Room for a new row of at most `size` bytes, whose end is then given
    // to finish(): a row written in one pass.
    char* reserve(size_t size);
    void finish(const char* end);
    const char* row(int index) const { return rows_[size_t(index)]; }
    int count() const { return int(rows_.size()); }
    void clear();
    // Bytes held, blocks and the row index together.
    size_t bytesHeld() const;

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<size_t> blockSizes_;
    size_t used_ = 0; // in the last block
    std::vector<const char*> rows_;
};

} // namespace fbdb
