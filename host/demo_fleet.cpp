/*
 * Builds a made-up fleet from constant tables and writes it to a database. Two inputs steer the
 * result: a row's position in the vehicle table, from which details absent from the table are
 * computed, and the date passed as today, to which licence expiries and due months are tied.
 * drivers() and vehicles() return plain lists without touching a database, and photo() paints a
 * picture from one vehicle. add() opens a connection and inserts both lists in a single
 * transaction, drivers first, because vehicles refer to them by name.
 */
#include "host/demo_fleet.h"

#include "registry/db/connection.h"
#include "registry/db/date_time.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/fleet/month_names.h"
#include "registry/fleet/vehicle.h"
#include "registry/fleet/vehicle_statements.h"
#include "registry/photo/base64.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <array>

namespace DemoFleet {

namespace {

// Holds what cannot be computed. Registration number, chassis, owner, due month, purchase date and
// notes come from the row's position in vehicles(), so moving a row changes them for it and for
// the rows it passes.
struct VehicleRow {
    const char* plate;
    const char* plateState;
    const char* makeModel;
    int yearMade;
    int yearModel;
    const char* fuel;
    int tank;
    const char* colour;
    double purchaseValue;
    double marketValue;
    int driver; // index into the driver table, -1 for none
    BodyKind body;
};

// Texts are UTF-8 here; every one fits Windows-1252 and its column's size.
constexpr std::array<VehicleRow, 25> vehicleRows{{
    {"ABC-1234", "SP", "VW GOL 1.0", 2018, 2019, "GASOLINA/ALCOOL", 55, "BRANCA", 38900.00, 41250.50, 0, BodyKind::Car},
    {"BRA-2519", "SP", "FIAT UNO", 2016, 2016, "GASOLINA/ALCOOL", 48, "PRATA", 29990.00, 27800.00, 1, BodyKind::Car},
    {"CDE-5678", "MG", "M.BENZ 1620", 2008, 2008, "DIESEL", 275, "BRANCA", 165000.00, 118500.00, 2, BodyKind::Truck},
    {"FGH-9012", "PR", "VOLVO FH 440", 2012, 2013, "DIESEL", 480, "VERMELHA", 389000.00, 295000.00, 3, BodyKind::Truck},
    {"HJK-3456", "RJ", "FIAT STRADA", 2019, 2020, "GASOLINA/ALCOOL", 55, "BRANCA", 61500.00, 68900.00, 4, BodyKind::Pickup},
    {"KLM-7890", "SP", "CHEVROLET ONIX", 2020, 2021, "GASOLINA/ALCOOL", 44, "PRETA", 64900.00, 70350.00, 5, BodyKind::Car},
    {"MNO-1122", "RS", "SCANIA R 440", 2014, 2014, "DIESEL", 600, "AZUL", 420000.00, 331000.00, 6, BodyKind::Truck},
    {"PQR-3344", "SC", "VW DELIVERY 9.160", 2017, 2017, "DIESEL", 150, "BRANCA", 182000.00, 159900.00, 7, BodyKind::Truck},
    {"STU-5566", "GO", "TOYOTA HILUX", 2015, 2016, "DIESEL", 80, "PRATA", 139900.00, 142000.00, 0, BodyKind::Pickup},
    {"VWX-7788", "BA", "FORD RANGER", 2013, 2013, "DIESEL", 80, "CINZA", 98500.00, 92300.00, 2, BodyKind::Pickup},
    {"YZA-9900", "SP", "RENAULT MASTER", 2018, 2018, "DIESEL", 100, "BRANCA", 119000.00, 121500.00, 3, BodyKind::Van},
    {"BCD-2468", "MG", "M.BENZ SPRINTER", 2016, 2017, "DIESEL", 75, "BRANCA", 145000.00, 139000.00, 4, BodyKind::Van},
    {"EFG-1357", "SP", "VW SAVEIRO", 2011, 2012, "GASOLINA/ALCOOL", 55, "VERMELHA", 33500.00, 39800.00, 5, BodyKind::Pickup},
    {"HIJ-8642", "RJ", "FIAT DOBLO", 2014, 2014, "GASOLINA/GAS", 60, "PRATA", 49900.00, 45600.00, 1, BodyKind::Van},
    {"LMN-9753", "PR", "CHEVROLET S10", 2019, 2019, "DIESEL", 76, "PRETA", 189000.00, 201000.00, 6, BodyKind::Pickup},
    {"OPQ-1010", "SP", "FORD CARGO 2429", 2010, 2011, "DIESEL", 450, "AZUL", 210000.00, 176500.00, 7, BodyKind::Truck},
    {"RST-2020", "RS", "VW VOYAGE 1.6", 2015, 2015, "ALCOOL", 55, "CINZA", 42000.00, 38750.00, -1, BodyKind::Car},
    {"UVW-3030", "SC", "FIAT SIENA", 2012, 2013, "GASOLINA/GAS", 48, "BRANCA", 31900.00, 28400.00, 0, BodyKind::Car},
    {"XYZ-4040", "SP", "IVECO DAILY 35S14", 2017, 2018, "DIESEL", 90, "BRANCA", 158000.00, 150200.00, 2, BodyKind::Van},
    {"AAB-5050", "MG", "MARCOPOLO VOLARE", 2013, 2013, "DIESEL", 150, "AMARELA", 265000.00, 198000.00, 3, BodyKind::Bus},
    {"CCD-6060", "GO", "M.BENZ ATEGO 2426", 2016, 2016, "DIESEL", 300, "BRANCA", 298000.00, 255000.00, 4, BodyKind::Truck},
    {"EEF-7070", "BA", "VW GOL 1.6", 2009, 2010, "GNV", 51, "PRATA", 25900.00, 22100.00, 5, BodyKind::Car},
    {"GGH-8080", "SP", "FIAT TORO", 2021, 2022, "DIESEL", 60, "VERDE", 156000.00, 162400.00, 6, BodyKind::Pickup},
    {"IIJ-9090", "RJ", "HYUNDAI HR", 2018, 2019, "DIESEL", 65, "BRANCA", 99800.00, 104300.00, 7, BodyKind::Truck},
    {"KKL-1212", "PR", "VW KOMBI", 2012, 2013, "GASOLINA", 45, "BRANCA", 39000.00, 52000.00, -1, BodyKind::Van},
}};

// The birth date stays as three numbers here and becomes a QDate in drivers().
struct DriverRow {
    const char* name;
    const char* licence;
    int expiryInDays; // from today, so some licences run out soon
    int birthYear;
    int birthMonth;
    int birthDay;
};

// VehicleRow::driver holds positions in this table, 0 to 7. Inserting or reordering rows hands
// vehicles to other drivers; a new driver belongs at the end.
constexpr std::array<DriverRow, 8> driverRows{{
    {"ANTÔNIO CARLOS DA SILVA", "AE", 420, 1972, 3, 14},
    {"MARIA APARECIDA SOUZA", "AB", 35, 1985, 11, 2},
    {"JOSÉ ROBERTO FERREIRA", "D", 730, 1968, 7, 21},
    {"FRANCISCO DAS CHAGAS LIMA", "E", 12, 1975, 1, 30},
    {"JOÃO PEDRO OLIVEIRA", "C", 1100, 1990, 5, 9},
    {"ANA PAULA RODRIGUES", "B", 260, 1988, 9, 17},
    {"LUIZ FERNANDO GONÇALVES", "AD", 95, 1979, 12, 5},
    {"SEBASTIÃO PEREIRA COSTA", "E", 600, 1965, 4, 26},
}};

// Dealt out in turn by vehicle position: vehicles 0, 6, 12, 18 and 24 share the first owner.
constexpr std::array<const char*, 6> owners{
    "TRANSPORTADORA RIO DOCE LTDA",
    "LOGÍSTICA SERRA AZUL S.A.",
    "DISTRIBUIDORA PAULISTA DE ALIMENTOS LTDA",
    "COOPERATIVA AGRÍCOLA VALE VERDE",
    "CONSTRUTORA HORIZONTE LTDA",
    "PREFEITURA MUNICIPAL DE SÃO JOSÉ",
};

// A check-digit-free but plausibly shaped 17-character chassis number.
QString chassisFor(int index, const VehicleRow& row)
{
    // 23 letters, without I, O and Q; the remainder by 23 further down must match this count.
    static constexpr char letters[] = "ABCDEFGHJKLMNPRSTUVWXYZ";
    QString maker;
    // Takes the first two capitals and skips dots, digits and blanks, so "M.BENZ 1620" gives "MB".
    // A name with fewer than two capitals would make the chassis number too short.
    for (const char* c = row.makeModel; *c && maker.size() < 2; ++c)
        if ((*c >= 'A' && *c <= 'Z'))
            maker += QLatin1Char(*c);
    // Seven digits for all the rows, from 1042517 at position 0 to 1232573 at position 24. The
    // fixed step gives each vehicle a different serial, which keeps the chassis numbers distinct.
    const QString serial = QStringLiteral("%1").arg(1042517 + index * 7919, 7, 10, QLatin1Char('0'));
    // The parts add up to 2 + 2 + 3 + 1 + 2 + 7 = 17 characters. Position 0, a VW of model year
    // 2019, becomes "9BVWZZZA191042517".
    return QStringLiteral("9B%1ZZZ%2%3%4")
        .arg(maker)
        .arg(QLatin1Char(letters[(index * 5) % 23]))
        .arg(row.yearModel % 100, 2, 10, QLatin1Char('0'))
        .arg(serial)
        .left(17);
}

QString renavamFor(int index)
{
    // The sum is beyond 32 bits, hence qint64. It runs from 10234567890 to 11989672458 over the 25
    // rows, so it keeps to 11 digits without repeating.
    return QStringLiteral("%1").arg(qint64(10234567890) + qint64(index) * 73129357, 11, 10, QLatin1Char('0'));
}

// Varies the notes by position and body, so that vehicles have between one and several lines.
// Position 9, a pickup, gets three: the 20000 km service, tyres changed in 10/2023 and the
// insurance line.
QString notesFor(int index, const VehicleRow& row)
{
    QStringList lines;
    // The L in "%L1" groups the digits as the default locale does; the separator therefore depends
    // on the user's settings.
    lines << QStringLiteral("Revisão a cada %L1 km.").arg(row.body == BodyKind::Car ? 10000 : 20000);
    if (index % 3 == 0)
        lines << QStringLiteral("Pneus trocados em %1/%2.").arg(index % 12 + 1, 2, 10, QLatin1Char('0')).arg(2023);
    if (row.body == BodyKind::Truck)
        lines << QStringLiteral("Tacógrafo aferido pelo INMETRO.");
    if (index % 4 == 1)
        lines << QStringLiteral("Seguro com franquia reduzida.");
    return lines.join(QStringLiteral("\r\n"));
}

// Four vehicles fall due this month, four the next, two have no month and the
// rest spread over the other ten months.
QString dueMonthFor(int index, int thisMonth)
{
    // These two positions are the vehicles without a month. The empty string makes insertVehicle()
    // leave the column out.
    if (index == 16 || index == 24)
        return QString();
    // Months counted from the current one, 0 to 11.
    int offset;
    if (index < 4)
        offset = 0;
    else if (index < 8)
        offset = 1;
    else
        offset = 2 + (index - 8) % 10;
    // Counts from zero for the remainder and back to 1 to 12 afterwards. With thisMonth 11, offset
    // 1 gives 11 % 12 + 1 = 12 and offset 2 gives 12 % 12 + 1 = 1, so the year end wraps to
    // January.
    return monthName((thisMonth - 1 + offset) % 12 + 1);
}

// Matches the exact Portuguese names used in vehicleRows. A new colour there needs an entry here,
// or the vehicle is painted in the neutral grey returned at the end.
QColor paintFor(const QString& colour)
{
    static const QList<std::pair<QString, QColor>> table{
        {QStringLiteral("BRANCA"), QColor(0xf4, 0xf4, 0xf2)},
        {QStringLiteral("PRATA"), QColor(0xb8, 0xbc, 0xc2)},
        {QStringLiteral("PRETA"), QColor(0x22, 0x22, 0x26)},
        {QStringLiteral("VERMELHA"), QColor(0xc0, 0x1c, 0x1c)},
        {QStringLiteral("AZUL"), QColor(0x1f, 0x4f, 0x9c)},
        {QStringLiteral("CINZA"), QColor(0x6b, 0x70, 0x76)},
        {QStringLiteral("AMARELA"), QColor(0xf2, 0xc2, 0x1b)},
        {QStringLiteral("VERDE"), QColor(0x2e, 0x7d, 0x32)},
    };
    for (const auto& [name, color] : table)
        if (name == colour)
            return color;
    return QColor(0x90, 0x90, 0x90);
}

// Draws a side view in the fixed coordinates of the 320 by 240 picture made by photo(). The body
// comes first, then the glass, and the wheels last, so that they cover the lower edge of the body.
// A new BodyKind needs a case of its own, otherwise it shows wheels alone.
void drawBody(QPainter& p, BodyKind body, const QColor& paint)
{
    const QColor glass(0x9c, 0xc8, 0xe8);
    // The outline is a darker shade of the paint, which keeps white and silver bodies visible
    // against the pale sky.
    p.setPen(QPen(paint.darker(160), 2));
    p.setBrush(paint);
    switch (body) {
    case BodyKind::Car: {
        QPainterPath shape;
        shape.moveTo(40, 170);
        shape.lineTo(40, 140);
        shape.lineTo(95, 130);
        shape.lineTo(130, 95);
        shape.lineTo(215, 95);
        shape.lineTo(250, 130);
        shape.lineTo(285, 138);
        shape.lineTo(285, 170);
        shape.closeSubpath();
        p.drawPath(shape);
        p.setBrush(glass);
        p.drawPolygon(QPolygonF({QPointF(105, 130), QPointF(135, 102), QPointF(170, 102), QPointF(170, 130)}));
        p.drawPolygon(QPolygonF({QPointF(178, 130), QPointF(178, 102), QPointF(210, 102), QPointF(238, 130)}));
        break;
    }
    case BodyKind::Pickup:
        p.drawRect(QRectF(35, 130, 250, 42));
        p.drawPolygon(QPolygonF({QPointF(150, 130), QPointF(165, 92), QPointF(240, 92), QPointF(262, 130)}));
        p.setBrush(glass);
        p.drawPolygon(QPolygonF({QPointF(172, 126), QPointF(182, 100), QPointF(234, 100), QPointF(250, 126)}));
        break;
    case BodyKind::Van:
        p.drawRoundedRect(QRectF(35, 80, 250, 92), 14, 14);
        p.setBrush(glass);
        p.drawRect(QRectF(60, 95, 55, 32));
        p.drawRect(QRectF(125, 95, 55, 32));
        p.drawPolygon(QPolygonF({QPointF(195, 95), QPointF(250, 95), QPointF(272, 127), QPointF(195, 127)}));
        break;
    case BodyKind::Truck:
        // The cargo box is a little lighter than the cab, so the brush has to go back to the plain
        // paint before the cab is drawn.
        p.setBrush(paint.lighter(115));
        p.drawRect(QRectF(25, 62, 185, 110));
        p.setBrush(paint);
        p.drawPolygon(QPolygonF({QPointF(215, 80), QPointF(265, 80), QPointF(292, 125), QPointF(292, 172),
                                 QPointF(215, 172)}));
        p.setBrush(glass);
        p.drawPolygon(QPolygonF({QPointF(228, 90), QPointF(260, 90), QPointF(280, 122), QPointF(228, 122)}));
        break;
    case BodyKind::Bus:
        p.drawRoundedRect(QRectF(25, 70, 270, 102), 10, 10);
        p.setBrush(glass);
        // Five windows, at x = 45, 93, 141, 189 and 237. The last reaches 275 and runs under the
        // pane drawn next from 258, so that one must come after the loop.
        for (int x = 45; x < 250; x += 48)
            p.drawRect(QRectF(x, 85, 38, 32));
        p.drawRect(QRectF(258, 85, 28, 45));
        break;
    }
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(0x2a, 0x2a, 0x2a));
    // Both wheels sit at the same two places for all the bodies; a new shape has to span x = 63 to
    // 262 to rest on them.
    for (qreal x : {85.0, 240.0}) {
        p.drawEllipse(QPointF(x, 175), 22, 22);
        // Without the save and restore, the second tyre would be filled with the light grey of the
        // first hub.
        p.save();
        p.setBrush(QColor(0xb0, 0xb0, 0xb0));
        p.drawEllipse(QPointF(x, 175), 9, 9);
        p.restore();
    }
}

// Draws the plate below the vehicle, on the road strip: a white frame, a blue band with the state,
// and the number under it.
void drawPlate(QPainter& p, const QString& plate, const QString& state)
{
    const QRectF plateRect(95, 203, 130, 30);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(plateRect, 3, 3);
    p.setBrush(QColor(0x00, 0x33, 0x99));
    p.setPen(Qt::NoPen);
    // Inset by one unit so that the band leaves the black frame showing. The pen is off, as an
    // outline would thicken it.
    p.drawRect(QRectF(plateRect.left() + 1, plateRect.top() + 1, plateRect.width() - 2, 7));
    QFont small;
    small.setPixelSize(6);
    small.setBold(true);
    p.setFont(small);
    p.setPen(Qt::white);
    // The text box is slightly taller than the band, to give the 6-pixel letters room.
    p.drawText(QRectF(plateRect.left(), plateRect.top(), plateRect.width(), 9), Qt::AlignCenter,
               QStringLiteral("BRASIL - %1").arg(state));
    QFont big;
    big.setPixelSize(17);
    big.setBold(true);
    big.setStyleHint(QFont::Monospace);
    p.setFont(big);
    p.setPen(Qt::black);
    // Moving the top down by 8 centres the number in the white part instead of the whole plate.
    p.drawText(plateRect.adjusted(0, 8, 0, 0), Qt::AlignCenter, plate);
}

} // namespace

QString Vehicle::description() const
{
    return makeModel + QStringLiteral(" - ") + QString::number(yearMade);
}

// Expiry dates count from today: with 12 and 35 days in the table, two licences are close to
// running out whenever the data is made.
QList<Driver> drivers(const QDate& today)
{
    QList<Driver> result;
    // Names hold accents and need fromUtf8(); the licence categories are plain ASCII, for which
    // Latin-1 gives the same characters.
    for (const DriverRow& row : driverRows)
        result.append({QString::fromUtf8(row.name), QString::fromLatin1(row.licence), today.addDays(row.expiryInDays),
                       QDate(row.birthYear, row.birthMonth, row.birthDay)});
    return result;
}

// Joins the table with the values computed from the position. The purchase day is kept within 1 to
// 28, so it exists in any month: position 1, model year 2016, gives month 7 % 12 + 1 = 8 and day
// 11 % 28 + 1 = 12, which is 12 August 2016.
QList<Vehicle> vehicles(const QDate& today)
{
    // Read from the same table that add() inserts from, so the names given to vehicles match the
    // driver records exactly.
    const QList<Driver> fleetDrivers = drivers(today);
    QList<Vehicle> result;
    int index = 0;
    for (const VehicleRow& row : vehicleRows) {
        Vehicle v;
        v.plate = QString::fromLatin1(row.plate);
        v.plateState = QString::fromLatin1(row.plateState);
        v.renavam = renavamFor(index);
        v.owner = QString::fromUtf8(owners[index % owners.size()]);
        v.chassis = chassisFor(index, row);
        v.makeModel = QString::fromLatin1(row.makeModel);
        v.yearMade = row.yearMade;
        v.yearModel = row.yearModel;
        v.fuel = QString::fromLatin1(row.fuel);
        v.tank = row.tank;
        v.colour = QString::fromLatin1(row.colour);
        v.dueMonth = dueMonthFor(index, today.month());
        // Bought some months into the model year, never after today.
        v.purchaseDate = std::min(QDate(row.yearModel, (index * 7) % 12 + 1, (index * 11) % 28 + 1), today);
        v.purchaseValue = row.purchaseValue;
        v.marketValue = row.marketValue;
        // The -1 is tested before at(), which requires a valid position. An empty name stands for
        // no driver.
        v.driver = row.driver >= 0 ? fleetDrivers.at(row.driver).name : QString();
        v.notes = notesFor(index, row);
        v.body = row.body;
        result.append(v);
        // Must advance once per row, as the computed details and the due months hang on it.
        ++index;
    }
    return result;
}

QByteArray photo(const Vehicle& vehicle)
{
    // A new QImage has undefined pixels. The sky down to y = 190 and the road from there to 240
    // cover them all before anything else is drawn.
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 190);
    sky.setColorAt(0, QColor(0x87, 0xb8, 0xe0));
    sky.setColorAt(1, QColor(0xdf, 0xee, 0xf8));
    p.fillRect(QRect(0, 0, 320, 190), sky);
    p.fillRect(QRect(0, 190, 320, 50), QColor(0x5a, 0x5e, 0x62));
    // The wheels reach down to y = 197 and so stand on the road, while the plate starts at 203,
    // clear of them.
    drawBody(p, vehicle.body, paintFor(vehicle.colour));
    drawPlate(p, vehicle.plate, vehicle.plateState);
    QFont caption;
    caption.setPixelSize(14);
    caption.setBold(true);
    p.setFont(caption);
    p.setPen(QColor(0x1d, 0x2d, 0x44));
    p.drawText(QRect(10, 8, 300, 20), Qt::AlignLeft | Qt::AlignVCenter, vehicle.description());
    // Painting has to be finished before the image is encoded below.
    p.end();

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return jpeg;
}

} // namespace DemoFleet

namespace DemoFleet {

namespace {

// Replaces the text of the shared query, then binds by position: 0 to 3 follow the order of the
// names in VALUES, so a column added in the middle shifts the numbers after it.
void insertDriver(Query& query, const Driver& driver)
{
    query.clearSql();
    query.addSql(QStringLiteral("INSERT INTO MOTORISTA (NOME, HABILITACAO, VENCIMENTO, DATA_NASCIMENTO)"));
    query.addSql(QStringLiteral("VALUES (:xNOME, :xHABILITACAO, :xVENCIMENTO, :xDATA_NASCIMENTO)"));
    query.setParamText(0, driver.name);
    query.setParamText(1, driver.licence);
    query.setParamDateTime(2, DateTime::fromQDate(driver.licenceExpiry));
    query.setParamDateTime(3, DateTime::fromQDate(driver.birthDate));
    query.execSql();
}

// Copies a demo vehicle into the global ::Vehicle, a different type from the Vehicle of this
// namespace, and inserts that.
void insertVehicle(Query& query, const Vehicle& v)
{
    using C = VehicleColumn;
    // Through the window's own INSERT; a value left out goes as NULL: a
    // vehicle without a driver or a month.
    ::Vehicle row;
    row.change(C::Plate, v.plate);
    row.change(C::Description, v.description());
    row.change(C::Notes, v.notes);
    // The picture is drawn here, one vehicle at a time, and goes in as base64 text. That text is
    // pure ASCII, so fromLatin1() loses nothing.
    row.change(C::Photo, QString::fromLatin1(Base64::encode(photo(v))));
    if (!v.driver.isEmpty())
        row.change(C::Driver, v.driver);
    row.change(C::PlateState, v.plateState);
    row.change(C::Renavam, v.renavam);
    row.change(C::Owner, v.owner);
    row.change(C::Chassis, v.chassis);
    row.change(C::MakeModel, v.makeModel);
    row.change(C::YearMade, qint32(v.yearMade));
    row.change(C::YearModel, qint32(v.yearModel));
    row.change(C::Fuel, v.fuel);
    row.change(C::Tank, qint32(v.tank));
    row.change(C::Colour, v.colour);
    if (!v.dueMonth.isEmpty())
        row.change(C::DueMonth, v.dueMonth);
    row.change(C::PurchaseDate, DateTime::fromQDate(v.purchaseDate));
    row.change(C::PurchaseValue, v.purchaseValue);
    row.change(C::MarketValue, v.marketValue);
    // The statement must be in place before bindVehicle() fills in its parameters; the query may
    // still hold the text of a driver or of the previous vehicle.
    VehicleStatements::setLines(query, VehicleStatements::insert());
    bindVehicle(query, row);
    query.execSql();
}

} // namespace

// Opens a connection of its own and closes it on success and after a failed insert alike, so the
// caller can go on to drop the database.
int add(const QString& database, const QString& user, const QString& password, const QDate& today)
{
    Connection connection;
    connection.setDatabaseName(database);
    connection.params() = {QStringLiteral("user_name=") + user, QStringLiteral("password=") + password};
    connection.open();
    // Transaction and query hold pointers to the connection; being declared after it, they are
    // destroyed before it.
    Transaction transaction(&connection);
    Query query(&connection, &transaction);
    transaction.start();
    try {
        for (const Driver& driver : drivers(today))
            insertDriver(query, driver);
        const QList<Vehicle> fleet = vehicles(today);
        for (const Vehicle& vehicle : fleet)
            insertVehicle(query, vehicle);
        transaction.commit();
        connection.close();
        return int(fleet.size());
    } catch (...) {
        // An insert or the commit may fail with the transaction still open, whereas a failing
        // close() comes after the commit, when there is nothing to roll back.
        if (transaction.active())
            transaction.rollback();
        connection.close();
        throw;
    }
}

} // namespace DemoFleet
