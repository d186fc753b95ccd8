#include "registry/db/status.h"

#include "platform/win1252.h"
#include "registry/db/database_error.h"

#include <QStringList>
#include <algorithm>
#include <iterator>
#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace fbdb {

void Status::clear()
{
    std::memset(vector_, 0, sizeof vector_);
}

namespace {

const char* const kNoPrivilege = "O usuário não tem permissão para esta operação no banco de dados.";

QString messageOf(const ISC_STATUS* vector)
{
    QStringList lines;
    const ISC_STATUS* cursor = vector;
    char buffer[1024];
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0)
        lines << Win1252::decode(buffer, qsizetype(std::strlen(buffer)));
    return lines.join(QLatin1Char('\n'));
}

// The gds codes of a failed vector, in order, and the operating system's
// error number that came with them (0: none).
struct VectorCodes {
    QList<long> gds;
    long systemError = 0;
};

VectorCodes codesIn(const ISC_STATUS* vector)
{
    VectorCodes found;
    if (!(vector[0] == 1 && vector[1] != 0))
        return found;
    for (const ISC_STATUS* cursor = vector; cursor < vector + ISC_STATUS_LENGTH - 1 && *cursor != isc_arg_end;) {
        if (cursor[0] == isc_arg_gds)
            found.gds << long(cursor[1]);
        else if (cursor[0] == isc_arg_unix && !found.systemError)
            found.systemError = long(cursor[1]);
        // isc_arg_cstring carries a length and a pointer; every other kind one value.
        cursor += cursor[0] == isc_arg_cstring ? 3 : 2;
    }
    return found;
}

bool anyOf(const QList<long>& all, std::initializer_list<ISC_STATUS> wanted)
{
    return std::any_of(all.begin(), all.end(), [&](long code) {
        return std::find(wanted.begin(), wanted.end(), code) != wanted.end();
    });
}

bool connectionLostIn(const QList<long>& all)
{
    // Any of these, wherever it stands in the vector: the network code often
    // comes first and the one that says why after it.
    return anyOf(all, {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection, isc_conn_lost,
                       isc_att_shutdown, isc_shutdown, isc_bad_db_handle});
}

// A file that cannot be opened: the operating system's reason, which a
// server sends as text only.
DatabaseFault openFault(const VectorCodes& codes, const QString& message)
{
    if (codes.systemError == ENOENT || (!codes.systemError && message.contains(QLatin1String("No such file"))))
        return DatabaseFault::NoSuchFile;
    return DatabaseFault::NoPermission;
}

DatabaseFault faultIn(const VectorCodes& codes, const QString& message)
{
    const QList<long>& all = codes.gds;
    if (all.isEmpty())
        return DatabaseFault::Other;
    // A row held by a transaction still running comes as an update conflict
    // too; the transaction tells it apart by how long the write waited.
    if (anyOf(all, {isc_lock_timeout, isc_lock_conflict}))
        return DatabaseFault::LockTimeout;
    if (anyOf(all, {isc_unique_key_violation, isc_no_dup}))
        return DatabaseFault::UniqueViolation;
    if (anyOf(all, {isc_update_conflict, isc_deadlock}))
        return DatabaseFault::UpdateConflict;
    if (anyOf(all, {isc_cancelled}))
        return DatabaseFault::Cancelled;
    if (anyOf(all, {isc_login, isc_login_error}))
        return DatabaseFault::WrongLogin;
    if (anyOf(all, {isc_net_connect_err, isc_connect_reject, isc_net_lookup_err}))
        return DatabaseFault::Unreachable;
    if (connectionLostIn(all))
        return DatabaseFault::ConnectionLost;
    if (anyOf(all, {isc_already_opened}))
        return DatabaseFault::FileInUse;
    if (anyOf(all, {isc_no_priv}))
        return DatabaseFault::NoPermission;
    if (anyOf(all, {isc_io_open_err}))
        return openFault(codes, message);
    if (anyOf(all, {isc_bad_db_format, isc_wrong_ods, isc_io_error}))
        return DatabaseFault::NotADatabase;
    // A blob whose row version the server has collected.
    if (anyOf(all, {isc_bad_segstr_id}) || (anyOf(all, {isc_random}) && message.contains(QLatin1String("BLOB not found"))))
        return DatabaseFault::BlobGone;
    return DatabaseFault::Other;
}

} // namespace

QString Status::message() const
{
    return messageOf(vector_);
}

QList<long> Status::codes() const
{
    return codesIn(vector_).gds;
}

bool Status::connectionLost() const
{
    return connectionLostIn(codes());
}

EDatabaseError errorOf(const ISC_STATUS* vector)
{
    const long gdsCode = vector[0] == isc_arg_gds ? long(vector[1]) : 0;
    VectorCodes codes = codesIn(vector);
    QString message = messageOf(vector);
    const DatabaseFault fault = faultIn(codes, message);
    // The user is told the cause in words of their own, the server's line after.
    if (anyOf(codes.gds, {isc_no_priv}))
        message = QString::fromUtf8(kNoPrivilege) + QLatin1Char('\r') + message;
    EDatabaseError error(message, fault);
    const bool lost = connectionLostIn(codes.gds);
    error.setStatus(gdsCode, long(isc_sqlcode(vector)), std::move(codes.gds), lost);
    return error;
}

void raiseStatus(const ISC_STATUS* vector)
{
    throw errorOf(vector);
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
