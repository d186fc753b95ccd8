#include "registry/fleet/fleet_copy.h"

#include "platform/win1252.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/fleet/searched_text.h"
#include "registry/fleet/vehicle_columns.h"

#include <algorithm>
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

qint64 FleetCopy::oldestActive(Query& query)
{
    // In a transaction of its own: the monitoring tables keep what they
    // showed first for as long as their transaction runs.
    Transaction transaction(query.connection());
    transaction.setParameters(Transaction::readOnlyReadCommitted());
    transaction.start();
    Query monitor(query.connection(), &transaction);
    monitor.addSql(QStringLiteral("SELECT MON$OLDEST_ACTIVE FROM MON$DATABASE"));
    monitor.open();
    const auto oldest = qint64(monitor.field(0).asFloat());
    monitor.close();
    transaction.commit();
    return oldest;
}

bool FleetCopy::refresh(Query& query)
{
    // Asked before the read: a vehicle saved while the copy is read makes
    // the next question's answer differ, and the copy is read again.
    const Fingerprint now = fingerprintOf(query);
    if (fingerprint_ == now)
        return false;
    const std::optional<Fingerprint> before = fingerprint_;
    fingerprint_.reset();
    const qint64 oldest = oldestActive(query);
    // A removed vehicle leaves no version to find: then all is read again.
    if (!before || !applyChanges(query) || size() != now.rows)
        load(query);
    oldestActive_ = oldest;
    fingerprint_ = now;
    return true;
}

FleetCopy::Row FleetCopy::append(const Query& query)
{
    Row row;
    row.at = quint32(stored_.size());
    for (int column = 0; column < BarePlate; ++column) {
        const QByteArray bytes = Win1252::encode(query.field(column).asString());
        row.sizes[size_t(column)] = quint16(bytes.size());
        stored_ += bytes;
    }
    QByteArray bare = stored_.mid(row.at, row.sizes[Plate]);
    bare.replace('-', QByteArray());
    row.sizes[BarePlate] = quint16(bare.size());
    stored_ += bare;

    const Folding& table = folding();
    quint32 at = row.at;
    for (int field = 0; field < kFields; ++field) {
        const auto& by = field == BarePlate ? table.plain : table.collation;
        for (const quint32 end = at + row.sizes[size_t(field)]; at < end; ++at)
            folded_ += char(by[uchar(stored_[qsizetype(at)])]);
    }
    live_ += qsizetype(stored_.size()) - qsizetype(row.at);
    return row;
}

void FleetCopy::load(Query& query)
{
    stored_.clear();
    folded_.clear();
    rows_.clear();
    live_ = 0;
    runSql(query, QStringLiteral("SELECT %1 FROM VEICULOS ORDER BY %2").arg(keptColumns(), columnName(VehicleColumn::Plate)));
    for (; !query.eof(); query.next())
        rows_.push_back(append(query));
    query.close();
}

bool FleetCopy::applyChanges(Query& query)
{
    // Beyond these the whole fleet reads faster than its changes go in.
    constexpr int kMostChanged = 2000;
    query.close();
    query.clearSql();
    query.addSql(QStringLiteral("SELECT FIRST %1 %2 FROM VEICULOS WHERE RDB$RECORD_VERSION >= :xVERSAO")
                     .arg(kMostChanged + 1)
                     .arg(keptColumns()));
    query.setParamFloat(0, double(oldestActive_));
    query.open();
    // Plates compare as the engine orders them: byte by byte, the shorter
    // one as if padded with blanks.
    const auto before = [](std::string_view a, std::string_view b) {
        for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
            const auto x = uchar(i < a.size() ? a[i] : ' ');
            const auto y = uchar(i < b.size() ? b[i] : ' ');
            if (x != y)
                return x < y;
        }
        return false;
    };
    int changed = 0;
    for (; !query.eof(); query.next()) {
        if (++changed > kMostChanged) {
            query.close();
            return false;
        }
        const QByteArray plate = Win1252::encode(query.field(Plate).asString());
        const std::string_view key(plate.constData(), size_t(plate.size()));
        const auto at = std::lower_bound(rows_.begin(), rows_.end(), key, [&](const Row& row, std::string_view value) {
            return before(std::string_view(stored_.constData() + row.at, row.sizes[Plate]), value);
        });
        const bool same = at != rows_.end() && !before(key, std::string_view(stored_.constData() + at->at, at->sizes[Plate]));
        const Row row = append(query);
        if (same) {
            for (const quint16 bytes : at->sizes)
                live_ -= bytes;
            *at = row;
        } else {
            rows_.insert(at, row);
        }
    }
    query.close();
    // Rewritten rows leave their old texts behind: past the live ones, read
    // the whole fleet again.
    return stored_.size() <= 2 * live_ + 64 * 1024;
}

int FleetCopy::size() const
{
    return int(rows_.size());
}

std::array<quint32, FleetCopy::kKeptFields> FleetCopy::startsOf(const Row& row)
{
    static_assert(kFields == kKeptFields);
    std::array<quint32, kKeptFields> starts{};
    quint32 at = row.at;
    for (size_t field = 0; field < kKeptFields; ++field) {
        starts[field] = at;
        at += row.sizes[field];
    }
    return starts;
}

QByteArray FleetCopy::text(const Row& row, int field) const
{
    return stored_.mid(startsOf(row)[size_t(field)], row.sizes[size_t(field)]);
}

FoundVehicle FleetCopy::vehicleAt(const Row& row) const
{
    const auto decoded = [&](Kept field) { return Win1252::decode(text(row, field)); };
    return {decoded(Plate), decoded(MakeModel), decoded(Owner), decoded(Driver)};
}

SearchPart FleetCopy::search(const QString& text, const std::function<bool()>& stop) const
{
    SearchPart part;
    // Nothing stored can hold a character that the database's texts cannot.
    if (text.isEmpty() || !Win1252::canEncode(text))
        return part;

    // The conditions searchPart() sends, each only where the text can fit.
    const int plateSize = columnDefinition(VehicleColumn::Plate).size;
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
        if (text.size() <= columnDefinition(column).size)
            conditions.append({field, keptOf(field), foldedText});
    }

    const char* stored = stored_.constData();
    const char* folded = folded_.constData();
    for (size_t index = 0; index < rows_.size(); ++index) {
        if (index % 4096 == 0 && stop && stop())
            return part;
        const Row& row = rows_[index];
        if (beginningFits && row.sizes[Plate] >= beginning.size()
            && std::memcmp(stored + row.at, beginning.constData(), size_t(beginning.size())) == 0) {
            part.starting.append(vehicleAt(row));
            // A full list of plates that begin with the text leaves no room
            // for others.
            if (part.starting.size() == VehicleSearchResult::kLimit)
                break;
            continue;
        }
        if (part.others.size() == VehicleSearchResult::kLimit)
            continue;
        const auto starts = startsOf(row);
        for (const Condition& condition : conditions) {
            const std::string_view value(folded + starts[size_t(condition.kept)], row.sizes[size_t(condition.kept)]);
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
