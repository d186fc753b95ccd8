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

namespace {

QString messageOf(const ISC_STATUS* vector)
{
    QStringList lines;
    const ISC_STATUS* cursor = vector;
    char buffer[1024];
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0)
        lines << Win1252::decode(buffer, qsizetype(std::strlen(buffer)));
    return lines.join(QLatin1Char('\n'));
}

QList<long> codesOf(const ISC_STATUS* vector)
{
    QList<long> found;
    if (!(vector[0] == 1 && vector[1] != 0))
        return found;
    for (const ISC_STATUS* cursor = vector; cursor < vector + ISC_STATUS_LENGTH - 1 && *cursor != isc_arg_end;) {
        if (cursor[0] == isc_arg_gds)
            found << long(cursor[1]);
        // isc_arg_cstring carries a length and a pointer; every other kind one value.
        cursor += cursor[0] == isc_arg_cstring ? 3 : 2;
    }
    return found;
}

bool connectionLostIn(const QList<long>& all)
{
    // Any of these, wherever it stands in the vector: the network code often
    // comes first and the one that says why after it.
    static const ISC_STATUS lost[] = {isc_network_error, isc_net_read_err, isc_net_write_err,
                                      isc_lost_db_connection, isc_conn_lost, isc_att_shutdown,
                                      isc_shutdown, isc_bad_db_handle};
    return std::any_of(all.begin(), all.end(),
                       [](long code) { return std::find(std::begin(lost), std::end(lost), code) != std::end(lost); });
}

} // namespace

QString Status::message() const
{
    return messageOf(vector_);
}

QList<long> Status::codes() const
{
    return codesOf(vector_);
}

bool Status::connectionLost() const
{
    return connectionLostIn(codes());
}

void raiseStatus(const ISC_STATUS* vector)
{
    const long gdsCode = vector[0] == isc_arg_gds ? long(vector[1]) : 0;
    const QList<long> codes = codesOf(vector);
    EDatabaseError error(messageOf(vector), gdsCode, long(isc_sqlcode(vector)), connectionLostIn(codes));
    error.setCodes(codes);
    throw error;
}

void Status::check() const
{
    if (failed())
        raiseStatus(vector_);
}

void raiseError(const QString& message)
{
    throw EDatabaseError(message);
}

} // namespace fbdb
