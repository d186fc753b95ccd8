// The fleet and its due list written to xlsx and CSV, each file read back
// with an independent reader (python3-openpyxl, Python's csv module).
#include "platform/win1252.h"
#include "registry/fleet/fleet_export.h"
#include "support/temp_database.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Prints the sheet as JSON: numbers and dates with their cell format, texts
// with the file format's _xHHHH_ escapes undone, as a spreadsheet shows them.
const char* const kReadXlsx = R"(
import datetime, json, re, sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
def value(cell):
    v = cell.value
    if isinstance(v, datetime.datetime):
        return {"date": v.strftime("%d/%m/%Y"), "format": cell.number_format}
    if isinstance(v, (int, float)) and not isinstance(v, bool):
        return {"number": v, "format": cell.number_format}
    if isinstance(v, str):
        return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), v)
    return v
print(json.dumps({"title": sheet.title, "freeze": sheet.freeze_panes, "filter": sheet.auto_filter.ref,
                  "rows": [[value(c) for c in row] for row in sheet.iter_rows()]}))
)";

// The raw bytes are read separately because utf-8-sig drops the byte order mark before the csv
// module sees the text. Opening with newline="" keeps line breaks inside a quoted cell as written,
// such as the CR LF in "linha 1\r\nlinha 2".
const char* const kReadCsv = R"(
import csv, json, sys
raw = open(sys.argv[1], "rb").read()
with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    rows = list(csv.reader(f, delimiter=";"))
print(json.dumps({"bom": raw.startswith(b"\xef\xbb\xbf"), "rows": rows}))
)";

// Runs the script for the format and parses the JSON it prints. On failure it returns an empty
// object, whose "rows" is an empty array, so the callers' row count check fails before any cell is
// indexed.
QJsonObject readBack(const QString& path, ExportFormat format)
{
    // Debian's own Python, the one python3-openpyxl is installed for.
    const QString debianPython = QStringLiteral("/usr/bin/python3");
    QProcess python;
    python.start(QFileInfo::exists(debianPython) ? debianPython : QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(format == ExportFormat::Xlsx ? kReadXlsx : kReadCsv), path});
    // A Python that can't start, one that runs past 60 seconds and one that exits with an error
    // all end here; its error output is the only clue to which import or file failed.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// What the database gives back of a text it was sent.
QString stored(const QString& text)
{
    // Characters outside Windows-1252 don't survive storage. Sending the expected text through the
    // same conversion keeps that loss from being counted against the export.
    return Win1252::decode(Win1252::encode(text));
}

// Matches kFleetColumns position by position, so a column added to one list has to go to the same
// place in the other. There are 19 entries, which makes S the last column of the sheet.
const QStringList kFleetHeaders{"Placa", "UF", "Renavam", "Proprietário", "Chassi", "Marca/Modelo", "Ano Fabricação",
                                "Ano Modelo", "Combustível", "Cap. Tanque (L)", "Cor", "Mês Vencimento do Documento",
                                "Data da Compra", "Valor de Compra", "Valor de Mercado", "Motorista Responsável",
                                "Descrição", "Observações", "Foto"};
const QStringList kFleetColumns{"PLACA", "UF_PLACA", "RENAVAM", "PROPRIETARIO", "CHASSI", "MARCA_MODELO",
                                "ANO_FABRICACAO", "ANO_MODELO", "COMBUSTIVEL", "TANQUE", "COR",
                                "MES_VENCIMENTO_DOCUMENTO", "DATA_COMPRA", "VALOR_COMPRA", "VALOR_MERCADO",
                                "MOTORISTA_RESPONSAVEL", "DESCRICAO", "OBSERVACAO", "FOTO"};

// Rows that other programs may have written, in plate order.
QList<QMap<QString, QVariant>> hostileRows()
{
    // The test compares entry r with line r + 1 of the file, so a new row belongs where its plate
    // sorts. Between them the rows cover a text over the cell limit, an empty photo, a text that
    // looks like a formula, control characters, a date before 1900, and zero and negative numbers
    // that must not come out blank.
    return {
        {{"PLACA", "AAA-0001"}, {"UF_PLACA", "SP"}, {"RENAVAM", "00123456789"}, {"PROPRIETARIO", "JOÃO DA SILVA"}, {"CHASSI", "9BWZZZ377VT004251"}, {"MARCA_MODELO", "VW GOL"}, {"ANO_FABRICACAO", 2015}, {"ANO_MODELO", 2016}, {"COMBUSTIVEL", "GASOLINA"}, {"TANQUE", 55}, {"COR", "PRATA"}, {"MES_VENCIMENTO_DOCUMENTO", "MARÇO"}, {"DATA_COMPRA", QDate(2021, 3, 15)}, {"VALOR_COMPRA", 45000.5}, {"VALOR_MERCADO", 38000.25}, {"MOTORISTA_RESPONSAVEL", "José"}, {"DESCRICAO", "Carro da diretoria"}, {"OBSERVACAO", "linha 1\r\nlinha 2"}, {"FOTO", "/9j/4AAQ"}},
        // Nothing but the plate.
        {{"PLACA", "BBB-0002"}},
        {{"PLACA", "CCC-0003"}, {"OBSERVACAO", QString(40000, QLatin1Char('x')) + "fim"}, {"PROPRIETARIO", "Silva; Souza \"Filho\""}, {"DESCRICAO", " espaços "}, {"MOTORISTA_RESPONSAVEL", "=1+2"}, {"FOTO", ""}, {"COR", "a\nb"}},
        {{"PLACA", "DDD-0004"}, {"OBSERVACAO", QString::fromUtf8("a\x01"
                                                                 "b\x1f\tc")
                                                   + QChar(0) + "d"},
         {"PROPRIETARIO", QString::fromLatin1("\xC3\xA3\xC3\xA9")},
         {"CHASSI", QString(QChar(0x81)) + "\x7f"},
         {"DATA_COMPRA", QDate(1800, 1, 1)},
         {"VALOR_COMPRA", -1234.5678},
         {"VALOR_MERCADO", 0.0},
         {"ANO_FABRICACAO", 0},
         {"TANQUE", -1},
         {"UF_PLACA", "\""}},
        {{"PLACA", "x;\"y"}, {"RENAVAM", "1e5"}},
        // Texts that look like the file format's own escapes, and XML's.
        {{"PLACA", "z_x0041_"}, {"DESCRICAO", "_x0041_ _x00 _x004G_ __x0042__"}, {"MOTORISTA_RESPONSAVEL", "<a & b>"}, {"OBSERVACAO", "\rso CR\r"}},
    };
}

QString moneyCsv(double value)
{
    // Two decimals, a comma and no thousands separator: -1234.5678 becomes "-1234,57" and 45000.5
    // becomes "45000,50". QString::number writes a point whatever the locale, so the replacement
    // finds it.
    return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// The cell a spreadsheet reader gives for `value` of `column`.
QJsonValue xlsxCell(const QString& column, const QVariant& value)
{
    // Comes before the check for a missing value, because a vehicle without a photo is expected to
    // read "Não" and not as an empty cell. The photo's data itself is never expected in the file.
    if (column == QLatin1String("FOTO"))
        return value.isValid() && !value.toString().isEmpty() ? "Sim" : "Não";
    if (!value.isValid())
        return QJsonValue::Null;
    if (value.typeId() == QMetaType::QDate) {
        const QString text = value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        // The format counts its days from 1900, so an earlier date is expected as text: 1 January
        // 1800 reads "01/01/1800".
        if (value.toDate().year() < 1900)
            return text;
        return QJsonObject{{"date", text}, {"format", "dd/mm/yyyy"}};
    }
    // The expected format follows the type held in the QVariant. Money in hostileRows must
    // therefore be written as a double: 0.0 expects the currency format, a plain 0 would expect
    // "General".
    if (value.typeId() == QMetaType::Int)
        return QJsonObject{{"number", value.toInt()}, {"format", "General"}};
    // The cell keeps the full value, -1234.5678, and only its format rounds what is displayed; the
    // CSV text is rounded itself.
    if (value.typeId() == QMetaType::Double)
        return QJsonObject{{"number", value.toDouble()}, {"format", "\"R$\" #,##0.00;-\"R$\" #,##0.00"}};
    QString text = stored(value.toString());
    // An empty text and a missing value read back alike, as a cell without content.
    if (text.isEmpty())
        return QJsonValue::Null;
    // A cell holds at most 32767 characters. The 40003 characters of CCC-0003's OBSERVACAO are cut
    // there, so the closing "fim" is gone in xlsx but still expected in CSV.
    return text.left(32767);
}

// Everything is text in CSV, so dates before 1900 need no special case and long texts stay whole.
// A missing value and an empty text both give an empty field.
QString csvCell(const QString& column, const QVariant& value)
{
    if (column == QLatin1String("FOTO"))
        return value.isValid() && !value.toString().isEmpty() ? "Sim" : "Não";
    if (!value.isValid())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (value.typeId() == QMetaType::Int)
        return QString::number(value.toInt());
    if (value.typeId() == QMetaType::Double)
        return moneyCsv(value.toDouble());
    return stored(value.toString());
}

QJsonArray headerRow(const QStringList& headers)
{
    QJsonArray row;
    for (const QString& header : headers)
        row.append(header);
    return row;
}

QStringList filesIn(const QTemporaryDir& folder)
{
    // Hidden files are listed too, so a temporary file left under a dotted name would show up.
    // Folders are not listed.
    return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

// Tests that write files build their own database and temporary folder, so no test depends on
// another having run.
class TestFleetExport : public QObject {
    Q_OBJECT

private slots:
    void everyValueIsReadBack_data();
    void everyValueIsReadBack();
    void dueListHoldsThisMonthThenNext_data();
    void dueListHoldsThisMonthThenNext();
    void largeFleetInBatches();
    void cancelledLeavesTheOldFile();
    void unwritableFileIsReported_data();
    void unwritableFileIsReported();
    void formatFollowsTheName_data();
    void formatFollowsTheName();
};

void TestFleetExport::everyValueIsReadBack_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("xlsx") << int(ExportFormat::Xlsx);
    QTest::newRow("csv") << int(ExportFormat::Csv);
}

// Writes the hostile rows, reads the file back with Python and compares every cell with what
// xlsxCell or csvCell works out from the value inserted.
void TestFleetExport::everyValueIsReadBack()
{
    QFETCH(int, format);
    const auto fileFormat = ExportFormat(format);

    TempDatabase database;
    const QList<QMap<QString, QVariant>> rows = hostileRows();
    for (const auto& row : rows)
        database.insertVehicle(row);
    TempConnection connection(database);
    const QTemporaryDir folder;
    const QString path = folder.filePath(fileFormat == ExportFormat::Csv ? "frota.csv" : "frota.xlsx");

    QCOMPARE(exportFleet(*connection.get(), path, fileFormat), ExportOutcome::Written);
    // The export is the only file in the folder, so nothing used while writing was left behind.
    QCOMPARE(filesIn(folder), QStringList{QFileInfo(path).fileName()});
    const QJsonObject sheet = readBack(path, fileFormat);
    const QJsonArray read = sheet.value("rows").toArray();
    // One line more than the rows, for the header. It has to pass before the lines are indexed
    // below.
    QCOMPARE(read.size(), rows.size() + 1);

    if (fileFormat == ExportFormat::Xlsx) {
        QCOMPARE(sheet.value("title").toString(), QStringLiteral("Frota"));
        QCOMPARE(sheet.value("freeze").toString(), QStringLiteral("A2"));
        // The filter spans the header and all rows: six vehicles give A1:S7.
        QCOMPARE(sheet.value("filter").toString(), QStringLiteral("A1:S%1").arg(rows.size() + 1));
        QCOMPARE(read[0].toArray(), headerRow(kFleetHeaders));
    } else {
        // The byte order mark tells spreadsheet programs that the text is UTF-8.
        QVERIFY(sheet.value("bom").toBool());
        QCOMPARE(read[0].toArray(), headerRow(kFleetHeaders));
    }
    for (int r = 0; r < rows.size(); ++r) {
        const QJsonArray cells = read[r + 1].toArray();
        QCOMPARE(cells.size(), kFleetColumns.size());
        for (int c = 0; c < kFleetColumns.size(); ++c) {
            const QString& column = kFleetColumns[c];
            // A column the row doesn't name gives an invalid QVariant, so BBB-0002 expects empty
            // cells everywhere but in the plate and in the photo, which reads "Não".
            const QVariant value = rows[r].value(column);
            const QJsonValue expected = fileFormat == ExportFormat::Xlsx ? xlsxCell(column, value) : QJsonValue(csvCell(column, value));
            // QCOMPARE alone would not say which of the cells differs, so the row and column are
            // printed first.
            if (cells[c] != expected)
                qWarning() << "row" << r << column << cells[c] << "expected" << expected;
            QCOMPARE(cells[c], expected);
        }
    }
}

void TestFleetExport::dueListHoldsThisMonthThenNext_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("plates");

    // The month after December is January, and it still comes last although AAA-0001 has the
    // lowest plate. Within December the order is by plate, not by insertion: DDD-0001 is inserted
    // before BBB-0001.
    QTest::newRow("December, then January") << QDate(2024, 12, 10) << QStringList{"BBB-0001", "DDD-0001", "AAA-0001"};
    // April has no 31st, so moving on a month from this day must still land in April and not in
    // May.
    QTest::newRow("March, then April") << QDate(2024, 3, 31) << QStringList{"CCC-0001", "EEE-0001"};
}

void TestFleetExport::dueListHoldsThisMonthThenNext()
{
    QFETCH(QDate, today);
    QFETCH(QStringList, plates);

    TempDatabase database;
    database.insertVehicle({{"PLACA", "AAA-0001"}, {"MES_VENCIMENTO_DOCUMENTO", "JANEIRO"}, {"DESCRICAO", "Caminhão"}, {"MOTORISTA_RESPONSAVEL", "ANA"}});
    database.insertVehicle({{"PLACA", "DDD-0001"}, {"MES_VENCIMENTO_DOCUMENTO", "DEZEMBRO"}});
    database.insertVehicle({{"PLACA", "BBB-0001"}, {"MES_VENCIMENTO_DOCUMENTO", "DEZEMBRO"}, {"DESCRICAO", "Van"}});
    database.insertVehicle({{"PLACA", "CCC-0001"}, {"MES_VENCIMENTO_DOCUMENTO", "MARÇO"}});
    database.insertVehicle({{"PLACA", "EEE-0001"}, {"MES_VENCIMENTO_DOCUMENTO", "ABRIL"}});
    // A month in small letters and a vehicle with no month at all are inserted too; neither plate
    // is among those expected.
    database.insertVehicle({{"PLACA", "FFF-0001"}, {"MES_VENCIMENTO_DOCUMENTO", "dezembro"}});
    database.insertVehicle({{"PLACA", "GGG-0001"}});
    TempConnection connection(database);
    const QTemporaryDir folder;

    for (const ExportFormat format : {ExportFormat::Xlsx, ExportFormat::Csv}) {
        const QString path = folder.filePath(format == ExportFormat::Csv ? "vencimentos.csv" : "vencimentos.xlsx");
        QCOMPARE(exportDueList(*connection.get(), path, format, today), ExportOutcome::Written);
        const QJsonArray read = readBack(path, format).value("rows").toArray();
        QCOMPARE(read.size(), plates.size() + 1);
        QCOMPARE(read[0].toArray(), headerRow({"Mês", "Placa", "Descrição", "Motorista Responsável"}));
        QStringList readPlates;
        // Starts at 1 to pass the header; index 1 within a line is the plate.
        for (int r = 1; r < read.size(); ++r)
            readPlates.append(read[r].toArray()[1].toString());
        QCOMPARE(readPlates, plates);
        // Only the December case ends with AAA-0001, the vehicle with all the fields filled in.
        // Index 3 is its line, after the header and two December vehicles.
        if (plates.first() == QLatin1String("BBB-0001")) {
            const QJsonArray last = read[3].toArray();
            QCOMPARE(last[0].toString(), QStringLiteral("JANEIRO"));
            QCOMPARE(last[2].toString(), QStringLiteral("Caminhão"));
            QCOMPARE(last[3].toString(), QStringLiteral("ANA"));
        }
    }
}

void TestFleetExport::largeFleetInBatches()
{
    TempDatabase database;
    database.insertNumberedVehicles(2500);
    TempConnection connection(database);
    const QTemporaryDir folder;
    const QString path = folder.filePath("frota.csv");
    QList<int> seen;
    // Returning false cancels an export, so a wrong total would stop it and fail the check for
    // Written below.
    const auto progress = [&](int done, int total) {
        seen.append(done);
        return total == 2500;
    };

    QCOMPARE(exportFleet(*connection.get(), path, ExportFormat::Csv, progress), ExportOutcome::Written);
    const QJsonArray read = readBack(path, ExportFormat::Csv).value("rows").toArray();
    QCOMPARE(read.size(), 2501);
    for (int i = 0; i < 2500; ++i)
        QCOMPARE(read[i + 1].toArray()[0].toString(), QStringLiteral("ZZZ-%1").arg(i, 4, 10, QLatin1Char('0')));
    // The last report has to reach the full count, and at least three reports show that progress
    // comes during the export and not just at its end.
    QCOMPARE(seen.last(), 2500);
    QVERIFY(seen.size() >= 3);
}

void TestFleetExport::cancelledLeavesTheOldFile()
{
    TempDatabase database;
    database.insertNumberedVehicles(1500);
    TempConnection connection(database);
    const QTemporaryDir folder;
    for (const ExportFormat format : {ExportFormat::Xlsx, ExportFormat::Csv}) {
        const QString path = folder.filePath(format == ExportFormat::Csv ? "frota.csv" : "frota.xlsx");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Known content in the old file makes any overwriting or truncation visible afterwards.
        old.write("antes");
        old.close();

        // The callback refuses at its first call. Opening the path again then reads whatever file
        // now stands there, so a replaced file would be noticed as well as a changed one.
        QCOMPARE(exportFleet(*connection.get(), path, format, [](int, int) { return false; }), ExportOutcome::Cancelled);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("antes"));
        old.close();
    }
    // After both formats only the two old files remain, with no partly written one beside them.
    QCOMPARE(filesIn(folder), (QStringList{"frota.csv", "frota.xlsx"}));
}

void TestFleetExport::unwritableFileIsReported_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("folder missing") << "nenhuma/frota.xlsx";
    // The name is already taken by a folder, which the test creates for every case, so the file
    // can't be put in its place.
    QTest::newRow("a folder by that name") << "pasta.xlsx";
    QTest::newRow("csv, folder missing") << "nenhuma/frota.csv";
}

void TestFleetExport::unwritableFileIsReported()
{
    QFETCH(QString, name);

    TempDatabase database;
    database.insertVehicle({{"PLACA", "AAA-0001"}});
    TempConnection connection(database);
    const QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir("pasta.xlsx"));
    const QString path = folder.filePath(name);

    try {
        exportFleet(*connection.get(), path, exportFormatFor(path, ExportFormat::Xlsx));
        // Reached only when the export returns without throwing.
        QFAIL("no error");
    } catch (const EExportError& error) {
        // Only the start of the message is fixed: it must name the full path, and whatever reason
        // follows is left open.
        QVERIFY2(error.message().startsWith(QStringLiteral("Não foi possível gravar o arquivo \"%1\"").arg(path)), qPrintable(error.message()));
    }
    // filesIn skips folders, so pasta.xlsx doesn't count here; the next check makes sure it is
    // still a folder.
    QCOMPARE(filesIn(folder), QStringList{});
    QVERIFY(QFileInfo(folder.filePath("pasta.xlsx")).isDir());
}

void TestFleetExport::formatFollowsTheName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("format");

    QTest::newRow("xlsx chosen, no extension") << "frota" << int(ExportFormat::Xlsx) << "frota.xlsx" << int(ExportFormat::Xlsx);
    QTest::newRow("csv chosen, no extension") << "frota" << int(ExportFormat::Csv) << "frota.csv" << int(ExportFormat::Csv);
    // A known extension wins over the chosen format whatever its case, and stays in the name as
    // typed.
    QTest::newRow("csv typed, xlsx chosen") << "frota.CSV" << int(ExportFormat::Xlsx) << "frota.CSV" << int(ExportFormat::Csv);
    QTest::newRow("xlsx typed, csv chosen") << "frota.xlsx" << int(ExportFormat::Csv) << "frota.xlsx" << int(ExportFormat::Xlsx);
    // An unknown extension is neither replaced nor added to, and the chosen format applies.
    QTest::newRow("other extension, csv chosen") << "frota.2024" << int(ExportFormat::Csv) << "frota.2024" << int(ExportFormat::Csv);
}

void TestFleetExport::formatFollowsTheName()
{
    QFETCH(QString, typed);
    QFETCH(int, chosen);
    QFETCH(QString, path);
    QFETCH(int, format);

    // The name is completed first and the format then read from the result, with the chosen format
    // passed both times: "frota" with CSV chosen becomes "frota.csv" and is written as CSV.
    const QString named = withExtension(typed, ExportFormat(chosen));
    QCOMPARE(named, path);
    QCOMPARE(int(exportFormatFor(named, ExportFormat(chosen))), format);
}

QTEST_GUILESS_MAIN(TestFleetExport)
#include "test_fleet_export.moc"
