// Rows that other programs wrote (the fleet's older tools, imports, isql-fb).
// Each hostile row is stored by SQL after an ordinary vehicle; the window
// moves to it from that vehicle, its controls are read, Salvar is pressed
// without a change, and both rows are read back. A row must be shown as it
// is stored (or reported), and nothing of the vehicle before may reach it.
#include "module/module_state.h"
#include "module/start_up.h"
#include "registry/controls/date_picker.h"
#include "registry/controls/drop_down_list.h"
#include "registry/controls/notes_memo.h"
#include "registry/controls/plate_edit.h"
#include "registry/db/date_time.h"
#include "registry/db/field.h"
#include "registry/db/query.h"
#include "registry/window/form_principal.h"
#include "registry/photo/pending_photo.h"
#include "registry/photo/photo_image.h"
#include "shell/currency/edit_currency_xp.h"
#include "support/db_session.h"
#include "support/form_fixture.h"
#include "support/modal_boxes.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <utility>

namespace {

using Columns = QList<std::pair<QString, QString>>; // column, SQL literal

// The vehicle the window shows first: a value in every column, none of which
// any hostile row has, so a value of it left behind is plain to see.
Columns vehicleBefore()
{
    // A new column needs an entry both here and in hostileBase, with different values, because the
    // test treats an equal value in the two rows as one left behind. FOTO is not in either list;
    // the test that needs it adds it through withOverride.
    return {{"PLACA", "'ANT-0001'"}, {"MOTORISTA_RESPONSAVEL", "'JOAO'"}, {"UF_PLACA", "'SP'"}, {"RENAVAM", "'11111111111'"}, {"PROPRIETARIO", "'ANTERIOR LTDA'"}, {"CHASSI", "'9BWANTERIOR'"}, {"MARCA_MODELO", "'ANTERIOR'"}, {"ANO_FABRICACAO", "2001"}, {"ANO_MODELO", "2002"}, {"COMBUSTIVEL", "'ALCOOL'"}, {"TANQUE", "61"}, {"COR", "'CINZA'"}, {"MES_VENCIMENTO_DOCUMENTO", "'JANEIRO'"}, {"DATA_COMPRA", "DATE '2001-02-03'"}, {"VALOR_COMPRA", "111.1111"}, {"VALOR_MERCADO", "222.2222"}, {"OBSERVACAO", "'NOTAS DO ANTERIOR'"}, {"DESCRICAO", "'ANTERIOR - 2001'"}};
}

// Supplies the ordinary values around the one hostile column, so a fault in another column shows
// that the hostile value did harm beyond its own control. No value here equals the one
// vehicleBefore has for the same column.
Columns hostileBase()
{
    return {{"PLACA", "'HOS-0001'"}, {"MOTORISTA_RESPONSAVEL", "'MARIA'"}, {"UF_PLACA", "'RJ'"}, {"RENAVAM", "'22222222222'"}, {"PROPRIETARIO", "'HOSTIL SA'"}, {"CHASSI", "'9BWHOSTIL'"}, {"MARCA_MODELO", "'HOSTIL'"}, {"ANO_FABRICACAO", "2010"}, {"ANO_MODELO", "2011"}, {"COMBUSTIVEL", "'GASOLINA'"}, {"TANQUE", "50"}, {"COR", "'VERDE'"}, {"MES_VENCIMENTO_DOCUMENTO", "'JUNHO'"}, {"DATA_COMPRA", "DATE '2010-06-15'"}, {"VALOR_COMPRA", "333.3333"}, {"VALOR_MERCADO", "444.4444"}, {"OBSERVACAO", "'NOTAS DO HOSTIL'"}, {"DESCRICAO", "'HOSTIL - 2010'"}};
}

QString sqlText(const QString& text)
{
    QString quoted = text;
    // A quote inside an SQL literal is written twice, so D'AGUA becomes 'D''AGUA'. Without this
    // the literal would end at the first inner quote.
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

// A literal of raw bytes, as a program that writes another character set
// leaves them in a WIN1252 column.
QString sqlBytes(const QByteArray& bytes, int length)
{
    // The hex literal is cast to OCTETS first, so the server takes the bytes as they are and
    // converts nothing on the way to WIN1252. The length is in bytes and must not be less than the
    // number of bytes given; being a VARCHAR, a shorter value gets no padding.
    return QStringLiteral("CAST(CAST(x'%1' AS VARCHAR(%2) CHARACTER SET OCTETS) AS VARCHAR(%2) CHARACTER SET WIN1252)")
        .arg(QString::fromLatin1(bytes.toHex()))
        .arg(length);
}

// A text longer than one SQL literal can be: pieces of the pattern repeated,
// joined into a blob by the server.
QString sqlLongText(const QString& pattern, int pieces, QString* text)
{
    // Stays below Firebird's limit of 32765 bytes for one VARCHAR, since the patterns used take
    // one byte per character.
    constexpr int pieceLength = 24000;
    QString piece;
    // The pattern must not be empty, or this loop never ends.
    while (piece.size() < pieceLength)
        piece += pattern;
    // Cuts the last repeat where RPAD cuts it on the server, so the expected text and the stored
    // one agree even for a pattern whose length does not divide 24000. Each piece starts the
    // pattern anew on both sides.
    piece.truncate(pieceLength);
    *text = piece.repeated(pieces);
    // Padding an empty string makes the server build the piece, so the statement stays a few
    // hundred characters long instead of carrying the whole text.
    const QString rpad = QStringLiteral("RPAD('', %1, %2)").arg(pieceLength).arg(sqlText(pattern));
    // A blob first, so that each piece joins a blob, not a VARCHAR too long.
    QStringList parts{QStringLiteral("CAST(%1 AS BLOB SUB_TYPE TEXT CHARACTER SET WIN1252)").arg(rpad)};
    // Starts at 1 because the cast above is already the first piece: 5 pieces give 4 more RPAD
    // calls and 5 x 24000 = 120000 characters.
    for (int i = 1; i < pieces; ++i)
        parts << rpad;
    return parts.join(QStringLiteral(" || "));
}

// Makes a photo in the form the FOTO column holds, the bytes of a JPEG file as Base64 text on one
// line. Cases that need line breaks add them with wrapped.
QString jpegText(QSize size, Qt::GlobalColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    picture.save(&bytes, "JPG");
    return QString::fromLatin1(bytes.data().toBase64());
}

// The first vehicle's photo; a hostile photo that shows is another size.
QString photoBefore()
{
    // JPEG is lossy, so the tests tell photos apart by size, not by pixels: this one is reported
    // as "24x16" by shownControls.
    return jpegText({24, 16}, Qt::darkGreen);
}
QString hostilePhoto()
{
    // Must keep a size other than that of photoBefore, or a photo left behind would look the same
    // as a loaded one.
    return jpegText({40, 30}, Qt::red);
}

QString wrapped(const QString& text, int width, const QString& lineBreak)
{
    QString lines;
    // The last line may be shorter than the width and gets a break too: 100 characters at width 76
    // give 76, a break, 24 and a break. An empty text gives no line at all.
    for (qsizetype at = 0; at < text.size(); at += width)
        lines += text.mid(at, width) + lineBreak;
    return lines;
}

// Pastes each literal into the statement as SQL, so a value may be an expression such as 'A' ||
// ASCII_CHAR(9) || 'B', and plain text must already be quoted. Columns that are not listed are
// left to the table's default.
void insertRow(TempDatabase& db, const Columns& columns)
{
    QStringList names;
    QStringList values;
    for (const auto& [name, value] : columns) {
        names << name;
        values << value;
    }
    // Both lists go through one call of arg, which fills the two places in a single pass. With two
    // chained calls, a "%1" or "%2" inside a value could be taken for a place to fill.
    db.execute(QStringLiteral("INSERT INTO VEICULOS (%1) VALUES (%2)").arg(names.join(", "), values.join(", ")));
}

// Works on its own copy of the list, so the caller's columns stay as they were. A listed column
// has its literal replaced in place, and one that is missing is appended.
Columns withOverride(Columns columns, const QString& column, const QString& literal)
{
    for (auto& [name, value] : columns)
        if (name == column)
            value = literal;
    // This is the path FOTO takes, as neither base list names it. Appending only when the name is
    // absent keeps a column from appearing twice in the INSERT, which the server would refuse.
    if (!std::any_of(columns.begin(), columns.end(), [&](const auto& c) { return c.first == column; }))
        columns.append({column, literal});
    return columns;
}

// Gives back the SQL literal, not the plain value, so that it can go straight into a WHERE clause.
// This matters for plates of raw bytes, which are looked up by the same expression that stored
// them.
QString literalOf(const Columns& columns, const QString& column)
{
    for (const auto& [name, value] : columns)
        if (name == column)
            return value;
    // A missing column gives NULL, and a comparison with NULL matches no row in SQL.
    return QStringLiteral("NULL");
}

// Every column of the row with that plate, exactly: doubles with all their
// digits, blobs whole. Empty when there is no such row.
QMap<QString, QString> storedRow(const TempDatabase& db, const QString& plateLiteral)
{
    DbSession session(db.path(), db.user());
    session.query.addSql(QStringLiteral("SELECT * FROM VEICULOS WHERE PLACA = %1").arg(plateLiteral));
    session.query.open();
    QMap<QString, QString> row;
    if (session.query.eof())
        return row;
    // The columns come from the result set, not from a list in the test, so a column added to the
    // table is compared without a change here.
    for (int i = 0; i < session.query.fieldCount(); ++i) {
        const Field field = session.query.field(i);
        // NULL gets a text of its own, so a save that turns NULL into '' or 0 is seen as a change.
        // Seventeen significant digits are enough to tell any two doubles apart, so a value
        // rounded on its way through the form is seen too.
        QString value = field.isNull()                     ? QStringLiteral("<NULL>")
                        : field.kind() == FieldKind::Float ? QString::number(field.asFloat(), 'g', 17)
                                                           : field.asString();
        row.insert(field.name(), value);
    }
    return row;
}

int vehicleCount(const TempDatabase& db)
{
    // With two rows inserted, a count of 3 after the save means it added a vehicle instead of
    // updating one, and 1 means it lost one.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS")).toInt();
}

// What each control shows, by component name.
QMap<QString, QString> shownControls(TFormPrincipal& form)
{
    QMap<QString, QString> shown;
    shown.insert("EPlaca", form.EPlaca()->plate());
    // The map is keyed by object name, and the data rows name their control by the same text, so
    // renaming a control in the form means changing the "control" entries as well.
    for (QLineEdit* edit : {form.EUF(), form.ERenavam(), form.EProprietario(), form.EChassi(), form.EMarca(), form.EAnoFab(),
                            form.EAnoMod(), form.ETanque(), form.ECor()})
        shown.insert(edit->objectName(), edit->text());
    for (DropDownList* list : {form.CMotorista(), form.CCombustivel(), form.CMesDoc()})
        shown.insert(list->objectName(), list->text());
    // Taken as an ISO date so that the text does not depend on the format in which the picker
    // displays it. A NULL date is expected as "1899-12-30".
    shown.insert("DCompra", DateTime::toQDate(form.DCompra()->dateTime()).toString(Qt::ISODate));
    // The value is a whole number of ten-thousandths, not the text in the edit: 111.1111 gives
    // "1111111".
    shown.insert("ECompra", QString::number(form.ECompra()->value()));
    shown.insert("EMercado", QString::number(form.EMercado()->value()));
    shown.insert("MObs", form.MObs()->text());
    // Only the size is kept, which is enough to tell the two test photos apart. Without a picture
    // the entry is a null string, which Qt holds equal to the "" the photo cases expect.
    const QSize picture = form.Img1()->picture().size();
    shown.insert("Img1", form.Img1()->hasPicture() ? QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height())
                                                   : QString());
    return shown;
}

QString shortened(const QString& text)
{
    // Keeps a failure message readable when a notes text is at fault: 120000 characters become the
    // first 60 and "... (120000 characters)".
    return text.size() > 60 ? text.left(60) + QStringLiteral("... (%1 characters)").arg(text.size()) : text;
}

// What went wrong with a hostile row, in words, so that a row whose fault is
// still open can be marked as one expected failure.
struct Faults {
    QStringList found;
    // Notes the fault and goes on, where QVERIFY would leave the test function at once, so one run
    // lists all that a row broke. The message is built by the caller even when the check passes.
    void check(bool ok, const QString& what)
    {
        if (!ok)
            found << what;
    }
};

// Errors raised to the handler and boxes shown, as one list.
QStringList reported(const FormFixture& fixture, const ModalBoxes& boxes)
{
    return fixture.errors() + boxes.texts();
}

// The expected text has three meanings: "*" accepts whatever was reported, an empty text asks for
// silence, and any other text must be part of at least one report. In the last case further
// reports beside the matching one are accepted.
void checkReports(Faults& faults, const QString& step, const QStringList& reports, const QString& expected)
{
    if (expected == QLatin1String("*"))
        return;
    if (expected.isEmpty()) {
        faults.check(reports.isEmpty(), QStringLiteral("%1 reported: %2").arg(step, reports.join(" | ")));
        return;
    }
    // Matches a part of the text, so an expected message may stand inside a longer one.
    faults.check(std::any_of(reports.begin(), reports.end(), [&](const QString& r) { return r.contains(expected); }),
                 QStringLiteral("%1 did not report \"%2\" (reported: %3)").arg(step, expected, reports.join(" | ")));
}

} // namespace

// Qt Test calls each slot once for every row its "_data" partner adds, and each call builds a new
// database and window, so the rows do not depend on each other's order.
class HostileRowsTest : public QObject {
    Q_OBJECT

private slots:
    // Fixes the default locale before the first row runs, so texts formatted through it come out
    // the same whatever the machine's own settings are.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    // The pending photo is reached through a static call and belongs to no window, so it is
    // cleared here. Qt Test runs this slot after every data row, including one that failed.
    void cleanup() { PendingPhoto::clear(); }

    void loadedAndSavedFaithfully_data();
    void loadedAndSavedFaithfully();
    void firstVehicleCannotBeShown_data();
    void firstVehicleCannotBeShown();
};

void HostileRowsTest::loadedAndSavedFaithfully_data()
{
    // column, literal: the hostile value, written into the hostile row by SQL.
    // control, shown: what that control must show (null: only the checks of
    // every row). loadReport, saveReport: a text the step must report, empty
    // for none, "*" for either. afterSave: "kept" for the whole row as stored, or
    // an SQL condition on the row after the save.
    QTest::addColumn<QString>("column");
    // The values streamed into a row must follow the order and types of these columns, and QFETCH
    // finds them again by name.
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("loadReport");
    QTest::addColumn<QString>("saveReport");
    QTest::addColumn<QString>("afterSave");

    const QString kept = QStringLiteral("kept");
    // A null string, as QString() is where it stands for "shown". There it differs from "": null
    // leaves the control's exact text unchecked, while "" demands an empty control.
    const QString none;
    const QString either = QStringLiteral("*");
    // Must match part of the form's message for money that does not fit; checkReports looks for it
    // with contains.
    const QString outOfRange = QStringLiteral("Valor fora do intervalo");

    // Money: held as ten-thousandths in 64 bits, stored as a double.
    QTest::newRow("money 1e300") << "VALOR_COMPRA"
                                 << "1e300"
                                 << "ECompra" << QString() << outOfRange << none << kept;
    // The largest amount 64 bits can hold is 922337203685477.5807. At this size doubles lie 0.125
    // apart, so the literal is stored as 922337203685477.625, just above the limit, and has to be
    // reported.
    QTest::newRow("money 922337203685477.58")
        << "VALOR_COMPRA"
        << "922337203685477.58"
        << "ECompra" << QString() << outOfRange << none << kept;
    // The negative side: -1e15 is -10^19 ten-thousandths, below the least 64-bit integer of about
    // -9.22 x 10^18.
    QTest::newRow("money -1e15") << "VALOR_MERCADO"
                                 << "-1e15"
                                 << "EMercado" << QString() << outOfRange << none << kept;
    QTest::newRow("money -0.0") << "VALOR_COMPRA"
                                << "-0e0"
                                << "ECompra"
                                << "0" << none << none << kept;
    // Far less than one ten-thousandth, so the control shows 0, yet the row must still hold 1e-300
    // after the save. Writing back what the control shows would fail this case.
    QTest::newRow("money 1e-300") << "VALOR_COMPRA"
                                  << "1e-300"
                                  << "ECompra"
                                  << "0" << none << none << kept;
    QTest::newRow("money 1e14") << "VALOR_MERCADO"
                                << "1e14"
                                << "EMercado"
                                << "1000000000000000000" << none << none << kept;
    // 9e14 is 9 x 10^18 ten-thousandths, which still fits under the limit of about 9.22 x 10^18,
    // so it must load without a report.
    QTest::newRow("money 9e14") << "VALOR_MERCADO"
                                << "9e14"
                                << "EMercado"
                                << "9000000000000000000" << none << none << kept;
    // In ten-thousandths this is 9223372036854770000, only 5807 below the largest 64-bit integer.
    // The load must be silent; the exact number shown is not checked.
    QTest::newRow("money 922337203685477") << "VALOR_COMPRA"
                                           << "922337203685477"
                                           << "ECompra" << QString() << none
                                           << none << kept;
    // Shows the same 0 as a stored zero, but must come back as NULL, so the control's value alone
    // cannot decide what is saved.
    QTest::newRow("money NULL") << "VALOR_COMPRA"
                                << "NULL"
                                << "ECompra"
                                << "0" << none << none << kept;

    // Plates: the key of the save.
    QTest::newRow("plate ABC1234") << "PLACA"
                                   << "'ABC1234'"
                                   << "EPlaca" << QString() << either << either << kept;
    // For plates like this one the form may report or stay silent, at the load and at the save.
    // What is required is that the earlier plate no longer shows and that both rows stay as
    // stored.
    QTest::newRow("plate F50-0001") << "PLACA"
                                    << "'F50-0001'"
                                    << "EPlaca" << QString() << either << either << kept;
    QTest::newRow("plate M13-0001") << "PLACA"
                                    << "'M13-0001'"
                                    << "EPlaca" << QString() << either << either << kept;
    // In WIN1252 the bytes C3 81 count as two characters, so with "B-1234" the plate takes 8. The
    // C++ literal is split because B is a hex digit and would otherwise become part of the \x81
    // escape.
    QTest::newRow("plate of UTF-8 bytes") << "PLACA" << sqlBytes("\xc3\x81"
                                                                 "B-1234",
                                                                 8)
                                          << "EPlaca" << QString()
                                          << either << either << kept;
    QTest::newRow("plate of letters the mask lacks") << "PLACA"
                                                     << "'ÇÃO-1234'"
                                                     << "EPlaca" << QString() << either
                                                     << either << kept;
    // Found by fuzzing the plate edit: a digit place takes "½" when typed.
    QTest::newRow("plate with ½ in a digit place") << "PLACA"
                                                   << "'ABC-½234'"
                                                   << "EPlaca" << QString() << either
                                                   << either << kept;
    QTest::newRow("plate, empty text") << "PLACA"
                                       << "''"
                                       << "EPlaca" << QString() << either << either << kept;
    // Has a letter in the second place after the hyphen, where the older plates have a digit; it
    // must be shown whole and without a report.
    QTest::newRow("plate Mercosul BRA-2E19") << "PLACA"
                                             << "'BRA-2E19'"
                                             << "EPlaca"
                                             << "BRA-2E19" << none << none << kept;
    QTest::newRow("plate in lower case") << "PLACA"
                                         << "'abc-1234'"
                                         << "EPlaca"
                                         << "abc-1234" << none << none << kept;
    // The four blanks at the end are part of the expected text, so a control that trims them
    // fails.
    QTest::newRow("plate without digits") << "PLACA"
                                          << "'XYZ-    '"
                                          << "EPlaca"
                                          << "XYZ-    " << none << none << kept;
    // Three blanks, the hyphen and four blanks. Although it looks like a plate nobody filled in,
    // it is the key of a stored row, and the save must find that row again without a report.
    QTest::newRow("plate, the empty form") << "PLACA"
                                           << "'   -    '"
                                           << "EPlaca"
                                           << "   -    " << none << none << kept;

    // Texts as other character sets and other programs leave them.
    QTest::newRow("owner in UTF-8 bytes") << "PROPRIETARIO" << sqlBytes("JO\xc3\x83O", 50) << "EProprietario"
                                          << QString::fromUtf8("JOÃƒO") << none << none << kept;
    // 81 and 9D have no character in Windows-1252, so the shown text is left open and only the
    // stored bytes matter. The literal is split so that B and C are not read as further hex
    // digits.
    QTest::newRow("owner with bytes Windows-1252 leaves undefined")
        << "PROPRIETARIO" << sqlBytes("A\x81"
                                      "B\x9d"
                                      "C",
                                      50)
        << "EProprietario" << QString() << either << either << kept;
    QTest::newRow("owner, empty") << "PROPRIETARIO"
                                  << "''"
                                  << "EProprietario"
                                  << "" << none << none << kept;
    // Together with the empty and the NULL owner this checks that three values which look alike on
    // screen stay three different values in the table.
    QTest::newRow("owner, blanks only") << "PROPRIETARIO"
                                        << "'     '"
                                        << "EProprietario"
                                        << "     " << none << none << kept;
    QTest::newRow("owner NULL") << "PROPRIETARIO"
                                << "NULL"
                                << "EProprietario"
                                << "" << none << none << kept;
    // The length 5 is passed because QByteArray would otherwise stop at the NUL and keep only
    // "12". The literal is split so that \0 and the 3 after it are not read as one octal escape.
    QTest::newRow("renavam with a NUL byte") << "RENAVAM" << sqlBytes(QByteArray("12\0"
                                                                                 "34",
                                                                                 5),
                                                                      20)
                                             << "ERenavam"
                                             << QString() << none << none << kept;
    QTest::newRow("owner with a tab") << "PROPRIETARIO"
                                      << "'A' || ASCII_CHAR(9) || 'B'"
                                      << "EProprietario"
                                      << "A\tB" << none << none << kept;
    // A QLineEdit holds a single line, so the way the break is shown is left open, but CR and LF
    // must both still be in the row after the save.
    QTest::newRow("owner with a line break") << "PROPRIETARIO"
                                             << "'A' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'B'"
                                             << "EProprietario" << QString() << none << none << kept;
    // The full 50 characters are compared, so a control that cuts its text short fails here. The
    // cases that follow do the same for other columns.
    QTest::newRow("owner, 50 characters") << "PROPRIETARIO" << sqlText(QString(50, u'Ç')) << "EProprietario"
                                          << QString(50, u'Ç') << none << none << kept;
    QTest::newRow("chassis, 30 characters") << "CHASSI" << sqlText(QString(30, u'9')) << "EChassi" << QString(30, u'9')
                                            << none << none << kept;
    QTest::newRow("renavam, 20 characters") << "RENAVAM" << sqlText(QString(20, u'8')) << "ERenavam"
                                            << QString(20, u'8') << none << none << kept;
    QTest::newRow("make, 20 characters") << "MARCA_MODELO" << sqlText(QString(20, u'W')) << "EMarca"
                                         << QString(20, u'W') << none << none << kept;
    QTest::newRow("colour, 10 characters") << "COR" << sqlText(QStringLiteral("AZUL-ÁGUA!")) << "ECor"
                                           << QStringLiteral("AZUL-ÁGUA!") << none << none << kept;
    QTest::newRow("state, 2 characters") << "UF_PLACA"
                                         << "'ÇÇ'"
                                         << "EUF" << QStringLiteral("ÇÇ") << none << none << kept;

    // A list selects an item whatever its letter case, and saves the item's
    // text; a value no item matches shows greyed and is kept.
    QTest::newRow("fuel in lower case") << "COMBUSTIVEL"
                                        << "'diesel'"
                                        << "CCombustivel"
                                        << "DIESEL" << none << none
                                        << "COMBUSTIVEL = 'DIESEL'";
    // The list shows nothing, as it also would for an empty column, so the save must not take the
    // empty display for the value: 'HIDROGENIO' has to remain.
    QTest::newRow("fuel not in the list") << "COMBUSTIVEL"
                                          << "'HIDROGENIO'"
                                          << "CCombustivel"
                                          << "" << none << none << kept;
    QTest::newRow("month not in the list") << "MES_VENCIMENTO_DOCUMENTO"
                                           << "'MES 13'"
                                           << "CMesDoc"
                                           << "" << none << none << kept;
    // The match must also fold letters outside ASCII: ç has to equal Ç for "março" to select
    // "MARÇO".
    QTest::newRow("month in lower case") << "MES_VENCIMENTO_DOCUMENTO"
                                         << "'março'"
                                         << "CMesDoc" << QStringLiteral("MARÇO") << none << none
                                         << "MES_VENCIMENTO_DOCUMENTO = 'MARÇO'";
    // Neither of the two drivers that the test adds, JOAO and MARIA.
    QTest::newRow("driver not in the list") << "MOTORISTA_RESPONSAVEL"
                                            << "'NINGUEM'"
                                            << "CMotorista"
                                            << "" << none
                                            << none << kept;

    // Whole numbers: a NULL year or tank left alone stays NULL.
    QTest::newRow("year 2147483647") << "ANO_FABRICACAO"
                                     << "2147483647"
                                     << "EAnoFab"
                                     << "2147483647" << none << none
                                     << kept;
    // The least 32-bit integer; its minus sign and ten digits must all fit the edit and survive
    // the save.
    QTest::newRow("year -2147483648") << "ANO_MODELO"
                                      << "-2147483648"
                                      << "EAnoMod"
                                      << "-2147483648" << none << none
                                      << kept;
    // The edit is empty, and an empty edit must not be saved as 0.
    QTest::newRow("tank NULL") << "TANQUE"
                               << "NULL"
                               << "ETanque"
                               << "" << none << none << kept;

    // Dates.
    QTest::newRow("date 0001-01-01") << "DATA_COMPRA"
                                     << "DATE '0001-01-01'"
                                     << "DCompra" << QString() << none << none
                                     << kept;
    // A year below 100, which must not be taken for a two-digit year and moved to another century.
    // What the picker shows is left open; the stored date must stay.
    QTest::newRow("date 0099-12-31") << "DATA_COMPRA"
                                     << "DATE '0099-12-31'"
                                     << "DCompra" << QString() << none << none
                                     << kept;
    QTest::newRow("date 1752-09-13") << "DATA_COMPRA"
                                     << "DATE '1752-09-13'"
                                     << "DCompra"
                                     << "1752-09-13" << none
                                     << none << kept;
    QTest::newRow("date 9999-12-31") << "DATA_COMPRA"
                                     << "DATE '9999-12-31'"
                                     << "DCompra"
                                     << "9999-12-31" << none
                                     << none << kept;
    // The picker has to show some date, and for NULL that is day zero of the OLE date count. The
    // save must keep NULL and not write 1899-12-30.
    QTest::newRow("date NULL") << "DATA_COMPRA"
                               << "NULL"
                               << "DCompra"
                               << "1899-12-30" << none << none << kept;

    // Notes: the memo shows a bare break as a line; left alone, the notes
    // keep their line ends.
    QString longWord;
    // The call also fills longWord, so it has to come before the row that uses longWord as the
    // expected text.
    const QString longWordSql = sqlLongText(QStringLiteral("x"), 5, &longWord);
    QTest::newRow("notes, 120 kB without a blank") << "OBSERVACAO" << longWordSql << "MObs" << longWord << none << none
                                                   << kept;
    QString longText;
    // 17 pieces of 24000 characters make 408000; "palavra " has 8 characters, so each piece ends
    // with a whole repeat.
    const QString longTextSql = sqlLongText(QStringLiteral("palavra "), 17, &longText);
    QTest::newRow("notes, 408 kB of words") << "OBSERVACAO" << longTextSql << "MObs" << longText << none << none
                                            << kept;
    // Shown and stored text differ here on purpose: the memo has CR LF where the row has LF alone,
    // so saving the memo's text without a change by the user would alter the row.
    QTest::newRow("notes with bare line feeds") << "OBSERVACAO"
                                                << "'um' || ASCII_CHAR(10) || 'dois'"
                                                << "MObs"
                                                << "um\r\ndois" << none << none << kept;
    QTest::newRow("notes with a lone CR") << "OBSERVACAO"
                                          << "'um' || ASCII_CHAR(13) || 'dois'"
                                          << "MObs" << QString() << none << none << kept;
    QTest::newRow("notes in CR CR LF lines") << "OBSERVACAO"
                                             << "'um' || ASCII_CHAR(13) || ASCII_CHAR(13) || ASCII_CHAR(10) || 'dois'"
                                             << "MObs" << QString() << none << none << kept;
    // The six bytes 61 C3 A7 C3 A3 6F are six characters in WIN1252, and they are shown as such,
    // not read as UTF-8.
    QTest::newRow("notes in UTF-8 bytes") << "OBSERVACAO" << sqlBytes("a\xc3\xa7\xc3\xa3o", 50) << "MObs"
                                          << QString::fromUtf8("aÃ§Ã£o") << none << none << kept;
    QTest::newRow("notes, empty") << "OBSERVACAO"
                                  << "''"
                                  << "MObs"
                                  << "" << none << none << kept;

    // Photos: what cannot be shown shows nothing, silently, and stays stored.
    QTest::newRow("photo, one line") << "FOTO" << sqlText(hostilePhoto()) << "Img1"
                                     << "40x30" << none << none << kept;
    QTest::newRow("photo wrapped at 76, CR LF") << "FOTO" << sqlText(wrapped(hostilePhoto(), 76, "\r\n")) << "Img1"
                                                << "40x30" << none << none << kept;
    QTest::newRow("photo wrapped at 64, LF") << "FOTO" << sqlText(wrapped(hostilePhoto(), 64, "\n")) << "Img1"
                                             << "40x30" << none << none << kept;
    // None of these characters belongs to the Base64 alphabet. The control must end up empty, not
    // with the 24x16 photo of the vehicle before.
    QTest::newRow("photo, garbage") << "FOTO"
                                    << "'@@@@****'"
                                    << "Img1"
                                    << "" << none << none << kept;
    // Index 80 is inside the second line: the first takes 76 characters and its break 2, so the
    // line starts at 78. Line breaks are accepted in a photo, but this character must make it show
    // nothing.
    QTest::newRow("photo wrapped, with a stray character")
        << "FOTO" << sqlText(wrapped(hostilePhoto(), 76, "\r\n").insert(80, u'*')) << "Img1"
        << "" << none << none
        << kept;
    // Well-formed Base64 text, so here it is the reading of the picture that has to fail without a
    // report, not the decoding of the text.
    QTest::newRow("photo, not a picture") << "FOTO" << sqlText(QStringLiteral("bm90IGEgcGljdHVyZQ==")) << "Img1"
                                          << ""
                                          << none << none << kept;
    QTest::newRow("photo, empty") << "FOTO"
                                  << "''"
                                  << "Img1"
                                  << "" << none << none << kept;
}

void HostileRowsTest::loadedAndSavedFaithfully()
{
    QFETCH(QString, column);
    QFETCH(QString, literal);
    QFETCH(QString, control);
    QFETCH(QString, shown);
    QFETCH(QString, loadReport);
    QFETCH(QString, saveReport);
    QFETCH(QString, afterSave);

    FormFixture fixture;
    TempDatabase& db = fixture.database();
    // Added before the window opens, as these are the drivers named by the two base rows; without
    // them the driver list could not show either one.
    fixture.addDriver(QStringLiteral("JOAO"));
    fixture.addDriver(QStringLiteral("MARIA"));
    // Only the first vehicle gets a photo for every data row. The hostile one has none unless FOTO
    // is the column under test, so most rows also check that the old photo goes away.
    const Columns before = withOverride(vehicleBefore(), "FOTO", sqlText(photoBefore()));
    const Columns hostile = withOverride(hostileBase(), column, literal);
    // The order matters: the window must open on this row and reach the other with one step
    // forward. The check of the plate after the opening guards this, also for 'ABC1234', which
    // would come first if sorted by plate.
    insertRow(db, before);
    insertRow(db, hostile);
    const QString beforePlate = literalOf(before, "PLACA");
    const QString hostilePlate = literalOf(hostile, "PLACA");
    const QMap<QString, QString> beforeStored = storedRow(db, beforePlate);
    // The later comparison uses what the database gives back, not the literals, because the server
    // may already have rounded or converted a value when it stored it.
    const QMap<QString, QString> hostileStored = storedRow(db, hostilePlate);
    // An empty map here would leave the column comparison after the save with nothing to compare,
    // so the test stops if the row cannot be found by its own plate.
    QVERIFY(!hostileStored.isEmpty());

    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    ModalBoxes boxes;
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("ANT-0001"));
    const QMap<QString, QString> beforeShown = shownControls(form);

    Faults faults;
    form.BtProximo()->click();
    const QMap<QString, QString> hostileShown = shownControls(form);
    checkReports(faults, QStringLiteral("the load"), reported(fixture, boxes), loadReport);
    // Works because the two rows differ in each column that a control shows. A NULL owner passes
    // too, since "" is not "ANTERIOR LTDA"; a new case must not use a value that vehicleBefore
    // has.
    for (auto it = hostileShown.begin(); it != hostileShown.end(); ++it)
        faults.check(it.value() != beforeShown.value(it.key()),
                     QStringLiteral("%1 still shows the vehicle before: %2").arg(it.key(), shortened(it.value())));
    // Tests for null, not for empty, so that a case expecting "" is still compared.
    if (!shown.isNull())
        faults.check(hostileShown.value(control) == shown,
                     QStringLiteral("%1 shows \"%2\", not \"%3\"")
                         .arg(control, shortened(hostileShown.value(control)), shortened(shown)));

    const qsizetype reportsBeforeSave = reported(fixture, boxes).size();
    form.Button5()->click();
    checkReports(faults, QStringLiteral("the save"), reported(fixture, boxes).mid(reportsBeforeSave), saveReport);

    faults.check(vehicleCount(db) == 2, QStringLiteral("the save left %1 vehicles, not 2").arg(vehicleCount(db)));
    // The save finds its row by plate, so a plate taken from the wrong vehicle would overwrite
    // this one.
    faults.check(storedRow(db, beforePlate) == beforeStored, QStringLiteral("the vehicle before was changed"));
    // Looked up by the plate as first stored. If the save rewrote the plate, even only its form,
    // nothing is found and the next check reports it.
    const QMap<QString, QString> saved = storedRow(db, hostilePlate);
    faults.check(!saved.isEmpty(), QStringLiteral("no vehicle is left under the stored plate"));
    // Compares the columns of the table, including any without a control. A column that is NULL in
    // both rows would count as a fault, as "<NULL>" equals "<NULL>", which is why vehicleBefore
    // needs a value in each.
    for (auto it = saved.begin(); it != saved.end(); ++it)
        faults.check(it.value() != beforeStored.value(it.key()),
                     QStringLiteral("the save wrote the vehicle before's %1: %2").arg(it.key(), shortened(it.value())));
    // Saved without a change: every column as it was stored, NULLs included,
    // but the one a rule of the form changes.
    if (!saved.isEmpty() && afterSave != QLatin1String("*")) {
        // With an SQL condition the tested column is left out here and checked below. For 'diesel'
        // all columns but COMBUSTIVEL must be unchanged, and COMBUSTIVEL must have become
        // 'DIESEL'.
        for (auto it = hostileStored.begin(); it != hostileStored.end(); ++it)
            if (afterSave == QLatin1String("kept") || it.key() != column)
                faults.check(saved.value(it.key()) == it.value(),
                             QStringLiteral("%1 was stored as \"%2\", not kept as \"%3\"")
                                 .arg(it.key(), shortened(saved.value(it.key())), shortened(it.value())));
    }
    if (!saved.isEmpty() && afterSave != QLatin1String("kept") && afterSave != QLatin1String("*")) {
        // The condition is checked by the server on the one row with the hostile plate, so 1 means
        // it holds. The brackets keep a condition with OR from reaching other rows.
        const int matching = db.scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS WHERE PLACA = %1 AND (%2)")
                                           .arg(hostilePlate, afterSave))
                                 .toInt();
        faults.check(matching == 1, QStringLiteral("after the save %1 is \"%2\", not %3")
                                        .arg(column, shortened(saved.value(column)), afterSave));
    }

    QVERIFY2(faults.found.isEmpty(), qPrintable(faults.found.join(QStringLiteral("\n   "))));
}

// A first vehicle that cannot be shown must not take the window with it.
void HostileRowsTest::firstVehicleCannotBeShown_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("literal");

    QTest::newRow("money 1e300") << "VALOR_COMPRA"
                                 << "1e300";
    QTest::newRow("money 922337203685477.58") << "VALOR_MERCADO"
                                              << "922337203685477.58";
}

// Stores the rows in the opposite order, so the value that does not fit is met while the window
// opens. The window must report it, stay usable and move on to the ordinary vehicle.
void HostileRowsTest::firstVehicleCannotBeShown()
{
    QFETCH(QString, column);
    QFETCH(QString, literal);

    // Uses a bare database instead of FormFixture, because the whole opening through StartUp::open
    // is what is tested here.
    TempDatabase db;
    insertRow(db, withOverride(hostileBase(), column, literal));
    insertRow(db, vehicleBefore());

    // Made before the opening, since the report is expected during it.
    ModalBoxes boxes;
    auto parent = std::make_unique<QWidget>();
    parent->resize(1024, 768);
    parent->show();
    OpeningArguments args;
    args.caption = QStringLiteral("Veículos");
    // The module is given the native handle of a host window, so the parent must exist before the
    // opening and outlive the form.
    args.parentWindow = parent->winId();
    args.moduleId = 3;
    args.databasePath = db.path();
    args.userName = db.user();
    StartUp::open(args);
    TFormPrincipal* form = ModuleState::window().data();
    // The pointer is null if no window is left after the opening, and what follows needs one.
    QVERIFY(form);

    Faults faults;
    // The opening may report the value, but must not end with the general message in place of the
    // vehicle's own error.
    faults.check(!boxes.texts().contains(QString::fromUtf8(StartUp::limitedResourcesMessage)),
                 QStringLiteral("the opening ended with limited resources"));
    checkReports(faults, QStringLiteral("the opening"), boxes.texts(), QStringLiteral("Valor fora do intervalo"));
    form->BtProximo()->click();
    const QMap<QString, QString> shown = shownControls(*form);
    faults.check(shown.value("EPlaca") == QLatin1String("ANT-0001"), "\">\" shows " + shown.value("EPlaca"));
    faults.check(shown.value("EProprietario") == QLatin1String("ANTERIOR LTDA"), "the owner is " + shown.value("EProprietario"));
    // 111.1111 as ten-thousandths. Seeing it proves that the money that failed to load did not
    // block the next vehicle's value.
    faults.check(shown.value("ECompra") == QLatin1String("1111111"), "the purchase value is " + shown.value("ECompra"));
    faults.check(shown.value("MObs") == QLatin1String("NOTAS DO ANTERIOR"), "the notes are " + shown.value("MObs"));
    // Closed before the final check, which may leave the function, so the window and the events it
    // posted are dealt with while the parent and the database still exist.
    form->close();
    QCoreApplication::processEvents();

    QVERIFY2(faults.found.isEmpty(), qPrintable(faults.found.join(QStringLiteral("\n   "))));
}

// Runs the slots with an application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(HostileRowsTest)
#include "test_hostile_rows.moc"
