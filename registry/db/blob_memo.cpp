/*
 * Remembers blob contents in two hashes, one from id to bytes and one from bytes to id, which
 * remember() fills together and clear() empties together with their byte count.
 */
#include "registry/db/blob_memo.h"

namespace fbdb {

namespace {

// A few dozen photos; past it the memo starts again.
constexpr qsizetype kMaxBytes = 16 * 1024 * 1024;

} // namespace

std::optional<QByteArray> BlobMemo::content(ISC_QUAD id) const
{
    const auto found = byId_.constFind(key(id));
    if (found == byId_.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<ISC_QUAD> BlobMemo::idOf(const QByteArray& content) const
{
    const auto found = byContent_.constFind(content);
    if (found == byContent_.constEnd())
        return std::nullopt;
    ISC_QUAD id;
    id.gds_quad_high = ISC_LONG(*found >> 32);
    id.gds_quad_low = ISC_ULONG(*found & 0xffffffffu);
    return id;
}

void BlobMemo::remember(ISC_QUAD id, const QByteArray& content)
{
    // A blob over the limit is skipped before it can push out the others.
    if (content.size() > kMaxBytes || byId_.contains(key(id)))
        return;
    if (bytes_ + content.size() > kMaxBytes)
        clear();
    byId_.insert(key(id), content);
    // When two ids share the same bytes, idOf() gives the one remembered last.
    byContent_.insert(content, key(id));
    bytes_ += content.size();
}

void BlobMemo::clear()
{
    byId_.clear();
    byContent_.clear();
    bytes_ = 0;
}

} // namespace fbdb
