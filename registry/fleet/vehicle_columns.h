#pragma once

#include "registry/db/field_def.h"

#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

// The columns of VEICULOS that the module reads and writes, in the order of
// the browse query's fields, which is also the order of the UPDATE's and the
// INSERT's parameters (0 to 18).
enum class VehicleColumn {
    Plate,
    Description,
    Notes,
    Photo,
    Driver,
    PlateState,
    Renavam,
    Owner,
    Chassis,
    MakeModel,
    YearMade,
    YearModel,
    Fuel,
    Tank,
    Colour,
    DueMonth,
    PurchaseDate,
    PurchaseValue,
    MarketValue,
};

inline constexpr std::size_t kVehicleColumnCount = 19;

// How a column is stored, and so how its value is read and sent.
enum class ColumnType {
    Text, // VARCHAR(size), sent as text
    Blob, // BLOB SUB_TYPE TEXT, sent as text
    Integer, // INTEGER, sent as a 32-bit integer
    Date, // DATE, sent as a date-time
    Double, // DOUBLE PRECISION, sent as a float
};

// One line of the table: everything the module knows of a column.
struct VehicleColumnDefinition {
    VehicleColumn column;
    const char* name;
    ColumnType type;
    int size; // characters, for a text column
    const char* label; // the field's display label, the grid's title
    const char* format; // the field's display format, or empty
    const char* control; // the form's control that shows it, or empty
    // The INSERT breaks its column and value lists after this column.
    bool endsInsertLine;
    // Its place among the grid's columns (1 is the first; 0: not shown), and
    // its width in pixels (0: its size in characters of the grid's font).
    int gridPlace;
    int gridWidth;
};

// The table itself, in parameter order.
const std::array<VehicleColumnDefinition, kVehicleColumnCount>& vehicleColumns();
const VehicleColumnDefinition& columnDefinition(VehicleColumn column);
QString columnName(VehicleColumn column);
// The plate's column, by which the fleet is ordered and searched.
QString plateColumn();
// The parameter position of a column in the UPDATE and the INSERT.
constexpr int parameterOf(VehicleColumn column)
{
    return int(column);
}
// The column of that name (as the server spells it), if the table has it.
std::optional<VehicleColumn> columnNamed(const QString& name);

// The columns the grid shows, in the grid's order.
QList<VehicleColumn> gridColumns();

// The fields the browse query declares, one per column, in table order.
QList<FieldDef> vehicleFieldDefs();
