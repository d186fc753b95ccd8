#include "registry/fleet/fleet_export.h"

#include "registry/db/connection.h"
#include "registry/db/date_time.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/fleet/month_names.h"
#include "registry/fleet/vehicle_columns.h"
#include "registry/fleet/zip_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtMath>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

enum class Kind { Text,
                  Integer,
                  Date,
                  Money,
                  YesNo };

struct ExportColumn {
    VehicleColumn column;
    const char* header;
    Kind kind;
    double width; // in characters, in the xlsx file
};

// The whole register: the form's fields in the form's order, then the
// description, the notes and, instead of the photo, whether there is one.
const ExportColumn kFleetColumns[] = {
    {VehicleColumn::Plate, "Placa", Kind::Text, 10},
    {VehicleColumn::PlateState, "UF", Kind::Text, 5},
    {VehicleColumn::Renavam, "Renavam", Kind::Text, 14},
    {VehicleColumn::Owner, "Proprietário", Kind::Text, 30},
    {VehicleColumn::Chassis, "Chassi", Kind::Text, 20},
    {VehicleColumn::MakeModel, "Marca/Modelo", Kind::Text, 20},
    {VehicleColumn::YearMade, "Ano Fabricação", Kind::Integer, 10},
    {VehicleColumn::YearModel, "Ano Modelo", Kind::Integer, 10},
    {VehicleColumn::Fuel, "Combustível", Kind::Text, 16},
    {VehicleColumn::Tank, "Cap. Tanque (L)", Kind::Integer, 10},
    {VehicleColumn::Colour, "Cor", Kind::Text, 10},
    {VehicleColumn::DueMonth, "Mês Vencimento do Documento", Kind::Text, 14},
    {VehicleColumn::PurchaseDate, "Data da Compra", Kind::Date, 12},
    {VehicleColumn::PurchaseValue, "Valor de Compra", Kind::Money, 15},
    {VehicleColumn::MarketValue, "Valor de Mercado", Kind::Money, 15},
    {VehicleColumn::Driver, "Motorista Responsável", Kind::Text, 30},
    {VehicleColumn::Description, "Descrição", Kind::Text, 30},
    {VehicleColumn::Notes, "Observações", Kind::Text, 40},
    // The photo's bytes are not read, only their length.
    {VehicleColumn::Photo, "Foto", Kind::YesNo, 6},
};

const ExportColumn kDueColumns[] = {
    {VehicleColumn::DueMonth, "Mês", Kind::Text, 12},
    {VehicleColumn::Plate, "Placa", Kind::Text, 10},
    {VehicleColumn::Description, "Descrição", Kind::Text, 30},
    {VehicleColumn::Driver, "Motorista Responsável", Kind::Text, 30},
};

// Rows are read this many at a time, by plate, so that memory stays the same
// whatever the size of the fleet.
constexpr int kBatch = 1000;
// The longest text a spreadsheet cell holds.
constexpr int kCellTextMax = 32767;
// Days since 30/12/1899 of 1/3/1900: from there on a spreadsheet's date
// serial is the same count. Earlier dates go as text.
constexpr double kFirstSerialDate = 61;

struct Cell {
    bool null = true;
    QString text;
    double number = 0;
};

// What a file format does with the rows.
class SheetWriter {
public:
    virtual ~SheetWriter() = default;
    virtual void header(const QList<const ExportColumn*>& columns) = 0;
    virtual void row(const QList<Cell>& cells) = 0;
    // Ends the file; raises when it could not be written.
    virtual void finish() = 0;
};

QString dateText(double days)
{
    return DateTime::toQDate(days).toString(QStringLiteral("dd/MM/yyyy"));
}

// Halves away from zero, as number formats show them.
QString moneyText(double value)
{
    const double cents = std::round(value * 100);
    return QString::number(cents / 100, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

class CsvWriter : public SheetWriter {
public:
    CsvWriter(const QString& temporary, const QString& path)
        : file_(temporary),
          path_(path)
    {
        if (!file_.open(QIODevice::WriteOnly))
            throw EExportError(cannotWriteMessage(path_, file_.errorString()));
        put(QByteArray("\xEF\xBB\xBF"));
    }

    void header(const QList<const ExportColumn*>& columns) override
    {
        kinds_.clear();
        QList<Cell> cells;
        for (const ExportColumn* column : columns) {
            kinds_.append(Kind::Text);
            cells.append({false, QString::fromUtf8(column->header)});
        }
        row(cells);
        kinds_.clear();
        for (const ExportColumn* column : columns)
            kinds_.append(column->kind);
    }

    void row(const QList<Cell>& cells) override
    {
        QByteArray line;
        for (int i = 0; i < cells.size(); ++i) {
            if (i > 0)
                line += ';';
            line += field(kinds_[i], cells[i]);
        }
        line += "\r\n";
        put(line);
    }

    void finish() override
    {
        if (!file_.flush() || file_.error() != QFileDevice::NoError)
            throw EExportError(cannotWriteMessage(path_, file_.errorString()));
        file_.close();
    }

private:
    static QByteArray field(Kind kind, const Cell& cell)
    {
        if (cell.null)
            return {};
        switch (kind) {
        case Kind::Integer: return QByteArray::number(qint64(cell.number));
        case Kind::Date: return dateText(cell.number).toUtf8();
        case Kind::Money: return moneyText(cell.number).toUtf8();
        case Kind::YesNo: return cell.number != 0 ? QByteArray("Sim") : QByteArray("N\xC3\xA3o");
        case Kind::Text: break;
        }
        QByteArray text = cell.text.toUtf8();
        // Quoted when it holds the separator, a quote or a line break, or
        // begins or ends with a blank a reader might trim.
        if (text.contains(';') || text.contains('"') || text.contains('\r') || text.contains('\n')
            || (!text.isEmpty() && (text.front() == ' ' || text.back() == ' '))) {
            text.replace("\"", "\"\"");
            text = '"' + text + '"';
        }
        return text;
    }

    void put(const QByteArray& bytes)
    {
        if (file_.write(bytes) != bytes.size())
            throw EExportError(cannotWriteMessage(path_, file_.errorString()));
    }

    QFile file_;
    QString path_;
    QList<Kind> kinds_;
};

// The spreadsheet's XML written straight into its zip member: cells typed,
// the header bold, frozen and filtered, strings inline. Memory stays the same
// for any fleet.
class XlsxWriter : public SheetWriter {
public:
    XlsxWriter(const QString& temporary, const QString& path, const char* sheetName)
        : zip_(temporary, path),
          shownPath_(path),
          sheetName_(sheetName)
    {
        zip_.begin("xl/worksheets/sheet1.xml");
        xml_.reserve(kFlushAt + 64 * 1024);
    }

    void header(const QList<const ExportColumn*>& columns) override
    {
        columns_ = columns;
        for (int i = 0; i < columns.size(); ++i)
            names_.append(columnLetters(i));
        xml_ += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
                "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
                "<selection pane=\"bottomLeft\"/></sheetView></sheetViews>"
                "<sheetFormatPr defaultRowHeight=\"15\"/><cols>";
        for (int i = 0; i < columns.size(); ++i) {
            // Excel's stored width: the characters' width plus the cell's margins.
            const double width = std::trunc((columns[i]->width * 7 + 5) / 7 * 256) / 256;
            xml_ += "<col min=\"" + QByteArray::number(i + 1) + "\" max=\"" + QByteArray::number(i + 1) + "\" width=\""
                    + QByteArray::number(width, 'g', 15) + "\" customWidth=\"1\"/>";
        }
        xml_ += "</cols><sheetData>";
        row_ = 1;
        beginRow();
        for (int i = 0; i < columns.size(); ++i)
            textCell(i, QString::fromUtf8(columns[i]->header), kBold);
        endRow();
    }

    void row(const QList<Cell>& cells) override
    {
        beginRow();
        for (int i = 0; i < cells.size(); ++i) {
            const Cell& cell = cells[i];
            if (cell.null)
                continue;
            switch (columns_[i]->kind) {
            case Kind::Integer: numberCell(i, cell.number, kGeneral); break;
            case Kind::Money: numberCell(i, cell.number, kMoney); break;
            case Kind::Date:
                if (cell.number >= kFirstSerialDate)
                    numberCell(i, std::floor(cell.number), kDate);
                else
                    textCell(i, dateText(cell.number), kGeneral);
                break;
            case Kind::YesNo: textCell(i, cell.number != 0 ? QStringLiteral("Sim") : QStringLiteral("Não"), kGeneral); break;
            case Kind::Text: textCell(i, cell.text, kGeneral); break;
            }
        }
        endRow();
    }

    void finish() override
    {
        xml_ += "</sheetData>";
        const QByteArray lastColumn = names_.value(columns_.size() - 1, "A");
        const QByteArray lastRow = QByteArray::number(std::max(row_ - 1, 1));
        if (!columns_.isEmpty())
            xml_ += "<autoFilter ref=\"A1:" + lastColumn + lastRow + "\"/>";
        xml_ += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>";
        flush();
        writeParts(lastColumn, lastRow);
        zip_.finish();
    }

private:
    // The cell formats of styles.xml, by their place in it.
    enum Style { kGeneral,
                 kBold,
                 kDate,
                 kMoney,
                 kWrapped };
    // XML gathers this much before it goes to the zip.
    static constexpr qsizetype kFlushAt = 256 * 1024;
    // The most rows a sheet holds.
    static constexpr int kMaxRows = 1048576;

    static QByteArray columnLetters(int column)
    {
        QByteArray letters;
        for (int n = column + 1; n > 0; n = (n - 1) / 26)
            letters.prepend(char('A' + (n - 1) % 26));
        return letters;
    }

    void beginRow()
    {
        if (row_ > kMaxRows)
            throw EExportError(cannotWriteMessage(shownPath_, QStringLiteral("Worksheet row or column index out of range.")));
        rowNumber_ = QByteArray::number(row_);
        xml_ += "<row r=\"" + rowNumber_ + "\">";
    }

    void endRow()
    {
        xml_ += "</row>";
        ++row_;
        if (xml_.size() >= kFlushAt)
            flush();
    }

    void cellStart(int column, Style style)
    {
        xml_ += "<c r=\"";
        xml_ += names_[column];
        xml_ += rowNumber_;
        if (style != kGeneral) {
            xml_ += "\" s=\"";
            xml_ += char('0' + style);
        }
        xml_ += '"';
    }

    void numberCell(int column, double value, Style style)
    {
        cellStart(column, style);
        char digits[32];
        const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), value);
        xml_ += "><v>";
        xml_.append(digits, error == std::errc() ? end - digits : 0);
        xml_ += "</v></c>";
    }

    void textCell(int column, QString text, Style style)
    {
        if (text.isEmpty())
            return;
        if (text.size() > kCellTextMax) {
            text.truncate(kCellTextMax);
            if (text.back().isHighSurrogate())
                text.chop(1);
        }
        if (style == kGeneral && text.contains(QLatin1Char('\n')))
            style = kWrapped;
        cellStart(column, style);
        xml_ += " t=\"inlineStr\"><is><t";
        const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
        if (blank(text.front()) || blank(text.back()))
            xml_ += " xml:space=\"preserve\"";
        xml_ += '>';
        appendEscaped(text.toUtf8());
        xml_ += "</t></is></c>";
    }

    // XML's own escapes, and the file format's _xHHHH_ for what XML cannot
    // hold (control characters; a CR that a reader would turn into LF) and
    // for a text that looks like one of those escapes itself.
    void appendEscaped(const QByteArray& utf8)
    {
        const char* bytes = utf8.constData();
        const qsizetype size = utf8.size();
        qsizetype plain = 0;
        for (qsizetype i = 0; i < size; ++i) {
            const auto byte = uchar(bytes[i]);
            const char* escape = nullptr;
            char code[8];
            if (byte == '&')
                escape = "&amp;";
            else if (byte == '<')
                escape = "&lt;";
            else if (byte == '>')
                escape = "&gt;";
            else if ((byte < 0x20 && byte != '\t' && byte != '\n') || (byte == '_' && looksEscaped(bytes + i, size - i))) {
                std::snprintf(code, sizeof code, "_x%04X_", byte);
                escape = code;
            } else {
                continue;
            }
            xml_.append(bytes + plain, i - plain);
            xml_ += escape;
            plain = i + 1;
        }
        xml_.append(bytes + plain, size - plain);
    }

    static bool looksEscaped(const char* at, qsizetype left)
    {
        if (left < 7 || at[1] != 'x' || at[6] != '_')
            return false;
        for (int i = 2; i < 6; ++i) {
            if (!std::isxdigit(uchar(at[i])))
                return false;
        }
        return true;
    }

    void flush()
    {
        zip_.write(xml_);
        xml_.clear();
    }

    void writeParts(const QByteArray& lastColumn, const QByteArray& lastRow)
    {
        const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
        const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
        const QByteArray relations = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
        const QByteArray package = "http://schemas.openxmlformats.org/package/2006/";
        const QByteArray office = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
        zip_.begin("[Content_Types].xml");
        zip_.write(head + "<Types xmlns=\"" + package + "content-types\">"
                   + "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                   + "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                   + "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + office + "sheet.main+xml\"/>"
                   + "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + office + "worksheet+xml\"/>"
                   + "<Override PartName=\"/xl/styles.xml\" ContentType=\"" + office + "styles+xml\"/></Types>");
        const auto relationships = [&](const QByteArray& name, const QList<std::pair<const char*, const char*>>& targets) {
            QByteArray xml = head + "<Relationships xmlns=\"" + package + "relationships\">";
            for (qsizetype i = 0; i < targets.size(); ++i)
                xml += "<Relationship Id=\"rId" + QByteArray::number(i + 1) + "\" Type=\"" + relations + "/" + targets[i].first
                       + "\" Target=\"" + targets[i].second + "\"/>";
            zip_.begin(name);
            zip_.write(xml + "</Relationships>");
        };
        relationships("_rels/.rels", {{"officeDocument", "xl/workbook.xml"}});
        relationships("xl/_rels/workbook.xml.rels", {{"worksheet", "worksheets/sheet1.xml"}, {"styles", "styles.xml"}});
        zip_.begin("xl/workbook.xml");
        zip_.write(head + "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + relations + "\">"
                   + "<bookViews><workbookView/></bookViews><sheets><sheet name=\"" + sheetName_ + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                   + (columns_.isEmpty() ? QByteArray() : "<definedNames><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" hidden=\"1\">" + sheetName_ + "!$A$1:$" + lastColumn + "$" + lastRow + "</definedName></definedNames>")
                   + "</workbook>");
        const QByteArray font = "<sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>";
        const QByteArray xf = "fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"";
        zip_.begin("xl/styles.xml");
        zip_.write(head + "<styleSheet xmlns=\"" + main + "\">"
                   + "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/>"
                   + "<numFmt numFmtId=\"165\" formatCode=\"&quot;R$&quot; #,##0.00;-&quot;R$&quot; #,##0.00\"/></numFmts>"
                   + "<fonts count=\"2\"><font>" + font + "<font><b/>" + font + "</fonts>"
                   + "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
                   + "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
                   + "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
                   + "<cellXfs count=\"5\"><xf numFmtId=\"0\" " + xf + "/>"
                   + "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
                   + "<xf numFmtId=\"164\" " + xf + " applyNumberFormat=\"1\"/>"
                   + "<xf numFmtId=\"165\" " + xf + " applyNumberFormat=\"1\"/>"
                   + "<xf numFmtId=\"0\" " + xf + " applyAlignment=\"1\"><alignment wrapText=\"1\"/></xf></cellXfs>"
                   + "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>");
    }

    ZipWriter zip_;
    QString shownPath_;
    QByteArray sheetName_;
    QList<const ExportColumn*> columns_;
    QList<QByteArray> names_;
    QByteArray xml_;
    QByteArray rowNumber_;
    int row_ = 0;
};

// A name beside `path` that no file has yet.
QString temporaryBeside(const QString& path)
{
    const QFileInfo info(path);
    for (;;) {
        const QString name = info.absoluteDir().filePath(
            QStringLiteral(".%1.%2.tmp").arg(info.fileName()).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (!QFileInfo::exists(name))
            return name;
    }
}

// Writes through a temporary file and puts it in place only when whole; the
// temporary file never stays behind.
template <class Write>
ExportOutcome writeFile(const QString& path, ExportFormat format, const char* sheetName, Write&& write)
{
    const QFileInfo target(path);
    if (target.isDir())
        throw EExportError(cannotWriteMessage(path, QStringLiteral("é uma pasta")));
    if (!target.absoluteDir().exists())
        throw EExportError(cannotWriteMessage(path, QStringLiteral("a pasta não existe")));
    const QString temporary = temporaryBeside(path);
    try {
        ExportOutcome outcome;
        {
            std::unique_ptr<SheetWriter> writer;
            if (format == ExportFormat::Csv)
                writer = std::make_unique<CsvWriter>(temporary, path);
            else
                writer = std::make_unique<XlsxWriter>(temporary, path, sheetName);
            outcome = write(*writer);
            if (outcome == ExportOutcome::Written)
                writer->finish();
        }
        if (outcome == ExportOutcome::Cancelled) {
            QFile::remove(temporary);
            return outcome;
        }
        // rename() puts the new file in the old one's place in one step.
        if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
            throw EExportError(cannotWriteMessage(path, QString::fromLocal8Bit(std::strerror(errno))));
        return outcome;
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
}

QList<const ExportColumn*> columnsOf(const ExportColumn* begin, const ExportColumn* end)
{
    QList<const ExportColumn*> columns;
    for (const ExportColumn* column = begin; column != end; ++column)
        columns.append(column);
    return columns;
}

// Notes up to this length come in the row itself; longer ones are read as
// blobs, one call each.
constexpr int kInlineNotes = 4000;

bool isBlob(const ExportColumn* column)
{
    return column->kind == Kind::Text && columnSpec(column->column).type == ColumnType::Blob;
}

QString selectList(const QList<const ExportColumn*>& columns)
{
    QStringList names;
    for (const ExportColumn* column : columns) {
        const QString name = columnName(column->column);
        if (isBlob(column)) {
            names.append(QStringLiteral("CASE WHEN OCTET_LENGTH(%1) <= %2 THEN CAST(%1 AS VARCHAR(%2) CHARACTER SET WIN1252) END")
                             .arg(name)
                             .arg(kInlineNotes));
            names.append(QStringLiteral("CASE WHEN OCTET_LENGTH(%1) > %2 THEN %1 END").arg(name).arg(kInlineNotes));
        } else if (column->kind == Kind::YesNo) {
            names.append(QStringLiteral("CASE WHEN OCTET_LENGTH(%1) > 0 THEN 1 ELSE 0 END").arg(name));
        } else {
            names.append(name);
        }
    }
    return names.join(QStringLiteral(", "));
}

QString plateColumn()
{
    return columnName(VehicleColumn::Plate);
}

QList<Cell> cellsOf(const Query& query, const QList<const ExportColumn*>& columns)
{
    QList<Cell> cells;
    cells.reserve(columns.size());
    int index = 0;
    for (const ExportColumn* column : columns) {
        Field field = query.field(index++);
        if (isBlob(column)) {
            // The short text, else the long one.
            const Field blob = query.field(index++);
            if (field.isNull())
                field = blob;
        }
        Cell cell;
        cell.null = field.isNull();
        if (!cell.null) {
            switch (column->kind) {
            case Kind::Text: cell.text = field.asString(); break;
            case Kind::Integer:
            case Kind::YesNo: cell.number = field.asInteger(); break;
            case Kind::Date: cell.number = field.asDateTime(); break;
            case Kind::Money: cell.number = field.asFloat(); break;
            }
        }
        cells.append(cell);
    }
    return cells;
}

int countOf(Query& query, const QString& where, const QStringList& values)
{
    query.close();
    query.clearSql();
    query.addSql(QStringLiteral("SELECT COUNT(*) FROM VEICULOS") + where);
    for (int i = 0; i < values.size(); ++i)
        query.setParamText(i, values[i]);
    query.open();
    const int count = query.field(0).asInteger();
    query.close();
    return count;
}

// Writes the rows of VEICULOS that `where` keeps (its text values in
// `values`), in plate order, a batch at a time.
ExportOutcome writeRows(Query& query, SheetWriter& writer, const QList<const ExportColumn*>& columns,
                        const QString& where, const QStringList& values, int total, int& done,
                        const ExportProgress& progress)
{
    // The plate is in every list, before the notes: the next batch begins
    // after the last one.
    int plate = 0;
    while (columns[plate]->column != VehicleColumn::Plate)
        ++plate;
    QString last;
    for (;;) {
        query.close();
        query.clearSql();
        query.addSql(QStringLiteral("SELECT FIRST %1 %2 FROM VEICULOS").arg(kBatch).arg(selectList(columns)));
        QString condition = where;
        if (!last.isNull())
            condition += (condition.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + plateColumn() + QStringLiteral(" > :xPLACA");
        query.addSql(condition.trimmed());
        query.addSql(QStringLiteral("ORDER BY ") + plateColumn());
        for (int i = 0; i < values.size(); ++i)
            query.setParamText(i, values[i]);
        if (!last.isNull())
            query.setParamText(int(values.size()), last);
        query.open();
        int read = 0;
        for (; !query.eof(); query.next(), ++read) {
            writer.row(cellsOf(query, columns));
            last = query.field(plate).asString();
            ++done;
        }
        query.close();
        if (progress && !progress(done, std::max(done, total)))
            return ExportOutcome::Cancelled;
        if (read < kBatch)
            return ExportOutcome::Written;
    }
}

struct ExportSession {
    explicit ExportSession(Connection& connection)
        : transaction(&connection),
          query(&connection, &transaction)
    {
        // Sees the fleet as it was when it began.
        transaction.setParameters(Transaction::readOnlySnapshot());
        transaction.start();
    }
    ~ExportSession()
    {
        try {
            query.close();
            if (transaction.active())
                transaction.commit();
        } catch (...) {
            // It only read; a failed end leaves nothing behind.
        }
    }
    Transaction transaction;
    Query query;
};

} // namespace

QString cannotWriteMessage(const QString& path, const QString& why)
{
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(QDir::toNativeSeparators(path), why);
}

ExportFormat exportFormatFor(const QString& path, ExportFormat chosen)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return ExportFormat::Csv;
    if (suffix.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return ExportFormat::Xlsx;
    return chosen;
}

QString withExtension(const QString& path, ExportFormat format)
{
    const QString extension = format == ExportFormat::Csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
    if (QFileInfo(path).suffix().isEmpty())
        return path + extension;
    return path;
}

ExportOutcome exportFleet(Connection& connection, const QString& path, ExportFormat format, const ExportProgress& progress)
{
    ExportSession session(connection);
    const QList<const ExportColumn*> columns = columnsOf(std::begin(kFleetColumns), std::end(kFleetColumns));
    const int total = countOf(session.query, {}, {});
    return writeFile(path, format, "Frota", [&](SheetWriter& writer) {
        writer.header(columns);
        int done = 0;
        return writeRows(session.query, writer, columns, {}, {}, total, done, progress);
    });
}

ExportOutcome exportDueList(Connection& connection, const QString& path, ExportFormat format, const QDate& today,
                            const ExportProgress& progress)
{
    ExportSession session(connection);
    const QList<const ExportColumn*> columns = columnsOf(std::begin(kDueColumns), std::end(kDueColumns));
    const int month = today.month();
    const QStringList months{monthName(month), monthName(month < 12 ? month + 1 : 1)};
    const QString where = QStringLiteral(" WHERE %1 = :xMES").arg(columnName(VehicleColumn::DueMonth));
    int total = 0;
    for (const QString& name : months)
        total += countOf(session.query, where, {name});
    return writeFile(path, format, "Vencimentos", [&](SheetWriter& writer) {
        writer.header(columns);
        int done = 0;
        for (const QString& name : months) {
            if (writeRows(session.query, writer, columns, where, {name}, total, done, progress) == ExportOutcome::Cancelled)
                return ExportOutcome::Cancelled;
        }
        return ExportOutcome::Written;
    });
}
