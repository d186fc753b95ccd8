#pragma once

#include "registry/db/blob_id.h"

#include <QByteArray>
#include <QHash>
#include <optional>

namespace fbdb {

// The blobs one transaction has read, by id: read again, or written back
// unchanged, they cost no round trip. Within a transaction a blob's id names
// the same content; the memo goes when the transaction ends.
class BlobMemo {
public:
    std::optional<QByteArray> content(ISC_QUAD id) const;
    // The id of a blob read with exactly these bytes, if any.
    std::optional<ISC_QUAD> idOf(const QByteArray& content) const;
    void remember(ISC_QUAD id, const QByteArray& content);
    void clear();

private:
    static quint64 key(ISC_QUAD id) { return fbdb::blobKey(id); }

    QHash<quint64, QByteArray> byId_;
    QHash<QByteArray, quint64> byContent_;
    qsizetype bytes_ = 0;
};

} // namespace fbdb
