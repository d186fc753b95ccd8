#include "registry/fleet/vehicle_fields.h"

namespace {

const QString kMoney = QStringLiteral("#,###,###,##0.00");

FieldDef text(const char* name, int size, const QString& label)
{
    return FieldDef{QString::fromLatin1(name), FieldKind::Text, size, label, QString()};
}

FieldDef of(const char* name, FieldKind kind, const QString& label, const QString& format = QString())
{
    return FieldDef{QString::fromLatin1(name), kind, 0, label, format};
}

} // namespace

QList<FieldDef> vehicleFieldDefs()
{
    return {
        text("PLACA", 8, QStringLiteral("Placa")),
        text("DESCRICAO", 50, QStringLiteral("Descrição")),
        of("OBSERVACAO", FieldKind::Blob, QStringLiteral("Observação")),
        of("FOTO", FieldKind::Blob, QStringLiteral("Foto")),
        text("MOTORISTA_RESPONSAVEL", 50, QStringLiteral("Motorista Resp.")),
        text("UF_PLACA", 2, QStringLiteral("UF")),
        text("RENAVAM", 20, QStringLiteral("Renavam")),
        text("PROPRIETARIO", 50, QStringLiteral("Proprietário")),
        text("CHASSI", 30, QStringLiteral("Chassi")),
        text("MARCA_MODELO", 20, QStringLiteral("Marca/Modelo")),
        of("ANO_FABRICACAO", FieldKind::Integer, QStringLiteral("Ano Fabricação")),
        of("ANO_MODELO", FieldKind::Integer, QStringLiteral("Ano Modelo")),
        text("COMBUSTIVEL", 20, QStringLiteral("Combustível")),
        of("TANQUE", FieldKind::Integer, QStringLiteral("Tanque")),
        text("COR", 10, QStringLiteral("Cor")),
        text("MES_VENCIMENTO_DOCUMENTO", 10, QStringLiteral("Mês Vencto Doc")),
        of("DATA_COMPRA", FieldKind::Date, QStringLiteral("Data Compra")),
        of("VALOR_COMPRA", FieldKind::Float, QStringLiteral("Valor Compra"), kMoney),
        of("VALOR_MERCADO", FieldKind::Float, QStringLiteral("Valor Mercado"), kMoney),
    };
}

QList<FieldDef> driverFieldDefs()
{
    return {
        text("NOME", 50, QStringLiteral("NOME")),
        text("HABILITACAO", 5, QStringLiteral("HABILITACAO")),
        of("VENCIMENTO", FieldKind::Date, QStringLiteral("VENCIMENTO")),
        of("DATA_NASCIMENTO", FieldKind::Date, QStringLiteral("DATA_NASCIMENTO")),
    };
}
