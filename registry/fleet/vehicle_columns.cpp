/*
 * Keeps one compile-time table describing the VEICULOS columns and answers from it: by enumerator,
 * by name, in grid order, or as field declarations for the browse query. An entry's index equals
 * its enumerator's value, so a lookup by enumerator indexes directly while a lookup by name scans.
 * The table is constant, so the functions share no mutable state and can be called in any order.
 */
#include "registry/fleet/vehicle_columns.h"

#include <algorithm>

namespace {

using C = VehicleColumn;
using T = ColumnType;

constexpr const char* kMoney = "#,###,###,##0.00";

// A new column is one line here, plus the schema.
constexpr std::array<VehicleColumnDefinition, kVehicleColumnCount> kColumns{{
    // column, name, type, size, label, format, control, ends an INSERT line, grid place, grid width
    {C::Plate, "PLACA", T::Text, 8, "Placa", "", "EPlaca", false, 1, 80},
    {C::Description, "DESCRICAO", T::Text, 50, "Descrição", "", "", false, 0, 0},
    {C::Notes, "OBSERVACAO", T::Blob, 0, "Observação", "", "MObs", false, 0, 0},
    {C::Photo, "FOTO", T::Blob, 0, "Foto", "", "Img1", false, 0, 0},
    {C::Driver, "MOTORISTA_RESPONSAVEL", T::Text, 50, "Motorista Resp.", "", "CMotorista", true, 8, 171},
    {C::PlateState, "UF_PLACA", T::Text, 2, "UF", "", "EUF", false, 2, 22},
    {C::Renavam, "RENAVAM", T::Text, 20, "Renavam", "", "ERenavam", false, 0, 0},
    {C::Owner, "PROPRIETARIO", T::Text, 50, "Proprietário", "", "EProprietario", false, 0, 0},
    {C::Chassis, "CHASSI", T::Text, 30, "Chassi", "", "EChassi", false, 0, 0},
    {C::MakeModel, "MARCA_MODELO", T::Text, 20, "Marca/Modelo", "", "EMarca", false, 3, 0},
    {C::YearMade, "ANO_FABRICACAO", T::Integer, 0, "Ano Fabricação", "", "EAnoFab", true, 4, 94},
    {C::YearModel, "ANO_MODELO", T::Integer, 0, "Ano Modelo", "", "EAnoMod", false, 5, 76},
    {C::Fuel, "COMBUSTIVEL", T::Text, 20, "Combustível", "", "CCombustivel", false, 0, 0},
    {C::Tank, "TANQUE", T::Integer, 0, "Tanque", "", "ETanque", false, 0, 0},
    {C::Colour, "COR", T::Text, 10, "Cor", "", "ECor", false, 6, 50},
    {C::DueMonth, "MES_VENCIMENTO_DOCUMENTO", T::Text, 10, "Mês Vencto Doc", "", "CMesDoc", false, 7, 95},
    {C::PurchaseDate, "DATA_COMPRA", T::Date, 0, "Data Compra", "", "DCompra", true, 0, 0},
    {C::PurchaseValue, "VALOR_COMPRA", T::Double, 0, "Valor Compra", kMoney, "ECompra", false, 0, 0},
    {C::MarketValue, "VALOR_MERCADO", T::Double, 0, "Valor Mercado", kMoney, "EMercado", true, 0, 0},
}};

// The table is indexed by its own column, so a line out of place does not build.
constexpr bool inOrder()
{
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        if (std::size_t(kColumns[i].column) != i)
            return false;
    return true;
}
// A forgotten line fails here too: the array would end in a zeroed entry whose column reads as
// Plate, 0, where index 18 is expected.
static_assert(inOrder(), "the column table must follow VehicleColumn's order");

FieldKind kindOf(ColumnType type)
{
    switch (type) {
    case T::Text: return FieldKind::Text;
    case T::Blob: return FieldKind::Blob;
    case T::Integer: return FieldKind::Integer;
    case T::Date: return FieldKind::Date;
    case T::Double: return FieldKind::Float;
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so a
    // compiler that checks switches can point out a new ColumnType without a case.
    return FieldKind::Text;
}

} // namespace

const std::array<VehicleColumnDefinition, kVehicleColumnCount>& vehicleColumns()
{
    return kColumns;
}

// The index is not range-checked, so the argument must be a real enumerator. The reference stays
// valid for the whole run.
const VehicleColumnDefinition& columnDefinition(VehicleColumn column)
{
    return kColumns[std::size_t(column)];
}

QString columnName(VehicleColumn column)
{
    return QString::fromLatin1(columnDefinition(column).name);
}

QString plateColumn()
{
    return columnName(VehicleColumn::Plate);
}

// The match is exact and case-sensitive: "PLACA" gives Plate, "placa" gives none.
std::optional<VehicleColumn> columnNamed(const QString& name)
{
    for (const VehicleColumnDefinition& definition : kColumns)
        if (name == QLatin1String(definition.name))
            return definition.column;
    return std::nullopt;
}

QList<VehicleColumn> gridColumns()
{
    std::vector<const VehicleColumnDefinition*> shown;
    for (const VehicleColumnDefinition& definition : kColumns)
        if (definition.gridPlace > 0)
            shown.push_back(&definition);
    // Places must differ among shown columns, since std::sort leaves the order of equal ones open.
    // Driver, fifth in the table but with place 8, comes out last, after DueMonth with 7.
    std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->gridPlace < b->gridPlace; });
    QList<VehicleColumn> columns;
    for (const VehicleColumnDefinition* definition : shown)
        columns.append(definition->column);
    return columns;
}

QList<FieldDef> vehicleFieldDefs()
{
    QList<FieldDef> defs;
    // Labels hold accented letters and so are decoded as UTF-8, while names and formats are plain
    // ASCII. The format is tested by its first character, so a table line needs "" and not a null
    // pointer; "" becomes a null QString.
    for (const VehicleColumnDefinition& definition : kColumns)
        defs.append(FieldDef{QString::fromLatin1(definition.name), kindOf(definition.type), definition.type == T::Text ? definition.size : 0,
                             QString::fromUtf8(definition.label), *definition.format ? QString::fromLatin1(definition.format) : QString()});
    return defs;
}
