/*
 * Normalises typed search text and gives the order in which the columns are searched.
 */
#include "registry/fleet/searched_text.h"

QString searchedText(const QString& typed)
{
    const QString text = typed.trimmed();
    QString bare = text;
    // Only the test drops the hyphens: "- -" counts as nothing, while " AB-1 " comes back as
    // "AB-1".
    bare.remove(QLatin1Char('-'));
    if (bare.trimmed().isEmpty())
        return {};
    return text;
}

QString searchedPlate(const QString& text)
{
    QString plate = text.toUpper();
    plate.remove(QLatin1Char('-'));
    return plate;
}

QString searchedPlateBeginning(const QString& text)
{
    QString plate = searchedPlate(text);
    // "ABC" stays bare, so it still matches both "ABC-1" and "ABC1" as a beginning.
    if (plate.size() > 3)
        plate.insert(3, QLatin1Char('-'));
    return plate;
}

QList<std::pair<FoundIn, VehicleColumn>> searchedColumns()
{
    return {{FoundIn::Owner, VehicleColumn::Owner},
            {FoundIn::Driver, VehicleColumn::Driver},
            {FoundIn::MakeModel, VehicleColumn::MakeModel},
            {FoundIn::Chassis, VehicleColumn::Chassis},
            {FoundIn::Renavam, VehicleColumn::Renavam}};
}
