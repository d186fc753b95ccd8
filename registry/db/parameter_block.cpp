/*
 * Builds attachment parameters by appending one option after another, each setter returning the
 * block so that calls chain, and uses such a block to switch off a database's forced writes. It
 * also searches transaction parameters for a tag.
 */
#include "registry/db/parameter_block.h"

#include "registry/db/handles.h"
#include "registry/db/status.h"

#include <ibase.h>

#include <QFile>

namespace fbdb {

ParameterBlock::ParameterBlock()
{
    bytes_.append(char(isc_dpb_version1));
}

ParameterBlock& ParameterBlock::text(char tag, const QString& name, const QByteArray& value)
{
    // The length takes a single byte: 256 would be written as 0, and the value itself then read as
    // further options. Encoded bytes count here, not characters.
    if (value.size() > 255)
        raiseError(QStringLiteral("Parâmetro de conexão longo demais: %1").arg(name));
    bytes_.append(tag).append(char(value.size())).append(value);
    return *this;
}

ParameterBlock& ParameterBlock::userName(const QString& name)
{
    return text(char(isc_dpb_user_name), QStringLiteral("user_name"), name.toUtf8());
}

ParameterBlock& ParameterBlock::password(const QString& password)
{
    return text(char(isc_dpb_password), QStringLiteral("password"), password.toUtf8());
}

ParameterBlock& ParameterBlock::forcedWrites(bool on)
{
    bytes_.append(char(isc_dpb_force_write)).append(char(1)).append(char(on ? 1 : 0));
    return *this;
}

ParameterBlock& ParameterBlock::roleName(const QString& role)
{
    return text(char(isc_dpb_sql_role_name), QStringLiteral("role_name"), role.toUtf8());
}

ParameterBlock& ParameterBlock::connectTimeout(int seconds)
{
    bytes_.append(char(isc_dpb_connect_timeout)).append(char(4));
    // Least significant byte first: 300 seconds go out as 44, 1, 0, 0.
    for (int shift = 0; shift < 32; shift += 8)
        bytes_.append(char((quint32(seconds) >> shift) & 0xff));
    return *this;
}

ParameterBlock& ParameterBlock::compressedWire()
{
    // The client library's own settings, for this attachment only.
    return text(char(isc_dpb_config), QStringLiteral("config"), QByteArrayLiteral("WireCompression=true"));
}

void turnOffForcedWrites(const QString& path, const QString& user)
{
    DatabaseHandle database;
    database.attach(QFile::encodeName(path), ParameterBlock().userName(user).forcedWrites(false).bytes());
    // Detached explicitly because detach() raises an error that the destructor would drop.
    database.detach();
}

qsizetype findTransactionTag(const QByteArray& tpb, char tag)
{
    for (qsizetype i = 1; i < tpb.size(); ++i) {
        const char found = tpb[i];
        if (found == tag)
            return i;
        // A value byte equal to the tag must not pass for it. With a lock timeout at 3 and a
        // length byte of 4, i moves to 8, the last value byte, and the loop goes on at 9.
        if ((found == char(isc_tpb_lock_timeout) || found == char(isc_tpb_lock_read)
             || found == char(isc_tpb_lock_write))
            && i + 1 < tpb.size())
            i += 1 + quint8(tpb[i + 1]);
    }
    return -1;
}

} // namespace fbdb
