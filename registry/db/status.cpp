#include "registry/db/status.h"

#include "platform/win1252.h"
#include "registry/db/database_error.h"

#include <QStringList>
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

} // namespace

QString Status::message() const
{
    return messageOf(vector_);
}

void raiseStatus(const ISC_STATUS* vector)
{
    const long gdsCode = vector[0] == isc_arg_gds ? long(vector[1]) : 0;
    throw EDatabaseError(messageOf(vector), gdsCode, long(isc_sqlcode(vector)));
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
