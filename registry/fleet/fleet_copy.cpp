#include "registry/fleet/fleet_copy.h"

#include "platform/win1252.h"
#include "registry/db/query.h"
#include "registry/fleet/vehicle_columns.h"

#include <array>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

// The texts kept of each vehicle: FoundVehicle's four, the two more that
// are searched, and the plate without its hyphens.
enum Kept { Plate,
            MakeModel,
            Owner,
            Driver,
            Chassis,
            Renavam,
            BarePlate,
            kFields };

constexpr int kLimit = VehicleSearchResult::kShown + 1;

Kept keptOf(FoundIn field)
{
    switch (field) {
    case FoundIn::Plate: return BarePlate;
    case FoundIn::Owner: return Owner;
    case FoundIn::Driver: return Driver;
    case FoundIn::MakeModel: return MakeModel;
    case FoundIn::Chassis: return Chassis;
    case FoundIn::Renavam: return Renavam;
    }
    return BarePlate;
}

// Windows-1252 letters by what the WIN_PTBR collation compares them as; the
// bytes not listed compare as themselves. Checked against the engine, byte
// by byte, in the tests.
struct Folding {
    std::array<uchar, 256> collation{};
    std::array<uchar, 256> plain{};
    Folding()
    {
        for (int byte = 0; byte < 256; ++byte) {
            collation[size_t(byte)] = uchar(byte);
            plain[size_t(byte)] = uchar(byte);
        }
        for (int byte = 'a'; byte <= 'z'; ++byte) {
            collation[size_t(byte)] = uchar(byte - 'a' + 'A');
            plain[size_t(byte)] = uchar(byte - 'a' + 'A');
        }
        // Without a collation the engine still takes the accented small
        // letters as their capitals.
        for (int byte = 0xE0; byte <= 0xFE; ++byte) {
            if (byte != 0xF7)
                plain[size_t(byte)] = uchar(byte - 0x20);
        }
        for (const auto& [small, capital] : {std::pair{0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F}})
            plain[size_t(small)] = uchar(capital);
        const auto same = [this](const char* bytes, char as) {
            for (const char* byte = bytes; *byte; ++byte)
                collation[uchar(*byte)] = uchar(as);
        };
        same("\xC0\xC1\xC2\xC3\xC4\xC5\xE0\xE1\xE2\xE3\xE4\xE5", 'A');
        same("\xC7\xE7", 'C');
        same("\xC8\xC9\xCA\xCB\xE8\xE9\xEA\xEB", 'E');
        same("\xCC\xCD\xCE\xCF\xEC\xED\xEE\xEF", 'I');
        same("\xD1\xF1", 'N');
        same("\xD2\xD3\xD4\xD5\xD6\xF2\xF3\xF4\xF5\xF6", 'O');
        same("\xD9\xDA\xDB\xDC\xF9\xFA\xFB\xFC", 'U');
        same("\xDD\xFD\xFF", 'Y');
        // What else the collation takes as a letter or a digit.
        same("\xAA\xC6\xE6", 'A');
        same("\xD0\xF0", 'D');
        same("\xB0\xBA\xD8\xF8", 'O');
        same("\xDF", 'S');
        same("\xDE\xFE", 'T');
        same("\xB9\xBC\xBD", '1');
        same("\xB2", '2');
        same("\xB3\xBE", '3');
    }
};

const Folding& folding()
{
    static const Folding table;
    return table;
}

QByteArray foldedBy(const std::array<uchar, 256>& table, QByteArray bytes)
{
    for (char& byte : bytes)
        byte = char(table[uchar(byte)]);
    return bytes;
}

QString keptColumns()
{
    QStringList names;
    for (const VehicleColumn column : {VehicleColumn::Plate, VehicleColumn::MakeModel, VehicleColumn::Owner, VehicleColumn::Driver,
                                       VehicleColumn::Chassis, VehicleColumn::Renavam})
        names.append(columnName(column));
    return names.join(QStringLiteral(", "));
}

void runSql(Query& query, const QString& sql)
{
    query.close();
    query.clearSql();
    query.addSql(sql);
    query.open();
}

} // namespace

uchar FleetCopy::foldedByCollation(uchar byte)
{
    return folding().collation[byte];
}

FleetCopy::Fingerprint FleetCopy::fingerprintOf(Query& query)
{
    // The sum alone could stay the same when two rows' numbers move by as
    // much in opposite ways; the second sum, of a number that does not grow
    // with the first, would not move with it.
    runSql(query, QStringLiteral("SELECT COUNT(*), COALESCE(SUM(RDB$RECORD_VERSION), 0), "
                                 "COALESCE(SUM(MOD(RDB$RECORD_VERSION * 40503, 65521)), 0) FROM VEICULOS"));
    Fingerprint fingerprint{qint64(query.field(0).asFloat()), qint64(query.field(1).asFloat()), qint64(query.field(2).asFloat())};
    query.close();
    return fingerprint;
}

bool FleetCopy::refresh(Query& query)
{
    // Asked before the read: a vehicle saved while the copy is read makes
    // the next question's answer differ, and the copy is read again.
    const Fingerprint now = fingerprintOf(query);
    if (fingerprint_ == now)
        return false;
    fingerprint_.reset();
    load(query);
    fingerprint_ = now;
    return true;
}

void FleetCopy::load(Query& query)
{
    QByteArray stored;
    std::vector<quint32> starts;
    runSql(query, QStringLiteral("SELECT %1 FROM VEICULOS ORDER BY %2").arg(keptColumns(), columnName(VehicleColumn::Plate)));
    for (; !query.eof(); query.next()) {
        for (int column = 0; column < BarePlate; ++column) {
            starts.push_back(quint32(stored.size()));
            stored += Win1252::encode(query.field(column).asString());
        }
        starts.push_back(quint32(stored.size()));
        const qsizetype plate = qsizetype(starts[starts.size() - 1 - BarePlate]);
        QByteArray bare = stored.mid(plate, qsizetype(starts[starts.size() - BarePlate]) - plate);
        bare.replace('-', QByteArray());
        stored += bare;
    }
    query.close();
    starts.push_back(quint32(stored.size()));

    QByteArray folded = stored;
    const Folding& table = folding();
    const auto rows = qsizetype(starts.size() / kFields);
    for (qsizetype row = 0; row < rows; ++row) {
        const size_t at = size_t(row) * kFields;
        for (int field = 0; field < kFields; ++field) {
            const auto& by = field == BarePlate ? table.plain : table.collation;
            for (quint32 i = starts[at + size_t(field)]; i < starts[at + size_t(field) + 1]; ++i)
                folded[qsizetype(i)] = char(by[uchar(folded[qsizetype(i)])]);
        }
    }
    stored_ = std::move(stored);
    folded_ = std::move(folded);
    starts_ = std::move(starts);
}

int FleetCopy::size() const
{
    return starts_.empty() ? 0 : int(starts_.size() / kFields);
}

FoundVehicle FleetCopy::vehicleAt(int row) const
{
    const auto text = [&](Kept field) {
        const size_t at = size_t(row) * kFields + size_t(field);
        return Win1252::decode(stored_.constData() + starts_[at], qsizetype(starts_[at + 1] - starts_[at]));
    };
    return {text(Plate), text(MakeModel), text(Owner), text(Driver)};
}

SearchPart FleetCopy::search(const QString& text, const std::function<bool()>& stop) const
{
    SearchPart part;
    // Nothing stored can hold a character that the database's texts cannot.
    if (text.isEmpty() || !Win1252::canEncode(text))
        return part;

    // The conditions searchPart() sends, each only where the text can fit.
    const int plateSize = columnSpec(VehicleColumn::Plate).size;
    const QString plate = searchedPlate(text);
    const QByteArray beginning = Win1252::encode(searchedPlateBeginning(text));
    const bool beginningFits = !plate.isEmpty() && beginning.size() <= plateSize;
    struct Condition {
        FoundIn field;
        Kept kept;
        QByteArray folded;
    };
    QList<Condition> conditions;
    if (!plate.isEmpty() && plate.size() <= plateSize)
        conditions.append({FoundIn::Plate, BarePlate, foldedBy(folding().plain, Win1252::encode(plate))});
    const QByteArray foldedText = foldedBy(folding().collation, Win1252::encode(text));
    for (const auto& [field, column] : searchedColumns()) {
        if (text.size() <= columnSpec(column).size)
            conditions.append({field, keptOf(field), foldedText});
    }

    const char* stored = stored_.constData();
    const char* folded = folded_.constData();
    const int rows = size();
    for (int row = 0; row < rows; ++row) {
        if (row % 4096 == 0 && stop && stop())
            return part;
        const size_t at = size_t(row) * kFields;
        if (beginningFits) {
            const quint32 from = starts_[at + Plate];
            if (starts_[at + Plate + 1] - from >= quint32(beginning.size())
                && std::memcmp(stored + from, beginning.constData(), size_t(beginning.size())) == 0) {
                part.starting.append(vehicleAt(row));
                // A full list of plates that begin with the text leaves no
                // room for others.
                if (part.starting.size() == kLimit)
                    break;
                continue;
            }
        }
        if (part.others.size() == kLimit)
            continue;
        for (const Condition& condition : conditions) {
            const quint32 from = starts_[at + size_t(condition.kept)];
            const std::string_view value(folded + from, starts_[at + size_t(condition.kept) + 1] - from);
            if (value.find(std::string_view(condition.folded.constData(), size_t(condition.folded.size()))) != std::string_view::npos) {
                FoundVehicle vehicle = vehicleAt(row);
                vehicle.foundIn = condition.field;
                part.others.append(vehicle);
                break;
            }
        }
    }

    if (part.starting.size() > VehicleSearchResult::kShown)
        part.others.clear();
    cutToShown(part);
    return part;
}
