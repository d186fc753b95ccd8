/*
 * Makes the bench's databases and JPEGs from row numbers and fixed random seeds, so the values in
 * a row can be worked out from its index. createFleet first has the schema made, then opens a
 * connection and fills the drivers and the vehicles in one transaction. Both inserts take names
 * from driverName, which is how a vehicle's driver text matches a driver row. The document months
 * of a plan without dueSpread depend on today's date. The picture functions stand apart from the
 * database and return encoded bytes.
 */
#include "bench/fleet.h"

#include "platform/win1252.h"
#include "registry/db/connection.h"
#include "registry/db/cursor.h"
#include "registry/fleet/fleet_database.h"
#include "registry/db/date_time.h"
#include "registry/db/handles.h"
#include "registry/db/parameter_block.h"
#include "registry/db/transaction.h"
#include "registry/fleet/month_names.h"
#include "registry/fleet/vehicle_statements.h"
#include "registry/db/sql_params.h"
#include "registry/photo/base64.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace bench {

namespace {

const char* const kFuels[] = {"DIESEL", "GASOLINA", "ALCOOL", "GNV", "GASOLINA/ALCOOL", "GASOLINA/GAS"};
const char* const kModels[] = {"VW GOL 1.0", "FIAT UNO MILLE", "FORD RANGER XLT", "M.BENZ ATEGO 2426",
                               "CHEVROLET S10 LTZ", "VW CONSTELLATION", "RENAULT MASTER", "TOYOTA HILUX SRV"};
const char* const kColours[] = {"BRANCO", "PRATA", "PRETO", "VERMELHO", "AZUL", "CINZA"};
const char* const kStates[] = {"SP", "MG", "PR", "RJ", "SC", "GO", "BA", "RS"};

// The two name lists repeat together after 24 rows, so the number at the end keeps the names
// distinct. Row 9 takes first[1] and last[3] and gives "MARIA OLIVEIRA 10".
QString driverName(int i)
{
    static const char* const first[] = {"JOSÉ", "MARIA", "ANTÔNIO", "FRANCISCA", "JOÃO", "ANA", "CARLOS", "PAULO"};
    static const char* const last[] = {"DA SILVA", "DOS SANTOS", "PEREIRA", "OLIVEIRA", "SOUZA", "CONCEIÇÃO"};
    return QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(first[i % 8]), QString::fromUtf8(last[i % 6])).arg(i + 1);
}

fbdb::Value text(const QString& s)
{
    return fbdb::Value::fromText(Win1252::encode(s));
}
// Passes the bytes on without encoding them, so it suits the plain ASCII tables above; accented
// text has to go through text().
fbdb::Value latin(const char* s)
{
    return fbdb::Value::fromText(QByteArray(s));
}

// The twelve month names less the two that the notice would list today.
QList<int> quietMonths()
{
    // Months count from 0 here, and insertVehicles adds 1 before asking for the name. The
    // remainder carries December over to January: with now at 11 the months 11 and 0 drop out and
    // 1 to 10 remain.
    const int now = QDate::currentDate().month() - 1;
    QList<int> months;
    for (int m = 0; m < 12; ++m)
        if (m != now && m != (now + 1) % 12)
            months << m;
    return months;
}

void insertDrivers(Connection& connection, Transaction& transaction, int count)
{
    fbdb::Cursor insert(connection.handle(), transaction.handle(),
                        QStringLiteral("INSERT INTO MOTORISTA (NOME, HABILITACAO, VENCIMENTO, DATA_NASCIMENTO) "
                                       "VALUES (?, ?, ?, ?)"));
    for (int i = 0; i < count; ++i)
        insert.execute({text(driverName(i)), latin("AB"),
                        fbdb::Value::fromTimestamp(DateTime::fromQDate(QDate(2027, 1 + i % 12, 10))),
                        fbdb::Value::fromTimestamp(DateTime::fromQDate(QDate(1970 + i % 30, 3, 15)))});
}

// Every column cycles with a period of its own, so neighbouring rows differ while a row stays
// predictable from i. The list in row must keep the parameter order of the INSERT, since values
// are bound by position.
void insertVehicles(Connection& connection, Transaction& transaction, const FleetPlan& plan)
{
    // The window's own INSERT, its markers in parameter order.
    fbdb::Cursor insert(connection.handle(), transaction.handle(),
                        fbdb::parseStatement(VehicleStatements::insert().join(QLatin1Char('\n'))).text);
    const QList<int> months = plan.dueSpread ? QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11} : quietMonths();
    // Encoded once before the loop; the rows that carry the photo all use this one value.
    const fbdb::Value photo = plan.photo.isEmpty() ? fbdb::Value::null()
                                                   : fbdb::Value::fromText(Base64::encode(plan.photo));
    const double firstPurchase = DateTime::fromQDate(QDate(2010, 1, 1));
    for (int i = 0; i < plan.vehicles; ++i) {
        const int year = 2005 + i % 19;
        const QString model = QString::fromLatin1(kModels[i % 8]);
        // The tests on photoEvery and drivers come before the remainders, so a plan with 0 for
        // either gives no photo or an empty driver name instead of a division by zero. The LL
        // suffixes keep the eleven-digit number out of int range: row 1 gives 10000007919.
        std::vector<fbdb::Value> row{
            text(plateOf(i)),
            text(model + QStringLiteral(" - ") + QString::number(year)),
            plan.someWithoutNotes && i % 10 == 2
                ? fbdb::Value::null()
                : text(QStringLiteral("Revisão a cada 10.000 km.\r\nPneus trocados em %1.").arg(2015 + i % 9)),
            plan.photoEvery > 0 && i % plan.photoEvery == 0 ? photo : fbdb::Value::null(),
            text(plan.drivers > 0 ? driverName(i % plan.drivers) : QString()),
            latin(kStates[i % 8]),
            text(QStringLiteral("%1").arg(10000000000LL + i * 7919LL, 11, 10, QLatin1Char('0'))),
            text(QStringLiteral("TRANSPORTES BANDEIRANTES LTDA")),
            text(QStringLiteral("9BW%1").arg(i, 14, 10, QLatin1Char('0'))),
            text(model),
            fbdb::Value::fromInteger(year),
            fbdb::Value::fromInteger(year + 1),
            latin(kFuels[i % 6]),
            fbdb::Value::fromInteger(45 + i % 300),
            latin(kColours[i % 6]),
            text(monthName(months[i % months.size()] + 1)),
            fbdb::Value::fromTimestamp(firstPurchase + i % 5000),
            fbdb::Value::fromFloat(35000.0 + (i % 1000) * 125.5),
            fbdb::Value::fromFloat(30000.0 + (i % 900) * 110.25),
        };
        insert.execute(row);
    }
}

} // namespace

// The last four digits count fastest and the letters move on every 10000 rows: row 123456 has
// letters = 12 and gives "AAM-3456". Rows start at 0, and plates stay distinct up to 26 * 26 * 26
// * 10000 rows, after which the letters wrap.
QString plateOf(int row)
{
    const int letters = row / 10000;
    const char plate[] = {char('A' + letters / 676 % 26), char('A' + letters / 26 % 26), char('A' + letters % 26), 0};
    return QStringLiteral("%1-%2").arg(QLatin1String(plate)).arg(row % 10000, 4, 10, QLatin1Char('0'));
}

// Encodes ever larger pictures until one reaches `bytes`, so the result is normally a little over
// the request. The side grows by about a tenth a step (64, 71, 79), which adds roughly a fifth to
// the pixels. Past a side of 4000 it gives up growing and returns what it has, even if that is
// smaller.
QByteArray photoJpeg(int bytes)
{
    // Noise compresses to a known rate, so the size follows the pixel count.
    QRandomGenerator random(42);
    int side = 64;
    QByteArray jpeg;
    for (;;) {
        QImage image(side * 4 / 3, side, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb(x * 255 / image.width(), y * 255 / image.height(), random.bounded(256));
        }
        // Empties the last attempt so that size() below measures this picture alone.
        jpeg.clear();
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 85);
        if (jpeg.size() >= bytes || side > 4000)
            break;
        side = int(side * 1.1) + 1;
    }
    return jpeg;
}

namespace {

// The fixed seed gives the same pixels for the same size, so largeJpeg and largeJpegWithRestarts
// encode one picture and differ only in how it is written.
QImage largePicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int grain = random.bounded(24);
            // Red and green reach at most 199 + 23 = 222, and blue at most 63 + 23 = 86, so no
            // channel wraps around and the gradients stay smooth.
            line[x] = qRgb((x * 200 / size.width() + grain) & 255, (y * 200 / size.height() + grain) & 255,
                           ((x ^ y) >> 4 & 63) + grain);
        }
    }
    QPainter painter(&image);
    painter.setPen(QPen(Qt::white, 12));
    for (int i = 0; i < 40; ++i)
        painter.drawEllipse(QPoint(random.bounded(size.width()), random.bounded(size.height())), 150, 90);
    painter.end();
    return image;
}

} // namespace

QByteArray largeJpeg(QSize size)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    largePicture(size).save(&buffer, "JPG", 90);
    return jpeg;
}

QByteArray largeJpegWithRestarts(QSize size)
{
    // Three packed bytes a pixel, the layout that JCS_RGB with three components reads below.
    const QImage image = largePicture(size).convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long bytes = 0;
    jpeg_mem_dest(&cinfo, &out, &bytes);
    cinfo.image_width = JDIMENSION(size.width());
    cinfo.image_height = JDIMENSION(size.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so they come after it; they also reset the other
    // settings, so quality and the restart interval must follow them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    cinfo.restart_in_rows = 1;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW line = const_cast<JSAMPROW>(image.constScanLine(int(cinfo.next_scanline)));
        // Each call moves next_scanline on by one, which ends the loop. Rows are fetched singly
        // because QImage pads them to four bytes.
        jpeg_write_scanlines(&cinfo, &line, 1);
    }
    jpeg_finish_compress(&cinfo);
    // libjpeg allocated `out` and sets its final address and length in jpeg_finish_compress, so
    // the copy comes after that call and before the free.
    QByteArray jpeg(reinterpret_cast<const char*>(out), qsizetype(bytes));
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return jpeg;
}

// The single commit comes last, so a failure on the way leaves no committed rows. The connection
// is closed before returning, which lets Fleets::made rename the file.
void createFleet(const QString& path, const FleetPlan& plan)
{
    createFleetDatabase(path, benchUser(), QString());
    fbdb::turnOffForcedWrites(path, benchUser());
    Connection connection;
    Transaction transaction(&connection);
    connection.setDatabaseName(path);
    connection.params() << QStringLiteral("user_name=") + benchUser();
    connection.open();
    transaction.start();
    insertDrivers(connection, transaction, plan.drivers);
    insertVehicles(connection, transaction, plan);
    transaction.commit();
    connection.close();
}

} // namespace bench
