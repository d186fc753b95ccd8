#include "registry/fleet/fleet_export.h"

#include "platform/c_numeric_locale.h"
#include "registry/db/connection.h"
#include "registry/db/date_time.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/fleet/background_consumer.h"
#include "registry/fleet/csv_formula_escape.h"
#include "registry/fleet/export_failure.h"
#include "registry/fleet/month_names.h"
#include "registry/fleet/stray_temporary_files.h"
#include "registry/fleet/vehicle_columns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtMath>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <new>
#include <optional>
#include <unistd.h>
#include <utility>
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

// The message for a system error met writing `path`.
QString cannotWrite(const QString& path, int error)
{
    return exportFailureText(path, writeFailureCause(error), systemErrorText(error));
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

class CsvWriter : public SheetWriter {
public:
    CsvWriter(const QString& temporary, const QString& path)
        : file_(temporary),
          path_(path)
    {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw EExportError(cannotWrite(path_, errno));
        buffer_.reserve(kFlushAt + kFlushAt / 4);
        buffer_.append("\xEF\xBB\xBF");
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
        for (int i = 0; i < cells.size(); ++i) {
            if (i > 0)
                buffer_.append(';');
            field(kinds_[i], cells[i]);
        }
        buffer_.append("\r\n");
        if (buffer_.size() >= kFlushAt)
            put();
    }

    void finish() override
    {
        put();
        if (file_.error() != QFileDevice::NoError)
            throw EExportError(cannotWrite(path_, errno));
        file_.close();
    }

private:
    // Lines gather in memory and go to the file in large writes.
    static constexpr qsizetype kFlushAt = qsizetype(1) << 20;

    // The cell appended to the line, as QString::toUtf8() and QByteArray's
    // own number and date texts would give it, without a string a cell.
    void field(Kind kind, const Cell& cell)
    {
        if (cell.null)
            return;
        switch (kind) {
        case Kind::Integer: appendInteger(qint64(cell.number)); return;
        case Kind::Date: appendDate(cell.number); return;
        case Kind::Money: appendMoney(cell.number); return;
        case Kind::YesNo: buffer_.append(cell.number != 0 ? "Sim" : "N\xC3\xA3o"); return;
        case Kind::Text: break;
        }
        appendText(cell.text);
    }

    void appendInteger(qint64 value)
    {
        char digits[24];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
        buffer_.append(digits, end - digits);
    }

    void appendDate(double days)
    {
        const QDate date = DateTime::toQDate(days);
        int year = 0;
        int month = 0;
        int day = 0;
        date.getDate(&year, &month, &day);
        if (year < 1 || year > 9999) {
            buffer_.append(dateText(days).toUtf8());
            return;
        }
        const char text[] = {char('0' + day / 10), char('0' + day % 10), '/', char('0' + month / 10), char('0' + month % 10),
                             '/', char('0' + year / 1000), char('0' + year / 100 % 10), char('0' + year / 10 % 10), char('0' + year % 10)};
        buffer_.append(text, sizeof text);
    }

    void appendMoney(double value)
    {
        const double cents = std::round(value * 100);
        // Far from the common case, Qt's own text is kept as it is.
        if (!(std::fabs(cents) < 1e15) || (cents == 0 && std::signbit(cents))) {
            buffer_.append(moneyText(value).toUtf8());
            return;
        }
        char digits[32];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), cents / 100, std::chars_format::fixed, 2).ptr;
        end[-3] = ',';
        buffer_.append(digits, end - digits);
    }

    void appendText(const QString& text)
    {
        const bool apostrophe = needsFormulaEscape(text);
        // Quoted when it holds the separator, a quote or a line break, or
        // begins or ends with a blank a reader might trim.
        bool quoted = !text.isEmpty() && ((text.front() == u' ' && !apostrophe) || text.back() == u' ');
        bool wide = false;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            quoted = quoted || u == u';' || u == u'"' || u == u'\r' || u == u'\n';
            wide = wide || u >= 0x800;
        }
        if (quoted)
            buffer_.append('"');
        if (apostrophe)
            buffer_.append('\'');
        if (wide)
            appendWide(text, quoted);
        else
            appendNarrow(text, quoted);
        if (quoted)
            buffer_.append('"');
    }

    // One or two bytes a character: encoded here.
    void appendNarrow(const QString& text, bool quoted)
    {
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 0x80) {
                if (quoted && u == u'"')
                    buffer_.append('"');
                buffer_.append(char(u));
            } else {
                buffer_.append(char(0xC0 | (u >> 6)));
                buffer_.append(char(0x80 | (u & 0x3F)));
            }
        }
    }

    // Three bytes or a surrogate somewhere: Qt encodes it, as before.
    void appendWide(const QString& text, bool quoted)
    {
        QByteArray bytes = text.toUtf8();
        if (quoted)
            bytes.replace("\"", "\"\"");
        buffer_.append(bytes);
    }

    void put()
    {
        if (buffer_.isEmpty())
            return;
        if (file_.write(buffer_) != buffer_.size())
            throw EExportError(cannotWrite(path_, errno));
        buffer_.resize(0);
    }

    QFile file_;
    QString path_;
    QList<Kind> kinds_;
    QByteArray buffer_;
};

// What a failed libxlsxwriter call means to the user. `error` is errno as the
// call left it: the library reports a file it could not write, or a zip
// entry, without saying why.
QString xlsxFailure(const QString& path, lxw_error result, int error)
{
    QString detail = QString::fromUtf8(lxw_strerror(result));
    if (error != 0)
        detail += QStringLiteral(" (%1)").arg(systemErrorText(error));
    switch (result) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED: return exportFailureText(path, writeFailureCause(ENOMEM), detail);
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        if (error != 0)
            return exportFailureText(path, writeFailureCause(error), detail);
        return exportFailureText(path,
                                 QStringLiteral("A gravação do arquivo parou no meio. Verifique se há espaço livre no "
                                                "disco e tente novamente."),
                                 detail);
    default:
        return exportFailureText(path,
                                 QStringLiteral("A planilha não pôde ser montada. Tente novamente; se o erro "
                                                "continuar, informe o administrador."),
                                 detail);
    }
}

// libxlsxwriter writes every number of the file (cells, widths, margins)
// with printf, which follows the thread's LC_NUMERIC: each call that may
// format runs under a C numeric locale, on whichever thread makes it.
class XlsxWriter : public SheetWriter {
public:
    XlsxWriter(const QString& temporary, const QString& path, const char* sheetName)
        : path_(path),
          file_(QFile::encodeName(temporary)),
          folder_(QFile::encodeName(QFileInfo(temporary).absolutePath())),
          strays_(QFile::decodeName(folder_))
    {
        const CNumericLocale numbers;
        // Row by row to the file: memory stays the same for any fleet.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = folder_.data();
        workbook_ = workbook_new_opt(file_.constData(), &options);
        if (!workbook_)
            throw EExportError(cannotWrite(path_, ENOMEM));
        errno = 0;
        sheet_ = workbook_add_worksheet(workbook_, sheetName);
        if (!sheet_) {
            // Its rows' temporary file, beside the export, could not be made.
            const int error = errno;
            closeWorkbook();
            throw EExportError(xlsxFailure(path_, LXW_ERROR_CREATING_TMPFILE, error));
        }
        bold_ = workbook_add_format(workbook_);
        format_set_bold(bold_);
        date_ = workbook_add_format(workbook_);
        format_set_num_format(date_, "dd/mm/yyyy");
        money_ = workbook_add_format(workbook_);
        format_set_num_format(money_, "\"R$\" #,##0.00;-\"R$\" #,##0.00");
        wrapped_ = workbook_add_format(workbook_);
        format_set_text_wrap(wrapped_);
    }

    ~XlsxWriter() override
    {
        // The rows' thread ends before the workbook goes. An unfinished
        // workbook still goes; its file is removed by the caller.
        rows_.reset();
        if (!workbook_)
            return;
        try {
            closeWorkbook();
        } catch (const std::bad_alloc&) {
            // No memory for the C locale: the file goes anyway.
            workbook_close(workbook_);
        }
    }

    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    void header(const QList<const ExportColumn*>& columns) override
    {
        const CNumericLocale numbers;
        columns_ = columns;
        for (int i = 0; i < columns.size(); ++i) {
            worksheet_set_column(sheet_, lxw_col_t(i), lxw_col_t(i), columns[i]->width, nullptr);
            check(worksheet_write_string(sheet_, 0, lxw_col_t(i), columns[i]->header, bold_));
        }
        worksheet_freeze_panes(sheet_, 1, 0);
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
        // No rows, no thread: the file holds the header alone.
        if (rows_) {
            rows_->finish();
            rows_.reset();
        }
        {
            const CNumericLocale numbers;
            if (!columns_.isEmpty())
                worksheet_autofilter(sheet_, 0, 0, row_ > 1 ? row_ - 1 : 0, lxw_col_t(columns_.size() - 1));
        }
        const auto [result, error] = closeWorkbook();
        if (result != LXW_NO_ERROR)
            throw EExportError(xlsxFailure(path_, result, error));
    }

private:
    struct CloseResult {
        lxw_error result;
        int error; // errno as the library left it
    };

    // The whole file is written here: the XML of every part, then the zip.
    // The workbook is freed whatever the outcome.
    CloseResult closeWorkbook()
    {
        const CNumericLocale numbers;
        errno = 0;
        const lxw_error result = workbook_close(workbook_);
        const int error = errno;
        workbook_ = nullptr;
        if (result != LXW_NO_ERROR)
            strays_.close();
        return {result, error};
    }

    using Batch = std::vector<QList<Cell>>;
    static constexpr std::size_t kRowsABatch = 256;

    void sendBatch()
    {
        if (batch_.empty())
            return;
        if (!rows_)
            rows_ = std::make_unique<BackgroundConsumer<Batch>>([this](Batch& batch) {
                const CNumericLocale numbers;
                for (const QList<Cell>& cells : batch)
                    writeRow(cells);
            });
        rows_->push(std::move(batch_));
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

    void check(lxw_error result)
    {
        if (result != LXW_NO_ERROR)
            throw EExportError(xlsxFailure(path_, result, 0));
    }

    QString path_;
    QByteArray file_;
    QByteArray folder_;
    // Before the workbook, which opens its rows' file.
    StrayTemporaryFiles strays_;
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

// A new, empty file beside `path` under a name no file had. Making it here
// tells why a folder cannot be written before a row is read.
QString createTemporaryBeside(const QString& path)
{
    const QFileInfo info(path);
    for (;;) {
        const QString name = info.absoluteDir().filePath(
            QStringLiteral(".%1.%2.tmp").arg(info.fileName()).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        const int file = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file >= 0) {
            ::close(file);
            return name;
        }
        if (errno != EEXIST)
            throw EExportError(cannotWrite(path, errno));
    }
}

// Writes through a temporary file and puts it in place only when whole; the
// temporary file never stays behind.
template <class Write>
ExportOutcome writeFile(const QString& path, ExportFormat format, const char* sheetName, Write&& write)
{
    // Found before the export rather than by the rename at its end.
    if (QFileInfo(path).isDir())
        throw EExportError(exportFailureText(path, writeFailureCause(EISDIR)));
    const QString temporary = createTemporaryBeside(path);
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
            throw EExportError(cannotWrite(path, errno));
        return outcome;
    } catch (...) {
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

// Into `cells`, whose room the next row reuses when no writer kept it.
void readCells(const Query& query, const QList<const ExportColumn*>& columns, QList<Cell>& cells)
{
    cells.resize(0);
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
        // A text is read once, not once for its NULL and again for itself.
        if (column->kind == Kind::Text) {
            std::optional<QString> text = field.textOrNull();
            cell.null = !text;
            if (text)
                cell.text = std::move(*text);
            cells.append(std::move(cell));
            continue;
        }
        cell.null = field.isNull();
        if (!cell.null) {
            switch (column->kind) {
            case Kind::Text: break;
            case Kind::Integer:
            case Kind::YesNo: cell.number = field.asInteger(); break;
            case Kind::Date: cell.number = field.asDateTime(); break;
            case Kind::Money: cell.number = field.asFloat(); break;
            }
        }
        cells.append(std::move(cell));
    }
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
    while (columns[plate]->column != VehicleColumn::Plate)
        ++plate;
    QString last;
    QList<Cell> cells;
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
            readCells(query, columns, cells);
            writer.row(cells);
            ++done;
        }
        if (read > 0)
            last = cells[plate].text;
        query.close();
        if (progress && !progress(done, std::max(done, total)))
            return ExportOutcome::Cancelled;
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

ExportResult exportFleet(Connection& connection, const QString& path, ExportFormat format, const ExportProgress& progress)
{
    ExportSession session(connection);
    const QList<const ExportColumn*> columns = columnsOf(std::begin(kFleetColumns), std::end(kFleetColumns));
    const int total = countOf(session.query, {}, {});
    int done = 0;
    const ExportOutcome outcome = writeFile(path, format, "Frota", [&](SheetWriter& writer) {
        writer.header(columns);
        return writeRows(session.query, writer, columns, {}, {}, total, done, progress);
    });
    return {outcome, done};
}

ExportResult exportDueList(Connection& connection, const QString& path, ExportFormat format, const QDate& today,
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
    int done = 0;
    const ExportOutcome outcome = writeFile(path, format, "Vencimentos", [&](SheetWriter& writer) {
        writer.header(columns);
        for (const QString& name : months) {
            if (writeRows(session.query, writer, columns, where, {name}, total, done, progress) == ExportOutcome::Cancelled)
                return ExportOutcome::Cancelled;
        }
        return ExportOutcome::Written;
    });
    return {outcome, done};
}
