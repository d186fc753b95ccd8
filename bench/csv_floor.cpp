/*
 * Reads every vehicle through one statement and turns each row's raw column buffers straight into
 * CSV bytes, with no Qt value made for a cell. writeCsvFloor drives it: fetch() refills the same
 * XSQLDA, cell() picks a formatter by column number, and the formatter appends to the string that
 * Out owns and writes in blocks of about a mebibyte. Column numbers, the SELECT list and the
 * header share one order, so a change to one of them has to be made in all three.
 */
#include "bench/csv_floor.h"

#include "bench/bare_client.h"
#include "platform/win1252.h"

#include <QFile>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace bench {

namespace {

// The export's columns and header, in its order; the notes inline, as the
// benchmark's fleet has no note longer than 4000 bytes.
constexpr const char* kSelect
    = "SELECT PLACA, UF_PLACA, RENAVAM, PROPRIETARIO, CHASSI, MARCA_MODELO, ANO_FABRICACAO, ANO_MODELO, "
      "COMBUSTIVEL, TANQUE, COR, MES_VENCIMENTO_DOCUMENTO, DATA_COMPRA, VALOR_COMPRA, VALOR_MERCADO, "
      "MOTORISTA_RESPONSAVEL, DESCRICAO, "
      "CASE WHEN OCTET_LENGTH(OBSERVACAO) <= 4000 THEN CAST(OBSERVACAO AS VARCHAR(4000) CHARACTER SET WIN1252) END, "
      "CASE WHEN OCTET_LENGTH(OBSERVACAO) > 4000 THEN 1 END, "
      "CASE WHEN OCTET_LENGTH(FOTO) > 0 THEN 1 ELSE 0 END FROM VEICULOS ORDER BY PLACA";
// Opens with the UTF-8 byte-order mark. In the notes' title the e is written \x65, because a plain
// e right after \xB5 would be read as another hex digit of that escape.
constexpr const char* kHeader = "\xEF\xBB\xBFPlaca;UF;Renavam;Propriet\xC3\xA1rio;Chassi;Marca/Modelo;Ano Fabrica\xC3\xA7\xC3\xA3o;"
                                "Ano Modelo;Combust\xC3\xADvel;Cap. Tanque (L);Cor;M\xC3\xAAs Vencimento do Documento;"
                                "Data da Compra;Valor de Compra;Valor de Mercado;Motorista Respons\xC3\xA1vel;"
                                "Descri\xC3\xA7\xC3\xA3o;Observa\xC3\xA7\xC3\xB5\x65s;Foto\r\n";
// Both the position of the long-notes flag and the count of columns written through cell(), 0 to
// 17.
constexpr int kLongNotes = 18;
constexpr int kPhoto = 19;
constexpr std::size_t kBuffer = std::size_t(1) << 20;

// Every Windows-1252 byte's UTF-8, built once.
struct Utf8Table {
    std::array<std::string, 256> bytes;
    Utf8Table()
    {
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            bytes[std::size_t(b)] = Win1252::decode(&c, 1).toStdString();
        }
    }
};

// Collects bytes in memory and hands them to the file when a line end finds at least kBuffer of
// them. The destructor only closes the descriptor, so the caller has to call flush() after the
// last row.
class Out {
public:
    explicit Out(const QString& path)
        : file_(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666))
    {
        if (file_ < 0)
            throw std::runtime_error("open the floor's file");
        buffer_.reserve(kBuffer + 65536);
    }
    ~Out() { ::close(file_); }
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;

    std::string& bytes() { return buffer_; }
    void lineEnd()
    {
        buffer_ += "\r\n";
        if (buffer_.size() >= kBuffer)
            flush();
    }
    void flush()
    {
        if (::write(file_, buffer_.data(), buffer_.size()) != ssize_t(buffer_.size()))
            throw std::runtime_error("write the floor's file");
        buffer_.clear();
    }

private:
    int file_;
    std::string buffer_;
};

bool isNull(const XSQLVAR& var)
{
    // An odd sqltype marks a nullable column; sqlind is read only then.
    return (var.sqltype & 1) && *var.sqlind == -1;
}

// Reads a VARCHAR buffer: a two-byte length, then that many Windows-1252 bytes. The apostrophe
// keeps a spreadsheet from taking the cell as a formula and goes inside the quotes, so =a;b
// becomes "'=a;b".
void text(std::string& out, const XSQLVAR& var, const Utf8Table& utf8)
{
    short length = 0;
    std::memcpy(&length, var.sqldata, 2);
    const auto* bytes = reinterpret_cast<const unsigned char*>(var.sqldata + 2);
    if (length == 0)
        return;
    const unsigned char first = bytes[0];
    const bool apostrophe = first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' || first == '\r' || first == '\'';
    bool quoted = (first == ' ' && !apostrophe) || bytes[length - 1] == ' ';
    for (short i = 0; i < length && !quoted; ++i)
        quoted = bytes[i] == ';' || bytes[i] == '"' || bytes[i] == '\r' || bytes[i] == '\n';
    if (quoted)
        out += '"';
    if (apostrophe)
        out += '\'';
    for (short i = 0; i < length; ++i) {
        if (bytes[i] < 0x80) {
            if (quoted && bytes[i] == '"')
                out += '"';
            out += char(bytes[i]);
        } else {
            out += utf8.bytes[bytes[i]];
        }
    }
    if (quoted)
        out += '"';
}

void integer(std::string& out, const XSQLVAR& var)
{
    ISC_LONG value = 0;
    std::memcpy(&value, var.sqldata, sizeof value);
    char digits[16];
    out.append(digits, std::to_chars(std::begin(digits), std::end(digits), value).ptr);
}

void date(std::string& out, const XSQLVAR& var)
{
    ISC_DATE value = 0;
    std::memcpy(&value, var.sqldata, sizeof value);
    tm t{};
    isc_decode_sql_date(&value, &t);
    const int d = t.tm_mday;
    const int m = t.tm_mon + 1;
    const int y = t.tm_year + 1900;
    // tm counts months from 0 and years from 1900: tm_mday 5, tm_mon 2 and tm_year 124 give
    // 05/03/2024.
    const char digits[] = {char('0' + d / 10), char('0' + d % 10), '/', char('0' + m / 10), char('0' + m % 10), '/',
                           char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10)};
    out.append(digits, sizeof digits);
}

void money(std::string& out, const XSQLVAR& var)
{
    double value = 0;
    std::memcpy(&value, var.sqldata, sizeof value);
    char digits[32];
    // Rounding to cents first settles halves away from zero: 0.125 gives 12.5, then 13, and ends
    // as 0,13, where to_chars alone would round to 0.12. With two decimals fixed, the point is the
    // third character from the end.
    char* end = std::to_chars(std::begin(digits), std::end(digits), std::round(value * 100) / 100, std::chars_format::fixed, 2).ptr;
    end[-3] = ',';
    out.append(digits, end);
}

void cell(std::string& out, int column, const XSQLVAR& var, const Utf8Table& utf8)
{
    switch (column) {
    case 6:
    case 7:
    case 9: integer(out, var); break;
    case 12: date(out, var); break;
    case 13:
    case 14: money(out, var); break;
    default: text(out, var, utf8); break;
    }
}

} // namespace

void writeCsvFloor(const QString& database, const QString& path)
{
    static const Utf8Table utf8;
    BareSession session(database);
    isc_tr_handle tr = 0;
    session.start(&tr);
    {
        BareSelect select(session.db(), &tr, kSelect);
        Out out(path);
        out.bytes() += kHeader;
        XSQLDA* row = select.out();
        while (select.fetch()) {
            std::string& bytes = out.bytes();
            // The query gives 1 here for notes over 4000 bytes, whose text column is then NULL;
            // without this stop they would come out as an empty cell.
            if (!isNull(row->sqlvar[kLongNotes]))
                throw std::runtime_error("the floor reads no notes longer than 4000 bytes");
            for (int i = 0; i < kLongNotes; ++i) {
                if (i > 0)
                    bytes += ';';
                if (!isNull(row->sqlvar[i]))
                    cell(bytes, i, row->sqlvar[i], utf8);
            }
            ISC_LONG photo = 0;
            std::memcpy(&photo, row->sqlvar[kPhoto].sqldata, sizeof photo);
            bytes += photo != 0 ? ";Sim" : ";N\xC3\xA3o";
            out.lineEnd();
        }
        out.flush();
    }
    // The inner block has already destroyed the statement and closed the file by now.
    session.commit(&tr);
}

} // namespace bench
