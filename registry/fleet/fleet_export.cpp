/*
 * Exports the whole fleet, or the vehicles whose documents fall due this month and next, to a CSV
 * or xlsx file. An export opens one snapshot transaction, counts the rows for the progress report,
 * and then pages through them by plate. Each row becomes a list of cells handed to a SheetWriter,
 * which alone knows the file format. The column tables drive both the SELECT and the sheet, so a
 * cell's place means the same on both sides. The file is written under a temporary name and
 * renamed to the chosen one after the writer has finished.
 */
#include "registry/fleet/fleet_export.h"

#include "registry/db/connection.h"
#include "registry/db/date_time.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/fleet/background_consumer.h"
#include "registry/fleet/month_names.h"
#include "registry/fleet/vehicle_columns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtMath>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>
#include <xlsxwriter.h>

namespace {

// Decides which field getter cellsOf() uses and how each writer shows the value. A new kind needs
// a case in cellsOf(), CsvWriter::field() and XlsxWriter::writeRow().
enum class Kind { Text,
                  Integer,
                  Date,
                  Money,
                  YesNo };

// A column's place in its table is its place in the file; the header is UTF-8, as both writers
// expect.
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

// The month leads because the rows of two months follow one another in one sheet.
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

// One value on its way from the query to a writer. Text columns use `text`; the others use
// `number`: a date as its count of days, yes or no as 1 or 0. A null cell is left empty in both
// formats.
struct Cell {
    bool null = true;
    QString text;
    double number = 0;
};

// What a file format does with the rows.
class SheetWriter {
public:
    // A cancelled or failed export destroys the writer without calling finish(), so a destructor
    // must cope with a half-written file.
    virtual ~SheetWriter() = default;
    // Comes before the first row: the writers take from it the kinds by which they format the
    // cells.
    virtual void header(const QList<const ExportColumn*>& columns) = 0;
    // The cells stand in the order of the header's columns, one for each.
    virtual void row(const QList<Cell>& cells) = 0;
    // Ends the file; raises when it could not be written.
    virtual void finish() = 0;
};

// `path` is the file the user chose, not the temporary one. Both values go in through one arg()
// call, so a "%2" inside the path is not taken for a place to fill.
QString cannotWrite(const QString& path, const QString& why)
{
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(QDir::toNativeSeparators(path), why);
}

// Serves the CSV file, and the xlsx file for dates too early for a serial number.
QString dateText(double days)
{
    return DateTime::toQDate(days).toString(QStringLiteral("dd/MM/yyyy"));
}

// Halves away from zero, as number formats show them.
QString moneyText(double value)
{
    // Rounded to whole cents first, because formatting 0.125 directly would leave the half to the
    // binary conversion. Here 0.125 becomes 13 cents and "0,13", and -0.125 becomes "-0,13".
    const double cents = std::round(value * 100);
    return QString::number(cents / 100, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// UTF-8 text with semicolons between the fields, since the comma is the decimal sign of the money
// values.
class CsvWriter : public SheetWriter {
public:
    CsvWriter(const QString& temporary, const QString& path)
        : file_(temporary),
          path_(path)
    {
        if (!file_.open(QIODevice::WriteOnly))
            throw EExportError(cannotWrite(path_, file_.errorString()));
        // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding.
        put(QByteArray("\xEF\xBB\xBF"));
    }

    void header(const QList<const ExportColumn*>& columns) override
    {
        // The titles pass through row() as texts, so they are quoted by the same rules. The real
        // kinds go in only afterwards: with them already set, the title of an Integer column would
        // come out as its cell's number, 0.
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
        // QFile buffers what it is given, so a full disk may show only at this flush; without it
        // the export could pass for whole.
        if (!file_.flush() || file_.error() != QFileDevice::NoError)
            throw EExportError(cannotWrite(path_, file_.errorString()));
        file_.close();
    }

private:
    // Gives the bytes between two separators. Only texts can need quotes: the other kinds yield
    // digits, signs, slashes, a comma or a fixed word.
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
            // Inner quotes are doubled before the outer ones are added, or those would be doubled
            // too: a"b becomes "a""b".
            text.replace("\"", "\"\"");
            text = '"' + text + '"';
        }
        return text;
    }

    void put(const QByteArray& bytes)
    {
        // Catches both a failure, which returns -1, and a write that took only some of the bytes.
        if (file_.write(bytes) != bytes.size())
            throw EExportError(cannotWrite(path_, file_.errorString()));
    }

    QFile file_;
    QString path_;
    // One kind for each column, by position; row() indexes it with the cell's place.
    QList<Kind> kinds_;
};

// Shares the workbook between two threads in turn: the caller's thread creates it and writes the
// header, the rows' thread writes the batches, and the caller's thread closes it once the other
// has ended. The library is not to be called from both at once.
class XlsxWriter : public SheetWriter {
public:
    XlsxWriter(const QString& temporary, const QString& path, const char* sheetName)
        : path_(path),
          file_(QFile::encodeName(temporary)),
          folder_(QFile::encodeName(QFileInfo(temporary).absolutePath()))
    {
        // Row by row to the file: memory stays the same for any fleet.
        lxw_workbook_options options{};
        // In this mode the library keeps only the current row in memory, so rows must be written
        // in ascending order; writeRow() does so by only ever moving row_ forward.
        options.constant_memory = LXW_TRUE;
        // The library's own temporary files go to the folder of the output file.
        options.tmpdir = folder_.data();
        workbook_ = workbook_new_opt(file_.constData(), &options);
        if (!workbook_)
            throw EExportError(cannotWrite(path_, QStringLiteral("memória insuficiente")));
        sheet_ = workbook_add_worksheet(workbook_, sheetName);
        bold_ = workbook_add_format(workbook_);
        format_set_bold(bold_);
        date_ = workbook_add_format(workbook_);
        format_set_num_format(date_, "dd/mm/yyyy");
        money_ = workbook_add_format(workbook_);
        format_set_num_format(money_, "\"R$\" #,##0.00;-\"R$\" #,##0.00");
        // For texts with line breaks, which a spreadsheet shows on several lines only when the
        // cell wraps.
        wrapped_ = workbook_add_format(workbook_);
        format_set_text_wrap(wrapped_);
    }

    ~XlsxWriter() override
    {
        // The rows' thread ends before the workbook goes. An unfinished
        // workbook still goes; its file is removed by the caller.
        rows_.reset();
        if (workbook_)
            workbook_close(workbook_);
    }

    void header(const QList<const ExportColumn*>& columns) override
    {
        // Set before the rows' thread exists and left alone afterwards, so that thread can read it
        // without a lock.
        columns_ = columns;
        for (int i = 0; i < columns.size(); ++i) {
            worksheet_set_column(sheet_, lxw_col_t(i), lxw_col_t(i), columns[i]->width, nullptr);
            check(worksheet_write_string(sheet_, 0, lxw_col_t(i), columns[i]->header, bold_));
        }
        worksheet_freeze_panes(sheet_, 1, 0);
        // The header took row 0. From the first batch on, row_ belongs to the rows' thread until
        // that thread has ended.
        row_ = 1;
    }

    // The rows go to the workbook on a thread of their own, so that reading
    // the next ones from the database overlaps writing these.
    void row(const QList<Cell>& cells) override
    {
        // Rows are handed over in groups, to spare a hand-over for each one: of 1000 rows, 768 go
        // in three batches and 232 wait for more rows or for finish().
        batch_.push_back(cells);
        if (batch_.size() == kRowsABatch)
            sendBatch();
    }

    void finish() override
    {
        sendBatch();
        rows_->finish();
        rows_.reset();
        // The thread has ended, so row_ can be read here. It is the next free row: after 3
        // vehicles it is 4, and the filter covers rows 0 to 3.
        if (!columns_.isEmpty())
            worksheet_autofilter(sheet_, 0, 0, row_ > 1 ? row_ - 1 : 0, lxw_col_t(columns_.size() - 1));
        // Closing frees the workbook even when it fails, so the pointer is cleared before the
        // error is raised; otherwise the destructor would close it a second time.
        const lxw_error result = workbook_close(workbook_);
        workbook_ = nullptr;
        if (result != LXW_NO_ERROR)
            throw EExportError(cannotWrite(path_, QString::fromUtf8(lxw_strerror(result))));
    }

private:
    using Batch = std::vector<QList<Cell>>;
    static constexpr std::size_t kRowsABatch = 256;

    void sendBatch()
    {
        if (batch_.empty())
            return;
        // The thread starts with the first batch, which comes after the header, so the two never
        // write to the sheet together.
        if (!rows_)
            rows_ = std::make_unique<BackgroundConsumer<Batch>>([this](Batch& batch) {
                for (const QList<Cell>& cells : batch)
                    writeRow(cells);
            });
        rows_->push(std::move(batch_));
        // A moved-from vector has no guaranteed contents, so it is replaced by an empty one before
        // the next row goes in.
        batch_ = {};
        batch_.reserve(kRowsABatch);
    }

    // Runs on the rows' thread. A null cell is skipped but keeps its column, as the column comes
    // from the cell's place.
    void writeRow(const QList<Cell>& cells)
    {
        for (int i = 0; i < cells.size(); ++i) {
            const Cell& cell = cells[i];
            if (cell.null)
                continue;
            const auto column = lxw_col_t(i);
            switch (columns_[i]->kind) {
            case Kind::Integer:
                check(worksheet_write_number(sheet_, row_, column, cell.number, nullptr));
                break;
            case Kind::Money:
                check(worksheet_write_number(sheet_, row_, column, cell.number, money_));
                break;
            case Kind::Date:
                // Spreadsheets count a 29/2/1900 that never was, so the serials agree only from 61
                // on: 61.75 is floored to 61 and shows 01/03/1900, while 60 goes as the text
                // 28/02/1900. The floor drops the time of day.
                if (cell.number >= kFirstSerialDate)
                    check(worksheet_write_number(sheet_, row_, column, std::floor(cell.number), date_));
                else
                    writeText(column, dateText(cell.number));
                break;
            case Kind::YesNo:
                writeText(column, cell.number != 0 ? QStringLiteral("Sim") : QStringLiteral("Não"));
                break;
            case Kind::Text: writeText(column, cell.text); break;
            }
        }
        ++row_;
    }

    void writeText(lxw_col_t column, QString text)
    {
        if (text.size() > kCellTextMax) {
            // The length counts UTF-16 units, so the cut may fall inside a surrogate pair; the
            // half left at the end is dropped, as it is no character by itself.
            text.truncate(kCellTextMax);
            if (text.back().isHighSurrogate())
                text.chop(1);
        }
        // A text that reads like the file's escape of a character (_x0041_)
        // has its underscore escaped, so that a reader shows it as typed.
        if (text.contains(QLatin1String("_x"), Qt::CaseInsensitive)) {
            // _x0041_ becomes _x005F_x0041_, which reads back as typed. This must come before the
            // NUL replacement below, whose _x0000_ is a real escape and would otherwise be escaped
            // itself.
            static const QRegularExpression escapeLike(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
            text.replace(escapeLike, QStringLiteral("_x005F_\\1"));
        }
        // The writer takes C strings; a NUL goes in the file's own escape,
        // as the other control characters do.
        text.replace(QChar(0), QStringLiteral("_x0000_"));
        const QByteArray utf8 = text.toUtf8();
        check(worksheet_write_string(sheet_, row_, column, utf8.constData(), text.contains(QLatin1Char('\n')) ? wrapped_ : nullptr));
    }

    // Turns the library's error codes into exceptions, on the caller's thread for the header and
    // on the rows' thread for the cells.
    void check(lxw_error result)
    {
        if (result != LXW_NO_ERROR)
            throw EExportError(cannotWrite(path_, QString::fromUtf8(lxw_strerror(result))));
    }

    QString path_;
    QByteArray file_;
    QByteArray folder_;
    // Null once finish() has closed it, which tells the destructor that nothing is left to close.
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* bold_ = nullptr;
    lxw_format* date_ = nullptr;
    lxw_format* money_ = nullptr;
    lxw_format* wrapped_ = nullptr;
    QList<const ExportColumn*> columns_;
    // Written by the rows' thread once the header is in.
    lxw_row_t row_ = 0;
    Batch batch_;
    std::unique_ptr<BackgroundConsumer<Batch>> rows_;
};

// A name beside `path` that no file has yet.
QString temporaryBeside(const QString& path)
{
    // In the target's own folder, because a rename is a single step only within one file system.
    // The random number is padded to eight hexadecimal digits: 255 gives ".frota.csv.000000ff.tmp"
    // for "frota.csv".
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
        throw EExportError(cannotWrite(path, QStringLiteral("é uma pasta")));
    if (!target.absoluteDir().exists())
        throw EExportError(cannotWrite(path, QStringLiteral("a pasta não existe")));
    const QString temporary = temporaryBeside(path);
    try {
        ExportOutcome outcome;
        {
            // The writer lives in a block of its own, so that it has let go of the file before the
            // file is renamed or removed.
            std::unique_ptr<SheetWriter> writer;
            if (format == ExportFormat::Csv)
                writer = std::make_unique<CsvWriter>(temporary, path);
            else
                writer = std::make_unique<XlsxWriter>(temporary, path, sheetName);
            // `write` sends the header and the rows and says whether they were all sent; only then
            // is the file finished.
            outcome = write(*writer);
            if (outcome == ExportOutcome::Written)
                writer->finish();
        }
        // The rename is not reached, so a file already at `path` stays as it was.
        if (outcome == ExportOutcome::Cancelled) {
            QFile::remove(temporary);
            return outcome;
        }
        // rename() puts the new file in the old one's place in one step.
        if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
            throw EExportError(cannotWrite(path, QString::fromLocal8Bit(std::strerror(errno))));
        return outcome;
    } catch (...) {
        // The writer is already destroyed here, so the file is closed. A failed rename comes this
        // way too.
        QFile::remove(temporary);
        throw;
    }
}

// The pointers lead into the constant tables, which last as long as the program, so a writer may
// keep the list.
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

// Such a column takes two fields of the result, so selectList() and cellsOf() must both go by this
// answer. The photo is not one of them: its kind is YesNo, and only its length is asked for.
bool isBlob(const ExportColumn* column)
{
    return column->kind == Kind::Text && columnDefinition(column->column).type == ColumnType::Blob;
}

QString selectList(const QList<const ExportColumn*>& columns)
{
    QStringList names;
    for (const ExportColumn* column : columns) {
        const QString name = columnName(column->column);
        if (isBlob(column)) {
            // At most one of the two expressions has a value: notes of 4000 bytes come in the
            // first, of 4001 in the second. For NULL notes neither comparison holds, and both are
            // NULL.
            names.append(QStringLiteral("CASE WHEN OCTET_LENGTH(%1) <= %2 THEN CAST(%1 AS VARCHAR(%2) CHARACTER SET WIN1252) END")
                             .arg(name)
                             .arg(kInlineNotes));
            names.append(QStringLiteral("CASE WHEN OCTET_LENGTH(%1) > %2 THEN %1 END").arg(name).arg(kInlineNotes));
        } else if (column->kind == Kind::YesNo) {
            // A NULL photo has a NULL length, which fails the comparison, so the answer is 0 and
            // the file says "Não" instead of leaving the cell empty.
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
    // Counts result fields, which run ahead of the columns after a blob. With Notes as the first
    // blob, at place 17 of the fleet's list, its fields are 17 and 18 and the photo's is 19.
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
    // Bound by position, so `values` must follow the order of the parameters in `where`.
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
    // The place in the list, 0 for the fleet and 1 for the due list, serves below as the result's
    // field index, which holds only while no blob stands before the plate. The loop has no other
    // end, so a list must contain the plate.
    while (columns[plate]->column != VehicleColumn::Plate)
        ++plate;
    // Null until a row has been read, which marks the first batch: it has no plate to start after.
    QString last;
    for (;;) {
        query.close();
        query.clearSql();
        query.addSql(QStringLiteral("SELECT FIRST %1 %2 FROM VEICULOS").arg(kBatch).arg(selectList(columns)));
        QString condition = where;
        // Starting after the last plate, instead of skipping a number of rows, spares the engine
        // from passing over the earlier ones again. It relies on plates being distinct: an equal
        // one just past the end of a batch would be left out.
        if (!last.isNull())
            condition += (condition.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + plateColumn() + QStringLiteral(" > :xPLACA");
        query.addSql(condition.trimmed());
        query.addSql(QStringLiteral("ORDER BY ") + plateColumn());
        for (int i = 0; i < values.size(); ++i)
            query.setParamText(i, values[i]);
        // The plate's condition was added after those of `where`, so its parameter comes last: for
        // the due list the month is 0 and the plate 1.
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
        // Asked after every batch, the last one included, so a cancel there still discards the
        // file. The larger of the two counts keeps the reported total from falling below the rows
        // done.
        if (progress && !progress(done, std::max(done, total)))
            return ExportOutcome::Cancelled;
        // A short batch is the last: 2500 rows come as 1000, 1000 and 500. With exactly 2000, a
        // third query finds none and ends the loop.
        if (read < kBatch)
            return ExportOutcome::Written;
    }
}

// Holds one transaction for the count and all the batches, so no vehicle saved meanwhile can shift
// the paging or make the total wrong.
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
        // An exception leaving a destructor would end the program, and this one may run while an
        // export's own error is on its way out.
        try {
            query.close();
            if (transaction.active())
                transaction.commit();
        } catch (...) {
            // It only read; a failed end leaves nothing behind.
        }
    }
    // Declared before the query that uses it, so it is built first and destroyed last.
    Transaction transaction;
    Query query;
};

} // namespace

// A known extension in the path wins over the chosen format, whatever its letter case: "frota.CSV"
// gives Csv even with Xlsx chosen, while "frota.txt" keeps the choice.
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
    // Only a name without a suffix gets one: "frota" becomes "frota.csv", and "frota.txt" stays.
    if (QFileInfo(path).suffix().isEmpty())
        return path + extension;
    return path;
}

ExportOutcome exportFleet(Connection& connection, const QString& path, ExportFormat format, const ExportProgress& progress)
{
    ExportSession session(connection);
    const QList<const ExportColumn*> columns = columnsOf(std::begin(kFleetColumns), std::end(kFleetColumns));
    // Serves the progress report alone; the rows end by their own count.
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
    // December is followed by January: month 12 gives 12 and 1.
    const QStringList months{monthName(month), monthName(month < 12 ? month + 1 : 1)};
    const QString where = QStringLiteral(" WHERE %1 = :xMES").arg(columnName(VehicleColumn::DueMonth));
    int total = 0;
    for (const QString& name : months)
        total += countOf(session.query, where, {name});
    return writeFile(path, format, "Vencimentos", [&](SheetWriter& writer) {
        writer.header(columns);
        // Runs on through both months, since `total` is the sum of the two.
        int done = 0;
        for (const QString& name : months) {
            if (writeRows(session.query, writer, columns, where, {name}, total, done, progress) == ExportOutcome::Cancelled)
                return ExportOutcome::Cancelled;
        }
        return ExportOutcome::Written;
    });
}
