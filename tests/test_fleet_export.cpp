// The fleet and its due list written to xlsx and CSV, each file read back
// with an independent reader (python3-openpyxl, Python's csv module). CTest
// runs it under pt_BR.UTF-8, as the users do, and once more under C.UTF-8.
#include "platform/win1252.h"
#include "registry/fleet/csv_formula_escape.h"
#include "registry/fleet/fleet_export.h"
#include "support/temp_database.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <sys/mount.h>

namespace {

// Prints the sheet as JSON: numbers and dates with their cell format, texts
// with the file format's _xHHHH_ escapes undone, as a spreadsheet shows them,
// a formula as such, and the column widths.
const char* const kReadXlsx = R"(
import datetime, json, re, sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
def value(cell):
    v = cell.value
    if cell.data_type == "f":
        return {"formula": str(v)}
    if isinstance(v, datetime.datetime):
        return {"date": v.strftime("%d/%m/%Y"), "format": cell.number_format}
    if isinstance(v, (int, float)) and not isinstance(v, bool):
        return {"number": v, "format": cell.number_format}
    if isinstance(v, str):
        return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), v)
    return v
print(json.dumps({"title": sheet.title, "freeze": sheet.freeze_panes, "filter": sheet.auto_filter.ref,
                  "widths": {k: d.width for k, d in sheet.column_dimensions.items()},
                  "margins": [sheet.page_margins.left, sheet.page_margins.top],
                  "rows": [[value(c) for c in row] for row in sheet.iter_rows()]}))
)";

// The file is read twice: as bytes to see the UTF-8 mark at its start, and as text with utf-8-sig,
// which drops the mark so that it does not stick to the first title. newline="" leaves line breaks
// inside quoted fields as they are; without it a "\r\n" in a cell would come back as "\n".
const char* const kReadCsv = R"(
import csv, json, sys
raw = open(sys.argv[1], "rb").read()
with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    rows = list(csv.reader(f, delimiter=";"))
print(json.dumps({"bom": raw.startswith(b"\xef\xbb\xbf"), "rows": rows}))
)";

// Runs the matching script in a Python process and parses the JSON it prints. On failure it logs
// Python's error output and returns an empty object, whose "rows" is an empty array, so the
// callers' row counts do not match.
QJsonObject readBack(const QString& path, ExportFormat format)
{
    // Debian's own Python, the one python3-openpyxl is installed for.
    const QString debianPython = QStringLiteral("/usr/bin/python3");
    QProcess python;
    // With -c the script comes from the command line, and the path after it becomes sys.argv[1].
    python.start(QFileInfo::exists(debianPython) ? debianPython : QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(format == ExportFormat::Xlsx ? kReadXlsx : kReadCsv), path});
    // waitForFinished is false both when Python could not be started and when it ran for more than
    // 60 seconds.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// What the database gives back of a text it was sent.
QString stored(const QString& text)
{
    // Expected texts take the same trip through Windows-1252 as the real ones, so a character that
    // the code page lacks changes alike on both sides.
    return Win1252::decode(Win1252::encode(text));
}

// Goes in step with kFleetColumns: the title at an index belongs to the database column at the
// same index. A column added to the export needs an entry at the same place in both lists.
const QStringList kFleetHeaders{"Placa", "UF", "Renavam", "Proprietário", "Chassi", "Marca/Modelo", "Ano Fabricação",
                                "Ano Modelo", "Combustível", "Cap. Tanque (L)", "Cor", "Mês Vencimento do Documento",
                                "Data da Compra", "Valor de Compra", "Valor de Mercado", "Motorista Responsável",
                                "Descrição", "Observações", "Foto"};
// The position here is also the cell's position in an exported row, and the tests use it to find a
// cell. There are 19 entries, so the last one falls in spreadsheet column S.
const QStringList kFleetColumns{"PLACA", "UF_PLACA", "RENAVAM", "PROPRIETARIO", "CHASSI", "MARCA_MODELO",
                                "ANO_FABRICACAO", "ANO_MODELO", "COMBUSTIVEL", "TANQUE", "COR",
                                "MES_VENCIMENTO_DOCUMENTO", "DATA_COMPRA", "VALOR_COMPRA", "VALOR_MERCADO",
                                "MOTORISTA_RESPONSAVEL", "DESCRICAO", "OBSERVACAO", "FOTO"};

// Rows that other programs may have written, in plate order.
QList<QMap<QString, QVariant>> hostileRows()
{
    // The type of each value chooses the branch in xlsxCell and csvCell, so an amount must be a
    // double (0.0, not 0) and a year an int. A column left out of a row stands for NULL. Rows are
    // compared by index, so a new one must go in at its plate's place in the order. The literal
    // "a\x01" is broken off before "b" because C++ would read the b as one more hex digit.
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
        // Texts a spreadsheet would run as formulas, beside a negative number.
        {{"PLACA", "EEE-0005"}, {"OBSERVACAO", "=HYPERLINK(\"http://127.0.0.1/x?\"&A1,\"Clique aqui\")"}, {"CHASSI", "=cmd|'/c calc'!A1"}, {"MARCA_MODELO", "+1"}, {"COR", "-2"}, {"COMBUSTIVEL", "@SUM(A1)"}, {"DESCRICAO", "\tTAB"}, {"MOTORISTA_RESPONSAVEL", "'citado"}, {"PROPRIETARIO", "\r=1+2"}, {"RENAVAM", "a=b"}, {"VALOR_COMPRA", -5.0}, {"VALOR_MERCADO", 41250.5}},
        {{"PLACA", "x;\"y"}, {"RENAVAM", "1e5"}},
        // Texts that look like the file format's own escapes, and XML's.
        {{"PLACA", "z_x0041_"}, {"DESCRICAO", "_x0041_ _x00 _x004G_ __x0042__"}, {"MOTORISTA_RESPONSAVEL", "<a & b>"}, {"OBSERVACAO", "\rso CR\r"}},
    };
}

QString moneyCsv(double value)
{
    // QString::number ignores the locale and gives a dot, so the comma comes out the same under
    // pt_BR and C. There are two decimals and no thousands separator: 45000.5 gives "45000,50" and
    // -1234.5678 gives "-1234,57".
    return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// A CSV text cell that a spreadsheet would take for a formula goes after an
// apostrophe, and so does one that begins with an apostrophe.
QString csvText(const QString& text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r'");
    // Only the first character counts: "+1" becomes "'+1" while "a=b" stays. "'citado" becomes
    // "''citado", so that taking one apostrophe off gives back the original text. The empty text
    // is tested first because front() needs a character.
    return !text.isEmpty() && formulaStarts.contains(text.front()) ? QLatin1Char('\'') + text : text;
}

// The cell a spreadsheet reader gives for `value` of `column`.
QJsonValue xlsxCell(const QString& column, const QVariant& value)
{
    // The export tells only whether there is a photo, not its content. This comes before the NULL
    // check because a missing photo must read "Não", not blank.
    if (column == QLatin1String("FOTO"))
        return value.isValid() && !value.toString().isEmpty() ? "Sim" : "Não";
    if (!value.isValid())
        return QJsonValue::Null;
    if (value.typeId() == QMetaType::QDate) {
        const QString text = value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        // Spreadsheet dates are counted from 1900, so an earlier one is expected as plain text: 1
        // January 1800 comes back as "01/01/1800" with no date format.
        if (value.toDate().year() < 1900)
            return text;
        return QJsonObject{{"date", text}, {"format", "dd/mm/yyyy"}};
    }
    if (value.typeId() == QMetaType::Int)
        return QJsonObject{{"number", value.toInt()}, {"format", "General"}};
    // The cell keeps the full number, such as -1234.5678, and only its format rounds it to two
    // places. The second part of the format is for negative amounts.
    if (value.typeId() == QMetaType::Double)
        return QJsonObject{{"number", value.toDouble()}, {"format", "\"R$\" #,##0.00;-\"R$\" #,##0.00"}};
    QString text = stored(value.toString());
    // An empty text leaves a blank cell, which the reader cannot tell from NULL.
    if (text.isEmpty())
        return QJsonValue::Null;
    // A spreadsheet cell holds at most 32767 characters. The note of CCC-0003 has 40003, so its
    // end, "fim" included, is expected to be cut off.
    return text.left(32767);
}

// Takes the same branches as xlsxCell, but CSV has no cell types: NULL becomes an empty field, a
// date before 1900 is written like any other, and a long text is not cut.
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
    // Only texts get the apostrophe. Numbers have returned above, so -5.0 stays "-5,00" although
    // it begins with a minus sign.
    return csvText(stored(value.toString()));
}

// Gives the titles in the form readBack returns them, so that a whole row can be compared at once.
QJsonArray headerRow(const QStringList& headers)
{
    QJsonArray row;
    for (const QString& header : headers)
        row.append(header);
    return row;
}

// Hidden files are included so that a temporary file left behind shows up even if its name begins
// with a dot. Folders are not listed.
QStringList filesIn(const QTemporaryDir& folder)
{
    return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
}

const QString kNoFolder = QStringLiteral("A pasta não existe. Escolha uma pasta que exista.");
const QString kNoPermission = QStringLiteral("Você não tem permissão para gravar nessa pasta. Escolha outra pasta ou "
                                             "peça ao administrador a permissão de gravação nela.");
const QString kReadOnly = QStringLiteral("A pasta está num disco que só pode ser lido. Escolha uma pasta em outro disco.");

// The message names the file, then the cause and what to do, in Portuguese;
// the system's or the library's own words only on a last line.
void verifyFailureText(const QString& message, const QString& path, const QStringList& causes)
{
    // The parts of the exception's message are separated by a carriage return, not a line feed.
    const QStringList lines = message.split(QLatin1Char('\r'));
    // Checked before the lines are indexed. A failed check here leaves only this helper; the test
    // that called it goes on to its next checks.
    QVERIFY2(lines.size() == 2 || lines.size() == 3, qPrintable(message));
    QCOMPARE(lines[0], QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(path));
    QVERIFY2(causes.contains(lines[1]), qPrintable(message));
    if (lines.size() == 3)
        QVERIFY2(lines[2].startsWith(QStringLiteral("Detalhe: ")), qPrintable(message));
}

} // namespace

// Each test that exports has its own database and temporary folder, so they do not depend on one
// another. They all go the same way: insert the rows, open a connection, export, then look at the
// outcome, the file and what else lies in the folder. Qt Test calls initTestCase before the
// others.
class TestFleetExport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyValueIsReadBack_data();
    void everyValueIsReadBack();
    void formulaLikeTextsStayText_data();
    void formulaLikeTextsStayText();
    void dueListHoldsThisMonthThenNext_data();
    void dueListHoldsThisMonthThenNext();
    void emptyListHasItsHeaderAlone_data();
    void emptyListHasItsHeaderAlone();
    void largeFleetInBatches();
    void cancelledLeavesTheOldFile();
    void unwritableFileIsReported_data();
    void unwritableFileIsReported();
    void fullDiskIsReported_data();
    void fullDiskIsReported();
    void formatFollowsTheName_data();
    void formatFollowsTheName();
};

void TestFleetExport::initTestCase()
{
    // The test is only as good as the locale it runs under: one asked for
    // and missing would leave the C library on "C" without a word.
    const QByteArray asked = qgetenv("LC_ALL");
    // The application object takes the C locale from the environment at start-up. A decimal comma
    // proves that pt_BR really took effect; under another LC_ALL there is nothing to check.
    if (asked.startsWith("pt_BR"))
        QVERIFY2(QByteArray(std::localeconv()->decimal_point) == ",",
                 "pt_BR.UTF-8 is not installed here (locale-gen pt_BR.UTF-8)");
}

// The format travels as an int and the test turns it back into an ExportFormat.
void TestFleetExport::everyValueIsReadBack_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("xlsx") << int(ExportFormat::Xlsx);
    QTest::newRow("csv") << int(ExportFormat::Csv);
}

// Exports the hostile rows, reads the file back and compares each cell with what xlsxCell or
// csvCell expects for the value that was inserted.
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

    const ExportResult result = exportFleet(*connection.get(), path, fileFormat);
    QCOMPARE(result.outcome, ExportOutcome::Written);
    // The result counts vehicles only, while the file has one row more for the titles.
    QCOMPARE(result.vehicles, rows.size());
    // The target must be the only file left, with no temporary file beside it.
    QCOMPARE(filesIn(folder), QStringList{QFileInfo(path).fileName()});
    const QJsonObject sheet = readBack(path, fileFormat);
    const QJsonArray read = sheet.value("rows").toArray();
    // A reader that failed gives no rows and stops the test here, before any row is indexed.
    QCOMPARE(read.size(), rows.size() + 1);

    if (fileFormat == ExportFormat::Xlsx) {
        QCOMPARE(sheet.value("title").toString(), QStringLiteral("Frota"));
        // Freezing at A2 keeps the row of titles in view while the rest scrolls.
        QCOMPARE(sheet.value("freeze").toString(), QStringLiteral("A2"));
        // The filter spans the titles and all vehicles: seven rows give "A1:S8".
        QCOMPARE(sheet.value("filter").toString(), QStringLiteral("A1:S%1").arg(rows.size() + 1));
        QCOMPARE(read[0].toArray(), headerRow(kFleetHeaders));
        // Written as "10,7109375" and "0,7" under a decimal comma, these
        // made the reader refuse the file.
        QCOMPARE(sheet.value("widths").toObject().value("A").toDouble(), 10.7109375);
        QCOMPARE(sheet.value("margins").toArray(), (QJsonArray{0.7, 0.75}));
    } else {
        QVERIFY(sheet.value("bom").toBool());
        QCOMPARE(read[0].toArray(), headerRow(kFleetHeaders));
    }
    for (int r = 0; r < rows.size(); ++r) {
        const QJsonArray cells = read[r + 1].toArray();
        QCOMPARE(cells.size(), kFleetColumns.size());
        for (int c = 0; c < kFleetColumns.size(); ++c) {
            const QString& column = kFleetColumns[c];
            // A column missing from the row gives an invalid QVariant, which the expectation
            // functions treat as NULL.
            const QVariant value = rows[r].value(column);
            const QJsonValue expected = fileFormat == ExportFormat::Xlsx ? xlsxCell(column, value) : QJsonValue(csvCell(column, value));
            // Names the row and the column first, since the failure message of QCOMPARE does not
            // tell which cell was wrong.
            if (cells[c] != expected)
                qWarning() << "row" << r << column << cells[c] << "expected" << expected;
            QCOMPARE(cells[c], expected);
        }
    }
}

// `csvField` is the field after the CSV reader has undone the quoting. The last two rows stay
// unchanged: with "=" further inside the text, or a blank before it, the first character is not
// one of those that call for an apostrophe.
void TestFleetExport::formulaLikeTextsStayText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("csvField");

    QTest::newRow("hyperlink") << "=HYPERLINK(\"http://127.0.0.1/x?\"&A1,\"Ver\")"
                               << "'=HYPERLINK(\"http://127.0.0.1/x?\"&A1,\"Ver\")";
    QTest::newRow("command") << "=cmd|'/c calc'!A1"
                             << "'=cmd|'/c calc'!A1";
    QTest::newRow("plus") << "+55 11 99999-0000"
                          << "'+55 11 99999-0000";
    QTest::newRow("minus") << "-10"
                           << "'-10";
    QTest::newRow("at") << "@SUM(1+1)*cmd|' /C calc'!A0"
                        << "'@SUM(1+1)*cmd|' /C calc'!A0";
    QTest::newRow("tab") << "\t=1+2"
                         << "'\t=1+2";
    QTest::newRow("carriage return") << "\r=1+2"
                                     << "'\r=1+2";
    QTest::newRow("apostrophe") << "'já citado"
                                << "''já citado";
    QTest::newRow("formula inside") << "a=1+2"
                                    << "a=1+2";
    QTest::newRow("blank first") << " =1+2 "
                                 << " =1+2 ";
}

// The xlsx keeps such a text as text; the CSV puts an apostrophe before it,
// which reading the file back takes off again.
void TestFleetExport::formulaLikeTextsStayText()
{
    QFETCH(QString, text);
    QFETCH(QString, csvField);

    TempDatabase database;
    // The negative amount is there to show that the apostrophe is for texts alone.
    database.insertVehicle({{"PLACA", "AAA-0001"}, {"DESCRICAO", text}, {"VALOR_COMPRA", -1.5}});
    TempConnection connection(database);
    const QTemporaryDir folder;
    const int description = int(kFleetColumns.indexOf("DESCRICAO"));
    const int value = int(kFleetColumns.indexOf("VALOR_COMPRA"));

    const QString xlsx = folder.filePath("frota.xlsx");
    QCOMPARE(exportFleet(*connection.get(), xlsx, ExportFormat::Xlsx).outcome, ExportOutcome::Written);
    // Row 0 has the titles, so the only vehicle is row 1.
    const QJsonArray xlsxRow = readBack(xlsx, ExportFormat::Xlsx).value("rows").toArray()[1].toArray();
    // The reading script returns a formula as an object, so equality with a plain string also
    // proves that the cell is not a formula.
    QCOMPARE(xlsxRow[description], QJsonValue(text));

    const QString csv = folder.filePath("frota.csv");
    QCOMPARE(exportFleet(*connection.get(), csv, ExportFormat::Csv).outcome, ExportOutcome::Written);
    const QJsonArray csvRow = readBack(csv, ExportFormat::Csv).value("rows").toArray()[1].toArray();
    QCOMPARE(csvRow[description].toString(), csvField);
    QCOMPARE(unescapeFormula(csvRow[description].toString()), text);
    // A negative number is a number, not a text to guard.
    QCOMPARE(csvRow[value].toString(), QStringLiteral("-1,50"));
}

// The first row wraps around the year: December is followed by January, and within December the
// plates are in order. The second starts on the 31st, a day April does not have, and the next
// month must still be April.
void TestFleetExport::dueListHoldsThisMonthThenNext_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("plates");

    QTest::newRow("December, then January") << QDate(2024, 12, 10) << QStringList{"BBB-0001", "DDD-0001", "AAA-0001"};
    QTest::newRow("March, then April") << QDate(2024, 3, 31) << QStringList{"CCC-0001", "EEE-0001"};
}

void TestFleetExport::dueListHoldsThisMonthThenNext()
{
    QFETCH(QDate, today);
    QFETCH(QStringList, plates);

    TempDatabase database;
    database.insertVehicle({{"PLACA", "AAA-0001"}, {"MES_VENCIMENTO_DOCUMENTO", "JANEIRO"}, {"DESCRICAO", "Caminhão"}, {"MOTORISTA_RESPONSAVEL", "ANA"}});
    // Inserted before BBB-0001 on purpose for the check: the export has to sort by plate within
    // the month, not keep the order of insertion.
    database.insertVehicle({{"PLACA", "DDD-0001"}, {"MES_VENCIMENTO_DOCUMENTO", "DEZEMBRO"}});
    database.insertVehicle({{"PLACA", "BBB-0001"}, {"MES_VENCIMENTO_DOCUMENTO", "DEZEMBRO"}, {"DESCRICAO", "Van"}});
    database.insertVehicle({{"PLACA", "CCC-0001"}, {"MES_VENCIMENTO_DOCUMENTO", "MARÇO"}});
    database.insertVehicle({{"PLACA", "EEE-0001"}, {"MES_VENCIMENTO_DOCUMENTO", "ABRIL"}});
    // Neither this lower-case month nor the vehicle without a month below is among the expected
    // plates; the month has to match as it is written in capitals.
    database.insertVehicle({{"PLACA", "FFF-0001"}, {"MES_VENCIMENTO_DOCUMENTO", "dezembro"}});
    database.insertVehicle({{"PLACA", "GGG-0001"}});
    TempConnection connection(database);
    const QTemporaryDir folder;

    for (const ExportFormat format : {ExportFormat::Xlsx, ExportFormat::Csv}) {
        const QString path = folder.filePath(format == ExportFormat::Csv ? "vencimentos.csv" : "vencimentos.xlsx");
        const ExportResult result = exportDueList(*connection.get(), path, format, today);
        QCOMPARE(result.outcome, ExportOutcome::Written);
        QCOMPARE(result.vehicles, plates.size());
        const QJsonArray read = readBack(path, format).value("rows").toArray();
        QCOMPARE(read.size(), plates.size() + 1);
        QCOMPARE(read[0].toArray(), headerRow({"Mês", "Placa", "Descrição", "Motorista Responsável"}));
        QStringList readPlates;
        // Starts at 1 to pass over the titles. In the due list the plate is the second cell, after
        // the month.
        for (int r = 1; r < read.size(); ++r)
            readPlates.append(read[r].toArray()[1].toString());
        // Comparing whole lists checks the order as well as the choice of vehicles.
        QCOMPARE(readPlates, plates);
        // Only the December case ends with AAA-0001, the one vehicle that has both a description
        // and a driver. As third and last vehicle it is in row 3.
        if (plates.first() == QLatin1String("BBB-0001")) {
            const QJsonArray last = read[3].toArray();
            QCOMPARE(last[0].toString(), QStringLiteral("JANEIRO"));
            QCOMPARE(last[2].toString(), QStringLiteral("Caminhão"));
            QCOMPARE(last[3].toString(), QStringLiteral("ANA"));
        }
    }
}

void TestFleetExport::emptyListHasItsHeaderAlone_data()
{
    QTest::addColumn<bool>("dueList");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("vehicles");

    // Two lists, two formats and zero or one vehicle make eight rows, named like "due list, csv,
    // 1".
    for (const bool dueList : {false, true}) {
        for (const ExportFormat format : {ExportFormat::Xlsx, ExportFormat::Csv}) {
            for (const int vehicles : {0, 1}) {
                QTest::addRow("%s, %s, %d", dueList ? "due list" : "fleet", format == ExportFormat::Csv ? "csv" : "xlsx", vehicles)
                    << dueList << int(format) << vehicles;
            }
        }
    }
}

// An empty list once crashed the xlsx writer, whose rows' thread was never
// started.
void TestFleetExport::emptyListHasItsHeaderAlone()
{
    QFETCH(bool, dueList);
    QFETCH(int, format);
    QFETCH(int, vehicles);
    const auto fileFormat = ExportFormat(format);

    TempDatabase database;
    // The due list: a vehicle due in neither month is not in it.
    if (dueList)
        database.insertVehicle({{"PLACA", "AAA-0001"}, {"MES_VENCIMENTO_DOCUMENTO", "JUNHO"}});
    // January is the current month for the fixed date used below, so this vehicle belongs in both
    // kinds of list.
    if (vehicles == 1)
        database.insertVehicle({{"PLACA", "BBB-0002"}, {"MES_VENCIMENTO_DOCUMENTO", "JANEIRO"}});
    TempConnection connection(database);
    const QTemporaryDir folder;
    const QString path = folder.filePath(fileFormat == ExportFormat::Csv ? "lista.csv" : "lista.xlsx");

    // With `vehicles` at 0 the due list is empty although the database is not, whereas the fleet
    // is empty because its table is.
    const ExportResult result = dueList ? exportDueList(*connection.get(), path, fileFormat, QDate(2025, 1, 20))
                                        : exportFleet(*connection.get(), path, fileFormat);
    QCOMPARE(result.outcome, ExportOutcome::Written);
    QCOMPARE(result.vehicles, vehicles);
    QCOMPARE(filesIn(folder), QStringList{QFileInfo(path).fileName()});
    const QJsonObject sheet = readBack(path, fileFormat);
    const QJsonArray read = sheet.value("rows").toArray();
    QCOMPARE(read.size(), vehicles + 1);
    QCOMPARE(read[0].toArray(), headerRow(dueList ? QStringList{"Mês", "Placa", "Descrição", "Motorista Responsável"} : kFleetHeaders));
    // The plate is the second column of the due list and the first of the fleet.
    if (vehicles == 1)
        QCOMPARE(read[1].toArray()[dueList ? 1 : 0].toString(), QStringLiteral("BBB-0002"));
    // The filter must be a valid range even over the titles alone: "A1:S1" for an empty fleet,
    // "A1:D1" for an empty due list, and "A1:D2" with one vehicle in it.
    if (fileFormat == ExportFormat::Xlsx)
        QCOMPARE(sheet.value("filter").toString(), QStringLiteral("A1:%1%2").arg(dueList ? "D" : "S").arg(vehicles + 1));
}

// Checks that no vehicle is lost, repeated or out of order in a long export, and that progress is
// reported along the way.
void TestFleetExport::largeFleetInBatches()
{
    TempDatabase database;
    database.insertNumberedVehicles(2500);
    TempConnection connection(database);
    const QTemporaryDir folder;
    const QString path = folder.filePath("frota.csv");
    QList<int> seen;
    // Returning false cancels the export. A wrong total would therefore end it as Cancelled and
    // fail the outcome check below.
    const auto progress = [&](int done, int total) {
        seen.append(done);
        return total == 2500;
    };

    QCOMPARE(exportFleet(*connection.get(), path, ExportFormat::Csv, progress).outcome, ExportOutcome::Written);
    const QJsonArray read = readBack(path, ExportFormat::Csv).value("rows").toArray();
    QCOMPARE(read.size(), 2501);
    // The numbers are padded to four digits, ZZZ-0000 to ZZZ-2499, so plate order and number order
    // are the same.
    for (int i = 0; i < 2500; ++i)
        QCOMPARE(read[i + 1].toArray()[0].toString(), QStringLiteral("ZZZ-%1").arg(i, 4, 10, QLatin1Char('0')));
    QCOMPARE(seen.last(), 2500);
    // At least three reports, so the progress is not just told once at the end.
    QVERIFY(seen.size() >= 3);
}

// The export must not touch an existing file until the new one is complete; a cancelled one leaves
// the old content in place.
void TestFleetExport::cancelledLeavesTheOldFile()
{
    TempDatabase database;
    database.insertNumberedVehicles(1500);
    TempConnection connection(database);
    const QTemporaryDir folder;
    for (const ExportFormat format : {ExportFormat::Xlsx, ExportFormat::Csv}) {
        const QString path = folder.filePath(format == ExportFormat::Csv ? "frota.csv" : "frota.xlsx");
        // Puts a file with known content where the export is to write.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("antes");
        old.close();

        // The callback refuses at its first call, which is enough to cancel.
        QCOMPARE(exportFleet(*connection.get(), path, format, [](int, int) { return false; }).outcome, ExportOutcome::Cancelled);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("antes"));
        old.close();
    }
    // Only the two old files remain, so the cancelled exports have left nothing half written.
    // entryList sorts by name, which puts the csv first.
    QCOMPARE(filesIn(folder), (QStringList{"frota.csv", "frota.xlsx"}));
}

// Names are relative to the test's temporary folder, except those under /sys. "nenhuma" is never
// created, while "arquivo" is made as a file and "pasta.xlsx" as a folder.
void TestFleetExport::unwritableFileIsReported_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("causes");

    QTest::newRow("folder missing") << "nenhuma/frota.xlsx" << QStringList{kNoFolder};
    QTest::newRow("csv, folder missing") << "nenhuma/frota.csv" << QStringList{kNoFolder};
    QTest::newRow("a file as its folder") << "arquivo/frota.xlsx" << QStringList{kNoFolder};
    QTest::newRow("a folder by that name") << "pasta.xlsx" << QStringList{"Já existe uma pasta com esse nome. Escolha outro nome para o arquivo."};
    // Not even root may create a file there; a read-only /sys says so instead.
    QTest::newRow("no permission") << "/sys/frota.xlsx" << QStringList{kNoPermission, kReadOnly};
    QTest::newRow("csv, no permission") << "/sys/frota.csv" << QStringList{kNoPermission, kReadOnly};
}

void TestFleetExport::unwritableFileIsReported()
{
    QFETCH(QString, name);
    QFETCH(QStringList, causes);

    TempDatabase database;
    database.insertVehicle({{"PLACA", "AAA-0001"}});
    TempConnection connection(database);
    const QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir("pasta.xlsx"));
    QFile file(folder.filePath("arquivo"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // An absolute name passes through filePath unchanged, so the /sys rows do not end up in the
    // temporary folder.
    const QString path = QDir(folder.path()).filePath(name);

    try {
        // The extension settles the format, so the .csv rows go through the CSV writer and the
        // others through the xlsx one.
        exportFleet(*connection.get(), path, exportFormatFor(path, ExportFormat::Xlsx));
        // Reached only if nothing was thrown; QFAIL then ends the test.
        QFAIL("no error");
    } catch (const EExportError& error) {
        verifyFailureText(error.message(), path, causes);
    }
    // The folder pasta.xlsx is not listed, as filesIn shows files only. Just the file made above
    // may be there, with nothing left over from the failed export.
    QCOMPARE(filesIn(folder), QStringList{"arquivo"});
    QVERIFY(QFileInfo(folder.filePath("pasta.xlsx")).isDir());
}

void TestFleetExport::fullDiskIsReported_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("xlsx") << int(ExportFormat::Xlsx);
    QTest::newRow("csv") << int(ExportFormat::Csv);
}

// A disk that fills up halfway: the xlsx's zip writer used to put its
// English "Zip generic error ZIP_ERRNO" in the message.
void TestFleetExport::fullDiskIsReported()
{
    QFETCH(int, format);
    const auto fileFormat = ExportFormat(format);

    const QTemporaryDir folder;
    // Room for the temporary file, not for the whole fleet.
    if (::mount("tmpfs", QFile::encodeName(folder.path()).constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("no tmpfs could be mounted here");
    // Unmounts on every way out, including a failed check that returns early. Declared after
    // `folder`, it runs before the folder is removed. When the unmount at the end has already
    // succeeded, this second one fails and its result is ignored.
    const auto unmount = qScopeGuard([&] { ::umount(QFile::encodeName(folder.path()).constData()); });
    TempDatabase database;
    database.insertNumberedVehicles(2000);
    // The text has 50 characters, so 2000 vehicles bring 100,000 in this column alone, against the
    // 65,536 bytes of the disk.
    database.execute("UPDATE VEICULOS SET DESCRICAO = 'Uma descrição longa o bastante para encher o disco'");
    TempConnection connection(database);
    const QString path = QDir(folder.path()).filePath(fileFormat == ExportFormat::Csv ? "frota.csv" : "frota.xlsx");

    try {
        exportFleet(*connection.get(), path, fileFormat);
        QFAIL("the fleet fitted on a full disk");
    } catch (const EExportError& error) {
        verifyFailureText(error.message(), path,
                          {"Não há espaço livre no disco. Libere espaço ou escolha outro disco e tente novamente."});
    }
    // The half-written file must be gone after the failure, whatever name it had while it was
    // being written.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    // A file left open, even one removed, holds its room and keeps the disk busy.
    QCOMPARE(::umount(QFile::encodeName(folder.path()).constData()), 0);
}

// `typed` is the name as entered and `chosen` the format of the selected filter; `path` and
// `format` are what must come of them.
void TestFleetExport::formatFollowsTheName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("format");

    QTest::newRow("xlsx chosen, no extension") << "frota" << int(ExportFormat::Xlsx) << "frota.xlsx" << int(ExportFormat::Xlsx);
    QTest::newRow("csv chosen, no extension") << "frota" << int(ExportFormat::Csv) << "frota.csv" << int(ExportFormat::Csv);
    // The extension is recognised in capitals too, wins over the chosen format and is kept as
    // typed.
    QTest::newRow("csv typed, xlsx chosen") << "frota.CSV" << int(ExportFormat::Xlsx) << "frota.CSV" << int(ExportFormat::Csv);
    QTest::newRow("xlsx typed, csv chosen") << "frota.xlsx" << int(ExportFormat::Csv) << "frota.xlsx" << int(ExportFormat::Xlsx);
    // An unknown extension stays in the name with nothing added, and the chosen format decides.
    QTest::newRow("other extension, csv chosen") << "frota.2024" << int(ExportFormat::Csv) << "frota.2024" << int(ExportFormat::Csv);
}

void TestFleetExport::formatFollowsTheName()
{
    QFETCH(QString, typed);
    QFETCH(int, chosen);
    QFETCH(QString, path);
    QFETCH(int, format);

    // The order matters: the name is completed first, and the format is then read from the
    // completed name, with the chosen one to fall back on.
    const QString named = withExtension(typed, ExportFormat(chosen));
    QCOMPARE(named, path);
    QCOMPARE(int(exportFormatFor(named, ExportFormat(chosen))), format);
}

// These tests show no windows, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestFleetExport)
#include "test_fleet_export.moc"
