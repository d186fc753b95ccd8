#pragma once

#include <ibase.h>

#include <QtGlobal>

// The engine's blob id and the number that stands for it outside this
// folder. Included by registry/db's own sources only.
namespace fbdb {

inline quint64 blobKey(ISC_QUAD id)
{
    return quint64(quint32(id.gds_quad_high)) << 32 | id.gds_quad_low;
}

inline ISC_QUAD blobQuad(quint64 key)
{
    ISC_QUAD id{};
    id.gds_quad_high = ISC_LONG(quint32(key >> 32));
    id.gds_quad_low = ISC_ULONG(quint32(key));
    return id;
}

} // namespace fbdb
