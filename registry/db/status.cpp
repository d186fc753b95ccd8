#include "registry/db/status.h"

#include "platform/win1252.h"
#include "registry/db/database_error.h"

#include <QStringList>
#include <algorithm>
#include <iterator>
#include <cstring>

namespace fbdb {

void Status::clear()
{
    std::memset(vector_, 0, sizeof vector_);
}

QString Status::message() const
{
    QStringList lines;
    const ISC_STATUS* cursor = vector_;
    char buffer[1024];
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0)
        lines << Win1252::decode(buffer, qsizetype(std::strlen(buffer)));
    return lines.join(QLatin1Char('\n'));
}

bool Status::connectionLost() const
{
    // Any of these, wherever it stands in the vector: the network code often
    // comes first and the one that says why after it.
    static const ISC_STATUS lost[] = {isc_network_error, isc_net_read_err,       isc_net_write_err,
                                      isc_lost_db_connection, isc_conn_lost, isc_att_shutdown,
                                      isc_shutdown,           isc_bad_db_handle};
    if (!failed())
        return false;
    for (const ISC_STATUS* cursor = vector_; *cursor != isc_arg_end;) {
        const ISC_STATUS kind = cursor[0];
        if (kind == isc_arg_gds && std::find(std::begin(lost), std::end(lost), cursor[1]) != std::end(lost))
            return true;
        // isc_arg_cstring carries a length and a pointer; every other kind one value.
        cursor += kind == isc_arg_cstring ? 3 : 2;
        if (cursor >= vector_ + ISC_STATUS_LENGTH - 1)
            break;
    }
    return false;
}

void Status::check() const
{
    if (!failed())
        return;
    const long gdsCode = vector_[0] == isc_arg_gds ? long(vector_[1]) : 0;
    throw EDatabaseError(message(), gdsCode, long(isc_sqlcode(vector_)), connectionLost());
}

void raiseError(const QString& message)
{
    throw EDatabaseError(message);
}

} // namespace fbdb
