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

QString Status::message() const
{
    QStringList lines;
    const ISC_STATUS* cursor = vector_;
    char buffer[1024];
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0)
        lines << Win1252::decode(buffer, qsizetype(std::strlen(buffer)));
    return lines.join(QLatin1Char('\n'));
}

void Status::check() const
{
    if (!failed())
        return;
    const long gdsCode = vector_[0] == isc_arg_gds ? long(vector_[1]) : 0;
    throw EDatabaseError(message(), gdsCode, long(isc_sqlcode(vector_)));
}

void raiseError(const QString& message)
{
    throw EDatabaseError(message);
}

} // namespace fbdb
