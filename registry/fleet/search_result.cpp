/*
 * Joins the partial results of a fleet search into one list of at most kShown vehicles. Cutting a
 * part and merging the parts both keep a `more` that is already set, so a cut made early still
 * shows in the final result. Merging sorts the two groups apart and lists a plate once, under the
 * first group that holds it.
 */
#include "registry/fleet/search_result.h"

#include <QSet>
#include <algorithm>

QString foundInLabel(FoundIn field)
{
    switch (field) {
    case FoundIn::Plate: return QStringLiteral("Placa");
    case FoundIn::Owner: return QStringLiteral("Proprietário");
    case FoundIn::Driver: return QStringLiteral("Motorista");
    case FoundIn::MakeModel: return QStringLiteral("Marca/Modelo");
    case FoundIn::Chassis: return QStringLiteral("Chassi");
    case FoundIn::Renavam: return QStringLiteral("Renavam");
    }
    return {};
}

void cutToShown(SearchPart& part)
{
    // Noted before the resizes, which would hide it: 201 rows set the flag and are then cut to
    // 200.
    part.more = part.more || part.starting.size() > VehicleSearchResult::kShown || part.others.size() > VehicleSearchResult::kShown;
    if (part.starting.size() > VehicleSearchResult::kShown)
        part.starting.resize(VehicleSearchResult::kShown);
    if (part.others.size() > VehicleSearchResult::kShown)
        part.others.resize(VehicleSearchResult::kShown);
}

VehicleSearchResult mergeSearchParts(const QString& text, const QList<SearchPart>& parts)
{
    VehicleSearchResult result;
    result.text = text;
    const auto byPlate = [](const FoundVehicle& a, const FoundVehicle& b) { return a.plate < b.plate; };
    QList<FoundVehicle> starting;
    QList<FoundVehicle> others;
    for (const SearchPart& part : parts) {
        starting += part.starting;
        others += part.others;
        result.more = result.more || part.more;
    }
    // Stable, so of two rows with one plate the earlier part's stays first and is the one listed.
    std::stable_sort(starting.begin(), starting.end(), byPlate);
    std::stable_sort(others.begin(), others.end(), byPlate);
    QSet<QString> listed;
    for (const QList<FoundVehicle>* list : {&starting, &others}) {
        for (const FoundVehicle& vehicle : *list) {
            if (listed.contains(vehicle.plate))
                continue;
            // Tested after repeated plates are skipped, so it takes a 201st different plate to set
            // `more`.
            if (result.vehicles.size() == VehicleSearchResult::kShown) {
                result.more = true;
                return result;
            }
            listed.insert(vehicle.plate);
            result.vehicles.append(vehicle);
        }
    }
    return result;
}
