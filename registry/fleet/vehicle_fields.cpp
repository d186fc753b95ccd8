/*
 * Builds the field list of the driver query with two helpers: one for text, which takes a size,
 * and one for other kinds, which stores size 0 and an empty format unless given one.
 */
#include "registry/fleet/vehicle_fields.h"

namespace {

FieldDef text(const char* name, int size, const QString& label)
{
    return FieldDef{QString::fromLatin1(name), FieldKind::Text, size, label, QString()};
}

FieldDef of(const char* name, FieldKind kind, const QString& label, const QString& format = QString())
{
    return FieldDef{QString::fromLatin1(name), kind, 0, label, format};
}

} // namespace

QList<FieldDef> driverFieldDefs()
{
    return {
        text("NOME", 50, QStringLiteral("NOME")),
        text("HABILITACAO", 5, QStringLiteral("HABILITACAO")),
        of("VENCIMENTO", FieldKind::Date, QStringLiteral("VENCIMENTO")),
        of("DATA_NASCIMENTO", FieldKind::Date, QStringLiteral("DATA_NASCIMENTO")),
    };
}
