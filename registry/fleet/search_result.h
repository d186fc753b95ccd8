#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// What a search of the fleet finds, shared by the search and the copy of
// the fleet it searches in memory.

// The field in which a found vehicle holds the text, the first in this order.
enum class FoundIn { Plate,
                     Owner,
                     Driver,
                     MakeModel,
                     Chassis,
                     Renavam };

// The Portuguese name of that field, as the result list shows it.
QString foundInLabel(FoundIn field);

struct FoundVehicle {
    QString plate;
    QString makeModel;
    QString owner;
    QString driver;
    FoundIn foundIn = FoundIn::Plate;
    bool operator==(const FoundVehicle&) const = default;
};

// What one search shows: plates that begin with the text first, then the
// others in plate order, at most kShown of them.
struct VehicleSearchResult {
    static constexpr int kShown = 200;
    // Rows read of each list: the one past those shown tells of more.
    static constexpr int kLimit = kShown + 1;

    QString text;
    QList<FoundVehicle> vehicles;
    // More vehicles hold the text than are shown.
    bool more = false;
};
Q_DECLARE_METATYPE(VehicleSearchResult)

// What one part of the fleet holds of a search, each list in plate order.
struct SearchPart {
    QList<FoundVehicle> starting; // plates that begin with the text
    QList<FoundVehicle> others;
    bool more = false; // the part holds more than it gave
};

// Cuts each list to the rows shown (up to kShown), noting that there were
// more.
void cutToShown(SearchPart& part);

// The parts in plate order put together into what the search shows.
VehicleSearchResult mergeSearchParts(const QString& text, const QList<SearchPart>& parts);
