// The vehicle form and the current vehicle: load, clear, navigation, the
// grid's shared cursor and its double click, and the photo step.
#include "registry/controls/date_picker.h"
#include "registry/db/date_time.h"
#include "registry/db/grid_model.h"
#include "registry/db/query.h"
#include "registry/controls/drop_down_list.h"
#include "registry/window/form_principal.h"
#include "registry/fleet/vehicle_statements.h"
#include "registry/controls/notes_memo.h"
#include "registry/photo/pending_photo.h"
#include "registry/photo/photo_image.h"
#include "registry/controls/plate_edit.h"
#include "shell/currency/edit_currency_xp.h"
#include "support/form_fixture.h"
#include "support/modal_boxes.h"

#include <QBuffer>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using Row = QMap<QString, QVariant>;

namespace {

// Every edit empty, no list item, the NULL date, both amounts 0.
void verifyEmptyVehicle(TFormPrincipal& form, const QString& plate)
{
    // The expected plate is a parameter because the two callers differ: a vehicle of NULLs still
    // has its own plate, while an empty table leaves the bare mask. A failing check returns from
    // this helper alone, so a caller's later lines still run.
    QCOMPARE(form.EPlaca()->plate(), plate);
    for (QLineEdit* edit : {form.EUF(), form.ERenavam(), form.EProprietario(), form.EChassi(), form.EMarca(),
                            form.EAnoFab(), form.EAnoMod(), form.ETanque(), form.ECor()})
        QVERIFY2(edit->text().isEmpty(), qPrintable(edit->objectName()));
    // These two lists have no empty item to fall back on, so a NULL leaves them with nothing
    // selected, index -1. The month list below behaves differently.
    for (DropDownList* list : {form.CMotorista(), form.CCombustivel()})
        QVERIFY2(list->currentIndex() == -1, qPrintable(list->objectName()));
    // A NULL month reads as empty text, which is the list's empty item.
    QCOMPARE(form.CMesDoc()->currentIndex(), 12);
    QCOMPARE(form.CMesDoc()->text(), QString());
    // A NULL date is not shown as today: the picker stands on this fixed day. Clearing the form is
    // the case that gives today's date.
    QCOMPARE(form.DCompra()->date(), QDate(1899, 12, 30));
    QCOMPARE(form.ECompra()->value(), 0);
    QCOMPARE(form.EMercado()->value(), 0);
    QCOMPARE(form.MObs()->text(), QString());
    QVERIFY(!form.Img1()->hasPicture());
}

// Builds the text form in which FOTO holds a photo: JPEG bytes in Base64 without line breaks, so
// its length is a multiple of 4. The photo rows depend on that when they cut off one character or
// insert a break. Different colours give pictures that can be told apart.
QString jpegText(Qt::GlobalColor colour = Qt::darkGreen)
{
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(colour);
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    picture.save(&bytes, "JPG");
    return QString::fromLatin1(bytes.data().toBase64());
}

} // namespace

// Each test opens its own FormFixture and fills the tables before open(), so the form finds the
// rows at its first load. A slot ending in _data supplies the rows for the slot of the same name,
// which Qt Test runs once per row; the two must keep matching names and column types.
class FormBindingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void loadsEveryColumn();
    void nullsLoadAsEmpty();
    void emptyTableLoadsAsEmpty();
    void moneyRoundsHalvesToEven_data();
    void moneyRoundsHalvesToEven();
    void notesLineEnds_data();
    void notesLineEnds();
    void listsSelectByStoredText_data();
    void listsSelectByStoredText();
    void clearEmptiesControlsOnly();
    void escapeAfterABadPlate_data();
    void escapeAfterABadPlate();

    void navigationAtBothEnds();
    void gridAndQueryShareCursor();
    void doubleClickLoadsAndShowsCadastro_data();
    void doubleClickLoadsAndShowsCadastro();
    void largeTableFetchesAsNeeded();
    void f5ReadsTheListAgain_data();
    void f5ReadsTheListAgain();

    void photoStep_data();
    void photoStep();
    void photoShownAgainIsTheSamePicture();
};

void FormBindingTest::initTestCase()
{
    // Fixes the locale before a form exists, so number and date texts do not depend on the
    // machine. Only QLocale objects made by default after this call pick it up.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

// Gives each column a distinct value, so a control wired to the wrong column shows up. Some values
// also test the conversion: RENAVAM has leading zeros that a number would lose, ANO_MODELO is
// negative and must keep its sign, and several texts carry accents.
void FormBindingTest::loadsEveryColumn()
{
    FormFixture fixture;
    fixture.addDriver(QStringLiteral("JOÃO DA SILVA"));
    fixture.addDriver(QStringLiteral("ANA"));
    fixture.database().insertVehicle({{"PLACA", "ABC-1234"},
                                      {"UF_PLACA", "SP"},
                                      {"RENAVAM", "00123456789"},
                                      {"PROPRIETARIO", "Transportes Ção"},
                                      {"CHASSI", "9BWZZZ377VT004251"},
                                      {"MARCA_MODELO", "VW/GOL"},
                                      {"ANO_FABRICACAO", 2009},
                                      {"ANO_MODELO", -2010},
                                      {"COMBUSTIVEL", "DIESEL"},
                                      {"TANQUE", 55},
                                      {"COR", "PRATA"},
                                      {"MES_VENCIMENTO_DOCUMENTO", "MARÇO"},
                                      {"DATA_COMPRA", QDate(2011, 7, 19)},
                                      {"VALOR_COMPRA", 25999.9},
                                      {"VALOR_MERCADO", 18000.0},
                                      {"MOTORISTA_RESPONSAVEL", "JOÃO DA SILVA"},
                                      {"OBSERVACAO", "revisado"}});
    TFormPrincipal& form = fixture.open();

    // Two drivers plus the separator of 24 hyphens, which takes index 0. Real drivers therefore
    // start at index 1.
    QCOMPARE(form.CMotorista()->count(), 3);
    QCOMPARE(form.CMotorista()->itemText(0), QString(24, u'-'));
    QCOMPARE(form.CMotorista()->text(), QStringLiteral("JOÃO DA SILVA"));
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("ABC-1234"));
    QCOMPARE(form.EUF()->text(), QStringLiteral("SP"));
    QCOMPARE(form.ERenavam()->text(), QStringLiteral("00123456789"));
    QCOMPARE(form.EProprietario()->text(), QStringLiteral("Transportes Ção"));
    QCOMPARE(form.EChassi()->text(), QStringLiteral("9BWZZZ377VT004251"));
    QCOMPARE(form.EMarca()->text(), QStringLiteral("VW/GOL"));
    QCOMPARE(form.EAnoFab()->text(), QStringLiteral("2009"));
    QCOMPARE(form.EAnoMod()->text(), QStringLiteral("-2010"));
    QCOMPARE(form.CCombustivel()->text(), QStringLiteral("DIESEL"));
    QCOMPARE(form.ETanque()->text(), QStringLiteral("55"));
    QCOMPARE(form.ECor()->text(), QStringLiteral("PRATA"));
    QCOMPARE(form.CMesDoc()->text(), QStringLiteral("MARÇO"));
    QCOMPARE(form.DCompra()->date(), QDate(2011, 7, 19));
    // Amounts are whole numbers of ten-thousandths: 25999.9 * 10000 = 259999000. Comparing
    // integers leaves no floating-point tolerance to choose.
    QCOMPARE(form.ECompra()->value(), 259999000);
    QCOMPARE(form.EMercado()->value(), 180000000);
    QCOMPARE(form.MObs()->text(), QStringLiteral("revisado"));
}

// The insert names the plate alone; the other controls must come up empty without an error.
void FormBindingTest::nullsLoadAsEmpty()
{
    FormFixture fixture;
    fixture.database().insertVehicle({{"PLACA", "NUL-0000"}});
    TFormPrincipal& form = fixture.open();
    verifyEmptyVehicle(form, QStringLiteral("NUL-0000"));
}

void FormBindingTest::emptyTableLoadsAsEmpty()
{
    FormFixture fixture;
    TFormPrincipal& form = fixture.open();
    // Puts something in the controls first. Without this they would be empty anyway, and the load
    // would pass even if it did nothing when there is no row.
    form.EUF()->setText(QStringLiteral("RJ"));
    form.CMesDoc()->setCurrentIndex(3);
    // Called directly rather than through a navigation button, which would first ask about the two
    // changes just made.
    form.LoadVehicleControls();
    // With no row the plate edit shows its mask with blanks: three, the hyphen, then four.
    verifyEmptyVehicle(form, QStringLiteral("   -    "));
    QCOMPARE(form.DS_Veiculos()->rowCount(), 0);
}

// The expected value is the stored number times 10000, rounded to a whole number; an exact half
// goes to the even neighbour.
void FormBindingTest::moneyRoundsHalvesToEven_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<qint64>("value");

    // NULL must give the same 0 as a stored zero, not an error or a left-over amount.
    QTest::newRow("NULL") << QVariant() << qint64(0);
    QTest::newRow("four decimals") << QVariant(1234.5678) << qint64(12345678);
    // 1.234567 * 10000 = 12345.67, which is nearer to 12346. The next row gives 12345.49 and goes
    // down to 12345, so neither plain truncation nor rounding up passes both.
    QTest::newRow("more decimals up") << QVariant(1.234567) << qint64(12346);
    QTest::newRow("more decimals down") << QVariant(1.234549) << qint64(12345);
    // Products that are exact halves.
    QTest::newRow("half to even, down") << QVariant(0.12345) << qint64(1234);
    // 12345.5 lies between 12345 and 12346, and the even one is above. The row before has 1234.5
    // with the even one below, so a rule that sends halves in one fixed direction fails one of the
    // two.
    QTest::newRow("half to even, up") << QVariant(1.23455) << qint64(12346);
    QTest::newRow("half of the smallest") << QVariant(0.00005) << qint64(0);
    // -2.5 goes to -2. Rounding halves away from zero would give -3.
    QTest::newRow("negative half") << QVariant(-0.00025) << qint64(-2);
}

void FormBindingTest::moneyRoundsHalvesToEven()
{
    QFETCH(QVariant, stored);
    QFETCH(qint64, value);

    FormFixture fixture;
    // The same number goes into both columns, so the two amount edits are held to one rounding
    // rule.
    fixture.database().insertVehicle({{"PLACA", "VAL-0001"}, {"VALOR_COMPRA", stored}, {"VALOR_MERCADO", stored}});
    TFormPrincipal& form = fixture.open();
    QCOMPARE(form.ECompra()->value(), value);
    QCOMPARE(form.EMercado()->value(), value);
}

// The memo shows each line break as CR LF, whatever the stored form. Text that already has CR LF
// must not have its breaks doubled.
void FormBindingTest::notesLineEnds_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");

    QTest::newRow("CR LF") << "um\r\ndois"
                           << "um\r\ndois";
    // The break at the very end is converted and kept too, not trimmed.
    QTest::newRow("bare LF") << "um\ndois\n"
                             << "um\r\ndois\r\n";
    QTest::newRow("bare CR") << "um\rdois"
                             << "um\r\ndois";
    // Only CR followed by LF counts as a pair. Here the LF is a break by itself, and the CR,
    // followed by a letter, is another, so an empty line appears between the words.
    QTest::newRow("LF CR is two breaks") << "um\n\rdois"
                                         << "um\r\n\r\ndois";
}

void FormBindingTest::notesLineEnds()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);

    FormFixture fixture;
    fixture.database().insertVehicle({{"PLACA", "OBS-0001"}, {"OBSERVACAO", stored}});
    TFormPrincipal& form = fixture.open();
    QCOMPARE(form.MObs()->text(), shown);
}

// Both result columns are in the order driver, fuel, month. The driver indexes rest on the two
// names the test adds: separator 0, Carlos 1, Maria 2.
void FormBindingTest::listsSelectByStoredText_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("fuel");
    QTest::addColumn<QString>("month");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("indexes");

    QTest::newRow("exact") << "Maria"
                           << "GNV"
                           << "MAIO" << QStringList{"Maria", "GNV", "MAIO"}
                           << QList<int>{2, 3, 4};
    // Matching ignores letter case, and the list then shows its own spelling: a stored "MARIA"
    // selects the item "Maria".
    QTest::newRow("letter case") << "MARIA"
                                 << "gasolina/gas"
                                 << "dezembro"
                                 << QStringList{"Maria", "GASOLINA/GAS", "DEZEMBRO"} << QList<int>{2, 5, 11};
    // A text that is not in the list selects nothing and is not added. "MARCO" without the cedilla
    // does not find "MARÇO", so ignoring case does not extend to accents.
    QTest::newRow("unknown") << "Pedro"
                             << "QUEROSENE"
                             << "MARCO" << QStringList{"", "", ""}
                             << QList<int>{-1, -1, -1};
    // An empty text is looked up like any other. The fuel list has no such item and gives -1; the
    // month list has one after the twelve months and gives 12. A stored separator is found at 0.
    QTest::newRow("separator and empty month") << QString(24, u'-') << ""
                                               << ""
                                               << QStringList{QString(24, u'-'), "", ""} << QList<int>{0, -1, 12};
}

void FormBindingTest::listsSelectByStoredText()
{
    QFETCH(QString, driver);
    QFETCH(QString, fuel);
    QFETCH(QString, month);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, indexes);

    FormFixture fixture;
    // Added against the alphabet on purpose for the check below: in insertion order Maria would be
    // at 1, by name she is at 2.
    fixture.addDriver(QStringLiteral("Maria"));
    fixture.addDriver(QStringLiteral("Carlos"));
    fixture.database().insertVehicle({{"PLACA", "LST-0001"},
                                      {"MOTORISTA_RESPONSAVEL", driver},
                                      {"COMBUSTIVEL", fuel},
                                      {"MES_VENCIMENTO_DOCUMENTO", month}});
    TFormPrincipal& form = fixture.open();
    // Ordered by name, after the separator.
    QCOMPARE(form.CMotorista()->itemText(1), QStringLiteral("Carlos"));

    // Must stay in the same order as the "indexes" and "texts" columns, since the loop pairs them
    // by position.
    const QList<DropDownList*> lists{form.CMotorista(), form.CCombustivel(), form.CMesDoc()};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(lists[i]->currentIndex(), indexes[i]);
        QCOMPARE(lists[i]->text(), texts[i]);
    }
}

// Novo empties the form but must not move the browse query. The test works on the second vehicle
// because a cursor wrongly reset to the first row would go unnoticed if it had started there.
void FormBindingTest::clearEmptiesControlsOnly()
{
    FormFixture fixture;
    fixture.addDriver(QStringLiteral("Maria"));
    fixture.database().insertVehicle({{"PLACA", "AAA-0001"}});
    fixture.database().insertVehicle({{"PLACA", "BBB-0002"},
                                      {"UF_PLACA", "PR"},
                                      {"MOTORISTA_RESPONSAVEL", "Maria"},
                                      {"COMBUSTIVEL", "GNV"},
                                      {"MES_VENCIMENTO_DOCUMENTO", "MAIO"},
                                      {"DATA_COMPRA", QDate(2001, 1, 2)},
                                      {"VALOR_COMPRA", 10.0},
                                      {"OBSERVACAO", "x"},
                                      {"FOTO", jpegText()}});
    TFormPrincipal& form = fixture.open();
    form.BtProximo()->click();
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("BBB-0002"));
    QVERIFY(form.Img1()->hasPicture());
    // dateTime() counts days, with the time of day as the fraction. Subtracting the whole day
    // leaves that fraction, which is compared again after the clear.
    const double timeOfDay = form.DCompra()->dateTime() - DateTime::fromQDate(form.DCompra()->date());
    // Set after the move to BBB-0002, because a move to another vehicle drops the pending photo.
    PendingPhoto::set(QStringLiteral("/tmp/escolhida.jpg"));

    // The photo chosen is an edit: "Não" drops it.
    ModalBoxes boxes(QStringLiteral("ButtonNo"));
    // The ModalBoxes object has to exist before this click: the question is modal, so its answer
    // must be ready when it opens.
    form.Button3()->click();
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Deseja gravar as alterações do veículo BBB-0002?")});

    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("   -    "));
    QVERIFY(form.EUF()->text().isEmpty());
    QCOMPARE(form.CMotorista()->currentIndex(), -1);
    QCOMPARE(form.CCombustivel()->currentIndex(), -1);
    // Here the month has no selection at all, unlike a loaded NULL month, which selects the empty
    // item at 12.
    QCOMPARE(form.CMesDoc()->currentIndex(), -1);
    QCOMPARE(form.DCompra()->date(), QDate::currentDate());
    // Clearing changes the day to today but keeps the old time of day. The tolerance of 1e-9 day
    // is about 0.09 milliseconds, enough for the error of the subtractions.
    QVERIFY(qAbs(form.DCompra()->dateTime() - DateTime::fromQDate(QDate::currentDate()) - timeOfDay) < 1e-9);
    QCOMPARE(form.ECompra()->value(), 0);
    QVERIFY(form.MObs()->text().isEmpty());
    QVERIFY(!form.Img1()->hasPicture());
    QVERIFY(PendingPhoto::isBlank());
    // The browse query and the grid stay where they were.
    QCOMPARE(form.Qry_Veiculos()->recNo(), 1);
    QCOMPARE(form.DBGrid1()->currentIndex().row(), 1);
}

void FormBindingTest::escapeAfterABadPlate_data()
{
    QTest::addColumn<bool>("novo");
    QTest::addColumn<QString>("givenBack");
    QTest::addColumn<int>("rows"); // after Salvar
    // The plate given back is the vehicle's own, so Salvar updates that row and the count stays 1.
    // In the row below the form stands for a new vehicle, and Salvar adds a second one with the
    // empty plate.
    QTest::newRow("the vehicle shown: its plate") << false << "BRA-2519" << 1;
    // Used to give back BRA-2519, and Salvar then offered to wipe it.
    QTest::newRow("after Novo: the empty plate") << true << "   -    " << 2;
}

// Types an incomplete plate, has it refused, leaves with Esc and saves. What Esc gives back
// decides which vehicle Salvar writes, so the database is checked as well as the edit.
void FormBindingTest::escapeAfterABadPlate()
{
    QFETCH(bool, novo);
    QFETCH(QString, givenBack);
    QFETCH(int, rows);
    FormFixture fixture;
    fixture.database().insertVehicle(
        {{"PLACA", "BRA-2519"}, {"MARCA_MODELO", "GOL"}, {"ANO_FABRICACAO", 2019}, {"ANO_MODELO", 2019}, {"TANQUE", 50}});
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    // Nothing has been edited yet, so Novo asks no question here and needs no prepared answer.
    if (novo)
        form.Button3()->click();

    form.EPlaca()->setFocus();
    // Selecting everything makes the typed letters replace the old plate. "AB" leaves most of the
    // mask blank, so Return cannot accept it.
    form.EPlaca()->selectAll();
    QTest::keyClicks(form.EPlaca(), QStringLiteral("AB"));
    QTest::keyClick(form.EPlaca(), Qt::Key_Return);
    QCOMPARE(fixture.errors(), QStringList{QStringLiteral(
                                   "Valor de entrada inválido. Use a tecla Esc para abandonar as alterações")});
    QTest::keyClick(form.EPlaca(), Qt::Key_Escape);
    QCOMPARE(form.EPlaca()->plate(), givenBack);

    ModalBoxes boxes(QStringLiteral("ButtonYes"));
    form.Button5()->click();
    // No question may appear. The prepared answer is yes, so an unwanted offer to overwrite would
    // be carried out and also show in the row checks below.
    QCOMPARE(boxes.texts(), QStringList());
    // Still the one error from Return: neither Esc nor Salvar added another.
    QCOMPARE(fixture.errors().size(), 1);
    TempDatabase& db = fixture.database();
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS")).toInt(), rows);
    // Read from the table itself: the existing vehicle keeps its model, even when an emptied form
    // was saved.
    QCOMPARE(db.scalar(QStringLiteral("SELECT MARCA_MODELO FROM VEICULOS WHERE PLACA = 'BRA-2519'")).toString(),
             QStringLiteral("GOL"));
}

void FormBindingTest::navigationAtBothEnds()
{
    FormFixture fixture;
    for (const char* plate : {"AAA-0001", "BBB-0002", "CCC-0003"})
        fixture.database().insertVehicle({{"PLACA", plate}, {"UF_PLACA", "MG"}});
    TFormPrincipal& form = fixture.open();
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("AAA-0001"));

    // One click and the plate expected after it. The steps share one form, so each starts where
    // the one before ended and their order matters.
    struct Step {
        QPushButton* button;
        const char* plate;
    };
    const QList<Step> steps{
        {form.BtAnterior(), "AAA-0001"}, // already first: the same vehicle again
        {form.BtPrimeiro(), "AAA-0001"},
        {form.BtProximo(), "BBB-0002"},
        {form.BtUltimo(), "CCC-0003"},
        {form.BtProximo(), "CCC-0003"},
        {form.BtUltimo(), "CCC-0003"},
        {form.BtAnterior(), "BBB-0002"},
        {form.BtPrimeiro(), "AAA-0001"},
    };
    // Every move asks about an unsaved change, also one that stays put, and
    // "Não" drops it.
    ModalBoxes boxes(QStringLiteral("ButtonNo"));
    for (const Step& step : steps) {
        // Forgets the previous step's question, so the comparison below sees just the one raised
        // by this click.
        boxes.clear();
        form.EUF()->setText(QStringLiteral("XX"));
        // The question names the plate in the edit, not the one of the current row, so a plate
        // that is in no row shows which is used.
        form.EPlaca()->setPlate(QStringLiteral("ZZZ-9999"));
        step.button->click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Deseja gravar as alterações do veículo ZZZ-9999?")});
        QCOMPARE(form.EPlaca()->plate(), QString::fromLatin1(step.plate));
        // "XX" must be gone even when the cursor could not move: a click at either end still loads
        // the vehicle again.
        QCOMPARE(form.EUF()->text(), QStringLiteral("MG"));
    }
}

// Grid and query have one current row. Moving in the grid moves the query but leaves the controls
// alone; the navigation buttons move both and load the controls.
void FormBindingTest::gridAndQueryShareCursor()
{
    FormFixture fixture;
    for (const char* plate : {"AAA-0001", "BBB-0002", "CCC-0003", "DDD-0004"})
        fixture.database().insertVehicle({{"PLACA", plate}});
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    QTableView& grid = *form.DBGrid1();
    form.PageControl2()->setCurrentWidget(form.TabConsulta());
    // Shown, the grid fetches what it shows.
    QTRY_COMPARE(grid.model()->rowCount(), 4);
    QCOMPARE(grid.currentIndex().row(), 0);

    // Grid to query: the controls do not follow until asked to.
    grid.setCurrentIndex(grid.model()->index(2, 3));
    QCOMPARE(form.Qry_Veiculos()->recNo(), 2);
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("AAA-0001"));
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(form.Qry_Veiculos()->recNo(), 3);

    // Query to grid, in the column the user was in.
    form.BtPrimeiro()->click();
    QCOMPARE(grid.currentIndex().row(), 0);
    QCOMPARE(grid.currentIndex().column(), 3);
    form.BtUltimo()->click();
    QCOMPARE(grid.currentIndex().row(), 3);
    form.BtAnterior()->click();
    QCOMPARE(grid.currentIndex().row(), 2);
    // From the last row, 3, one step back is row 2, the third vehicle; the button has loaded it
    // into the controls.
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("CCC-0003"));

    // A reopened query stands on its first row, and so does the grid.
    form.Qry_Veiculos()->close();
    form.Qry_Veiculos()->open();
    QCOMPARE(grid.currentIndex().row(), 0);
}

// The text picks the branch of the test that places the mouse; "blank" is the one left to the
// final else.
void FormBindingTest::doubleClickLoadsAndShowsCadastro_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("cell") << "cell";
    QTest::newRow("title row") << "title";
    QTest::newRow("blank below the rows") << "blank";
    QTest::newRow("title row right of the last title") << "title blank";
}

void FormBindingTest::doubleClickLoadsAndShowsCadastro()
{
    QFETCH(QString, where);

    FormFixture fixture;
    for (const char* plate : {"AAA-0001", "BBB-0002", "CCC-0003"})
        fixture.database().insertVehicle({{"PLACA", plate}});
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    QTableView& grid = *form.DBGrid1();
    form.PageControl2()->setCurrentWidget(form.TabConsulta());
    QTRY_COMPARE(grid.model()->rowCount(), 3);

    // Taken after the Consulta page is shown and its rows are in, since an item has no usable
    // rectangle before that.
    const QRect cell = grid.visualRect(grid.model()->index(1, 0));
    if (where == "cell") {
        // The click makes row 1 current, as a user's would. The other cases do not point at a row,
        // so they set it in code and the double click must load whatever row is current.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    } else {
        grid.setCurrentIndex(grid.model()->index(1, 0));
        QHeaderView* titles = grid.horizontalHeader();
        if (where == "title") {
            const QPoint middle(titles->sectionViewportPosition(2) + titles->sectionSize(2) / 2,
                                titles->height() / 2);
            QTest::mouseDClick(titles->viewport(), Qt::LeftButton, {}, middle);
        } else if (where == "title blank") {
            const int last = titles->count() - 1;
            const int end = titles->sectionViewportPosition(last) + titles->sectionSize(last);
            // Makes sure there is header to the right of the last title. Otherwise the point 5
            // pixels past it would lie outside the viewport and the case would test nothing.
            QVERIFY(end + 5 < titles->viewport()->width());
            QTest::mouseDClick(titles->viewport(), Qt::LeftButton, {}, QPoint(end + 5, titles->height() / 2));
        } else {
            // Five pixels above the bottom edge, which is blank as long as three rows do not fill
            // the grid.
            QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, QPoint(5, grid.viewport()->height() - 5));
        }
    }

    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("BBB-0002"));
    QCOMPARE(form.PageControl2()->currentWidget(), form.TabCadastro());
    QVERIFY(fixture.errors().isEmpty());
}

// Rows are read as they are needed: showing the grid takes some of the 3000, going to the last one
// takes them all.
void FormBindingTest::largeTableFetchesAsNeeded()
{
    FormFixture fixture;
    fixture.database().insertNumberedVehicles(3000);
    TFormPrincipal& form = fixture.open();
    form.PageControl2()->setCurrentWidget(form.TabConsulta());
    // The grid fetches for what it displays, so the count below means something only once the
    // window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(form.DBGrid1()));

    // Showing the grid reads no more than it shows.
    QVERIFY(form.DS_Veiculos()->rowCount() < 3000);
    form.BtUltimo()->click();
    QCOMPARE(form.DS_Veiculos()->rowCount(), 3000);
    // Row 2999 is the last of 3000 counted from 0, and its plate carries the same number.
    QCOMPARE(form.DBGrid1()->currentIndex().row(), 2999);
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("ZZZ-2999"));
}

// A stored photo that cannot be shown leaves the picture empty and raises no error. "shown" tells
// which of the texts yield a picture.
void FormBindingTest::photoStep_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("shown");

    QTest::newRow("JPEG") << QVariant(jpegText()) << true;
    QTest::newRow("NULL") << QVariant() << false;
    QTest::newRow("empty") << QVariant(QString("")) << false;
    // One character short, the length is no longer a multiple of 4, and the text is refused as a
    // whole instead of being shown in part.
    QTest::newRow("uneven length") << QVariant(jpegText().chopped(1)) << false;
    // The break adds two characters, so the raw length is not a multiple of 4, yet the picture
    // shows: breaks do not count towards the length. The next row is short by one real character
    // and is refused despite its break.
    QTest::newRow("76-character lines") << QVariant(jpegText().insert(76, "\r\n")) << true;
    QTest::newRow("76-character lines, one character short") << QVariant(jpegText().insert(76, "\r\n").chopped(1)) << false;
    // Twenty characters, a whole number of fours, so the length alone does not rule this text out.
    QTest::newRow("not a picture") << QVariant(QString("bm90IGEgcGljdHVyZQ==")) << false;
}

void FormBindingTest::photoStep()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, shown);

    FormFixture fixture;
    fixture.database().insertVehicle({{"PLACA", "FOT-0001"}, {"FOTO", stored}});
    fixture.database().insertVehicle({{"PLACA", "FOT-0002"}, {"FOTO", jpegText()}});
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    // Starts from the vehicle with a good photo. If the first vehicle's photo is unusable, the
    // picture on screen must then be removed, not left showing another vehicle's.
    form.BtProximo()->click();
    QVERIFY(form.Img1()->hasPicture());
    PendingPhoto::set(QStringLiteral("/tmp/escolhida.jpg"));

    ModalBoxes boxes(QStringLiteral("ButtonNo"));
    form.BtPrimeiro()->click();
    // The pending photo is the only change, and it is enough to bring up the question.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(form.Img1()->hasPicture(), shown);
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("FOT-0001"));
    QVERIFY(fixture.errors().isEmpty());
    // The chosen file belonged to the vehicle shown before.
    QVERIFY(PendingPhoto::isBlank());
}

// Going back to a vehicle must bring back its own picture, unless the stored photo has changed
// meanwhile.
void FormBindingTest::photoShownAgainIsTheSamePicture()
{
    FormFixture fixture;
    fixture.database().insertVehicle({{"PLACA", "AAA-0001"}, {"FOTO", jpegText(Qt::darkGreen)}});
    fixture.database().insertVehicle({{"PLACA", "BBB-0002"}, {"FOTO", jpegText(Qt::blue)}});
    TFormPrincipal& form = fixture.open();
    const QImage green = form.Img1()->picture();
    form.BtProximo()->click();
    const QImage blue = form.Img1()->picture();
    QVERIFY(!blue.isNull());
    // The comparisons after this prove something only if the two pictures really differ.
    QVERIFY(blue != green);

    form.BtAnterior()->click();
    QCOMPARE(form.Img1()->picture(), green);
    form.BtProximo()->click();
    QCOMPARE(form.Img1()->picture(), blue);

    // A photo changed since it was shown is a new picture, not the one kept.
    fixture.database().execute(QStringLiteral("UPDATE VEICULOS SET FOTO = '%1' WHERE PLACA = 'BBB-0002'")
                                   .arg(jpegText(Qt::red)));
    // The query still holds the old FOTO until it is read again. After that BtProximo lands on
    // BBB-0002 from either row: from the first it moves there, on the last it stays and loads
    // again.
    VehicleStatements::refreshBrowse(*form.Tr_Veiculos(), *form.Qry_Veiculos());
    form.BtProximo()->click();
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("BBB-0002"));
    QVERIFY(form.Img1()->picture() != blue);
    // JPEG is lossy, so red need not come back as exactly 255; a limit of 200 still rules out the
    // blue picture.
    QVERIFY(qRed(form.Img1()->picture().pixel(2, 2)) > 200);
}

void FormBindingTest::f5ReadsTheListAgain_data()
{
    QTest::addColumn<QString>("otherDeletes"); // a plate another user deletes, or ""
    QTest::addColumn<QString>("currentAfter");
    QTest::newRow("the current vehicle stays current") << ""
                                                       << "BBB-0002";
    // With AAA-0001 gone, BBB-0002 moves from row 1 to row 0. Keeping the row number would land on
    // CCC-0003, so the current vehicle has to be found by its plate.
    QTest::newRow("another vehicle gone: the current one stays") << "AAA-0001"
                                                                 << "BBB-0002";
    QTest::newRow("the current vehicle gone: the first one") << "BBB-0002"
                                                             << "AAA-0001";
}

// F5 renews the list but not the controls. The query must show the other user's changes while the
// typed colour stays in the edit as an unsaved change.
void FormBindingTest::f5ReadsTheListAgain()
{
    QFETCH(QString, otherDeletes);
    QFETCH(QString, currentAfter);

    FormFixture fixture;
    TempDatabase& db = fixture.database();
    for (const char* plate : {"AAA-0001", "BBB-0002", "CCC-0003"})
        db.insertVehicle({{"PLACA", plate}, {"COR", "PRATA"}});
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    form.BtProximo()->click();
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("BBB-0002"));

    // Another user's work since the list was read.
    db.insertVehicle({{"PLACA", "DDD-0004"}});
    // Changes the colour in every row, so "AZUL" in the current record proves it was read again,
    // whichever vehicle that is.
    db.execute(QStringLiteral("UPDATE VEICULOS SET COR = 'AZUL'"));
    if (!otherDeletes.isEmpty())
        db.execute(QStringLiteral("DELETE FROM VEICULOS WHERE PLACA = '%1'").arg(otherDeletes));
    form.ECor()->setText(QStringLiteral("TYPED"));
    form.ECor()->setFocus();
    ModalBoxes boxes(QStringLiteral("ButtonNo"));
    // The key goes to the edit that has the focus, so F5 must work while the user is typing in a
    // field.
    QTest::keyClick(form.ECor(), Qt::Key_F5);

    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(form.Qry_Veiculos()->fieldByName(QStringLiteral("PLACA")).asString(), currentAfter);
    QCOMPARE(form.Qry_Veiculos()->fieldByName(QStringLiteral("COR")).asString(), QStringLiteral("AZUL"));
    // The controls keep what the user typed, as after a save, and nothing
    // was asked: the edits are not dropped.
    QCOMPARE(form.ECor()->text(), QStringLiteral("TYPED"));
    QCOMPARE(boxes.count(), 0);
    // F5 must not mark the form as saved; if it did, the next move would throw away the typed
    // colour without asking.
    QVERIFY(form.hasUnsavedEdits());
    form.BtUltimo()->click();
    QCOMPARE(boxes.count(), 1);
    // This vehicle was added after the form opened, so reaching it shows that F5 brought in new
    // rows too. The "Não" to the one question let the move go on.
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("DDD-0004"));
}

// Supplies main() with the application object that widgets need. The class with Q_OBJECT is
// declared in this source, so its moc output has to be included after it for the slots to be
// found.
QTEST_MAIN(FormBindingTest)
#include "test_form_binding.moc"
