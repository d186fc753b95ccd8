/*
 * Drives the vehicle window's save as a user would and checks what reaches a real database. The
 * window tests fill a fixture's database, open the form on it, set the controls and click, then
 * read the rows back with separate queries. A question from the window is answered by a ModalBoxes
 * object, which has to exist before the click that raises it. After recordErrors() errors are
 * collected as class and text; tests that want the real error box leave that call out or make it
 * later. The pending photo is shared between tests and is cleared after each one.
 */
#include "registry/controls/date_picker.h"
#include "registry/db/query.h"
#include "registry/controls/drop_down_list.h"
#include "registry/window/form_principal.h"
#include "registry/controls/notes_memo.h"
#include "registry/photo/base64.h"
#include "registry/photo/pending_photo.h"
#include "registry/controls/plate_edit.h"
#include "registry/fleet/vehicle_statements.h"
#include "shell/currency/edit_currency_xp.h"
#include "support/db_session.h"
#include "support/form_fixture.h"
#include "support/modal_boxes.h"

#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <future>
#include <thread>

namespace {

// kReplaceBox below spells this plate out in its text, so a change here has to be made there too.
const QString kPlate = QStringLiteral("ABC-1234");

// A stored vehicle that the save then finds by its plate.
QMap<QString, QVariant> storedVehicle(const QString& plate = kPlate)
{
    // Owner, notes, photo and amounts are not set and stay NULL. Several tests rely on it: an
    // owner or photo found later must have come from the save.
    return {{"PLACA", plate},
            {"DESCRICAO", "FIAT UNO - 2015"},
            {"MARCA_MODELO", "FIAT UNO"},
            {"ANO_FABRICACAO", 2015},
            {"ANO_MODELO", 2016},
            {"TANQUE", 48},
            {"COR", "BRANCA"},
            {"UF_PLACA", "MG"}};
}

// What the row holds, as the window's own query would read it.
QString column(TempDatabase& db, const QString& name, const QString& plate = kPlate)
{
    // NULL reads as empty text here, and the tests expect the same when the row is gone. Where the
    // difference matters they use rowCount() or isNull() instead.
    return db.scalar(QStringLiteral("SELECT %1 FROM VEICULOS WHERE PLACA = '%2'").arg(name, plate)).toString();
}

// The default condition is true for each row and so counts the whole table. The text goes into the
// statement as it is, so a caller writes its own SQL quotes.
int rowCount(TempDatabase& db, const QString& where = QStringLiteral("1 = 1"))
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS WHERE ") + where).toInt();
}

// Years and tank that convert, so that only the case at hand can fail.
void typeValidNumbers(TFormPrincipal& form)
{
    // An empty year or tank stops an update with a conversion error, so tests about something else
    // fill these first.
    form.EAnoFab()->setText(QStringLiteral("2015"));
    form.EAnoMod()->setText(QStringLiteral("2016"));
    form.ETanque()->setText(QStringLiteral("48"));
}

// The tests compare the whole question with what the box shows, so any change to the window's
// wording has to be repeated in these texts.
const QString kChangedBox = QStringLiteral(
    "Este veículo foi alterado por outro usuário depois que você o abriu. Deseja gravar as suas alterações mesmo assim?");
const QString kDeletedBox = QStringLiteral("Este veículo foi excluído por outro usuário. Deseja cadastrá-lo novamente?");
const QString kReplaceBox = QStringLiteral("Já existe um veículo com a placa ABC-1234. Deseja substituir os dados dele pelos desta tela?");

QString replaceBox(const QString& plate)
{
    // The question names the plate as it is stored. For "abe1234" typed over a stored ABE-1234 it
    // says ABE-1234, which is the vehicle about to be replaced.
    return QStringLiteral("Já existe um veículo com a placa %1. Deseja substituir os dados dele pelos desta tela?").arg(plate);
}

// The question when the typed plate is a stored one in the other standard.
QString otherFormBox(const QString& stored, const QString& typed, const QString& standard)
{
    // %2 occurs three times, and a single arg() call with several texts fills all of them in one
    // pass. A plate already put in is therefore not searched for further markers. The standard
    // named is that of the typed plate, not of the stored one.
    return QStringLiteral("Já existe um veículo com a placa %1, e %2 é a mesma placa no padrão %3. É o mesmo veículo?\n\n"
                          "Sim: a placa dele passa a ser %2, com os dados desta tela.\n"
                          "Não: %2 é cadastrado como um veículo novo.")
        .arg(stored, typed, standard);
}

QString randomBase64(int bytes)
{
    // The buffer starts with undefined contents, and the loop sets every byte of it. bounded(256)
    // gives 0 to 255, so zero bytes and bytes above 127 occur too. Base64 makes four characters of
    // three bytes: 300 KiB become 409600 characters.
    QByteArray data(bytes, Qt::Uninitialized);
    for (char& c : data)
        c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(Base64::encode(data));
}

} // namespace

// Button3 is "Novo" and Button5 saves. A save can insert without "Novo" as well: it depends on
// whether the typed plate is stored, not on which button came before.
class TestVehicleSave : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so that the controls work with Brazilian number and date
    // formats whatever the machine is set to.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    // Runs after each test and each data row, also after a failed one. The pending photo belongs
    // to no form, so a path left by photo() would be picked up by the next test's save.
    void cleanup() { PendingPhoto::clear(); }

    void statementLines_data();
    void statementLines();
    void insertStoresTheControls();
    void insertWithEmptyYearsStoresZeros();
    void updateFindsTheExactPlate();
    void typedPlateOfAnotherStoredVehicle_data();
    void typedPlateOfAnotherStoredVehicle();
    void plateIsStoredWithItsBlanks_data();
    void plateIsStoredWithItsBlanks();
    void afterSaveTheFirstVehicleIsCurrent();
    void conversionFailureWritesNothing_data();
    void conversionFailureWritesNothing();
    void serverRefusalWritesNothing_data();
    void serverRefusalWritesNothing();
    void emptyRequiredColumnAsTheUserSeesIt();
    void photo_data();
    void photo();
    void anotherUsersChange_data();
    void anotherUsersChange();
    void commitBetweenTheCheckAndTheWrite_data();
    void commitBetweenTheCheckAndTheWrite();
    void vehicleStoredByAnotherAfterTheListWasRead_data();
    void vehicleStoredByAnotherAfterTheListWasRead();
    void amountThatCannotBeShown_data();
    void amountThatCannotBeShown();
    void firstVehicleWithAnAmountThatCannotBeShown();
    void dateBeforeThePickersFirstDay_data();
    void dateBeforeThePickersFirstDay();
};

void TestVehicleSave::statementLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected");

    // The plate appears twice under different names: :xPLACA is the plate to store and :yPLACA the
    // one that finds the row. That is what lets a save give a stored vehicle a new plate. The last
    // assignment has no comma, and the comparison covers the padding as well.
    QTest::newRow("update") << VehicleStatements::update()
                            << QStringList{
                                   "UPDATE VEICULOS SET",
                                   "PLACA                    =:xPLACA,",
                                   "DESCRICAO                =:xDESCRICAO,",
                                   "OBSERVACAO               =:xOBSERVACAO,",
                                   "FOTO                     =:xFOTO,",
                                   "MOTORISTA_RESPONSAVEL    =:xMOTORISTA_RESPONSAVEL,",
                                   "UF_PLACA                 =:xUF_PLACA,",
                                   "RENAVAM                  =:xRENAVAM,",
                                   "PROPRIETARIO             =:xPROPRIETARIO,",
                                   "CHASSI                   =:xCHASSI,",
                                   "MARCA_MODELO             =:xMARCA_MODELO,",
                                   "ANO_FABRICACAO           =:xANO_FABRICACAO,",
                                   "ANO_MODELO               =:xANO_MODELO,",
                                   "COMBUSTIVEL              =:xCOMBUSTIVEL,",
                                   "TANQUE                   =:xTANQUE,",
                                   "COR                      =:xCOR,",
                                   "MES_VENCIMENTO_DOCUMENTO =:xMES_VENCIMENTO_DOCUMENTO,",
                                   "DATA_COMPRA              =:xDATA_COMPRA,",
                                   "VALOR_COMPRA             =:xVALOR_COMPRA,",
                                   "VALOR_MERCADO            =:xVALOR_MERCADO",
                                   "WHERE PLACA =:yPLACA",
                               };
    // The names and the values are two separate lists, and SQL pairs them by position. A column
    // added to one has to go to the same place in the other. There is no :yPLACA, since no row is
    // looked for.
    QTest::newRow("insert")
        << VehicleStatements::insert()
        << QStringList{
               "INSERT INTO VEICULOS(PLACA, DESCRICAO, OBSERVACAO, FOTO, MOTORISTA_RESPONSAVEL,",
               "UF_PLACA, RENAVAM, PROPRIETARIO, CHASSI, MARCA_MODELO, ANO_FABRICACAO,",
               "ANO_MODELO, COMBUSTIVEL, TANQUE, COR, MES_VENCIMENTO_DOCUMENTO, DATA_COMPRA,",
               "VALOR_COMPRA, VALOR_MERCADO)",
               "VALUES(:xPLACA, :xDESCRICAO, :xOBSERVACAO, :xFOTO, :xMOTORISTA_RESPONSAVEL,",
               ":xUF_PLACA, :xRENAVAM, :xPROPRIETARIO, :xCHASSI, :xMARCA_MODELO, :xANO_FABRICACAO,",
               ":xANO_MODELO, :xCOMBUSTIVEL, :xTANQUE, :xCOR, :xMES_VENCIMENTO_DOCUMENTO, :xDATA_COMPRA,",
               ":xVALOR_COMPRA, :xVALOR_MERCADO)",
           };
}

void TestVehicleSave::statementLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    QCOMPARE(lines, expected);
}

void TestVehicleSave::insertStoresTheControls()
{
    FormFixture fixture;
    // The driver is stored before the form opens, so that the list of drivers can offer the name
    // selected below.
    fixture.addDriver(QStringLiteral("JOSÉ DA SILVA"));
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();

    form.Button3()->click(); // "Novo"
    form.CMotorista()->selectByText(QStringLiteral("JOSÉ DA SILVA"));
    form.EPlaca()->setPlate(kPlate);
    form.EUF()->setText(QStringLiteral("SP"));
    form.ERenavam()->setText(QStringLiteral("00123456789"));
    form.EProprietario()->setText(QStringLiteral("TRANSPORTES SÃO JOÃO"));
    form.EChassi()->setText(QStringLiteral("9BWZZZ377VT004251"));
    form.EMarca()->setText(QStringLiteral("VW GOL 1.0"));
    form.EAnoFab()->setText(QStringLiteral("2010"));
    // The number boxes take a dollar sign as the mark of hexadecimal, with the sign in front: -$10
    // is -16, which is what the column must hold.
    form.EAnoMod()->setText(QStringLiteral("-$10"));
    form.CCombustivel()->selectByText(QStringLiteral("GASOLINA/ALCOOL"));
    // Leading blanks are accepted and dropped by the conversion. A trailing blank is refused, as
    // conversionFailureWritesNothing() shows with "2010 ".
    form.ETanque()->setText(QStringLiteral("  55"));
    form.ECor()->setText(QStringLiteral("PRATA"));
    form.CMesDoc()->selectByText(QStringLiteral("MARÇO"));
    form.DCompra()->setDate(QDate(2020, 5, 17));
    form.ECompra()->setValue(12345);
    form.EMercado()->setValue(-987654321);
    form.MObs()->setText(QStringLiteral("revisão em dia\r\npneus novos"));
    form.Button5()->click();

    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(rowCount(fixture.database()), 1);
    TempDatabase& db = fixture.database();
    // The description is not typed anywhere: the save builds it from the model and the year of
    // manufacture with " - " between them.
    QCOMPARE(column(db, "DESCRICAO"), QStringLiteral("VW GOL 1.0 - 2010"));
    QCOMPARE(column(db, "OBSERVACAO"), QStringLiteral("revisão em dia\r\npneus novos"));
    QCOMPARE(column(db, "MOTORISTA_RESPONSAVEL"), QStringLiteral("JOSÉ DA SILVA"));
    QCOMPARE(column(db, "UF_PLACA"), QStringLiteral("SP"));
    QCOMPARE(column(db, "RENAVAM"), QStringLiteral("00123456789"));
    QCOMPARE(column(db, "PROPRIETARIO"), QStringLiteral("TRANSPORTES SÃO JOÃO"));
    QCOMPARE(column(db, "CHASSI"), QStringLiteral("9BWZZZ377VT004251"));
    QCOMPARE(column(db, "MARCA_MODELO"), QStringLiteral("VW GOL 1.0"));
    QCOMPARE(column(db, "ANO_FABRICACAO"), QStringLiteral("2010"));
    QCOMPARE(column(db, "ANO_MODELO"), QStringLiteral("-16"));
    QCOMPARE(column(db, "COMBUSTIVEL"), QStringLiteral("GASOLINA/ALCOOL"));
    QCOMPARE(column(db, "TANQUE"), QStringLiteral("55"));
    QCOMPARE(column(db, "COR"), QStringLiteral("PRATA"));
    QCOMPARE(column(db, "MES_VENCIMENTO_DOCUMENTO"), QStringLiteral("MARÇO"));
    // The picker carries a time of day of its own; a DATE keeps only the day,
    // and an afternoon must not round it to the next one.
    QCOMPARE(rowCount(db, "DATA_COMPRA = DATE '2020-05-17'"), 1);
    // Ten-thousandths to the amount itself.
    QCOMPARE(rowCount(db, "VALOR_COMPRA = 1.2345e0"), 1);
    // The control holds -987654321 ten-thousandths, which is -98765.4321. The e0 makes the literal
    // a double like the column, so the server compares two doubles and no decimal type comes in
    // between.
    QCOMPARE(rowCount(db, "VALOR_MERCADO = -98765.4321e0"), 1);
    // No photo chosen: empty text, not NULL.
    QCOMPARE(rowCount(db, "FOTO IS NOT NULL AND CHAR_LENGTH(FOTO) = 0"), 1);
    // The controls keep what was typed.
    QCOMPARE(form.EAnoMod()->text(), QStringLiteral("-$10"));
}

void TestVehicleSave::insertWithEmptyYearsStoresZeros()
{
    FormFixture fixture;
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();

    // "Novo" leaves years and tank empty, and this test saves them that way without
    // typeValidNumbers().
    form.Button3()->click();
    form.EPlaca()->setPlate(kPlate);
    form.EMarca()->setText(QStringLiteral("GOL"));
    form.Button5()->click();

    QCOMPARE(fixture.errors(), QStringList());
    TempDatabase& db = fixture.database();
    // The description takes the year as typed, before the "0" goes in.
    QCOMPARE(column(db, "DESCRICAO"), QStringLiteral("GOL - "));
    // On an insert the empty boxes become "0", both in the row and, as checked below, in the
    // controls. An update with the same empty boxes fails instead.
    QCOMPARE(column(db, "ANO_FABRICACAO"), QStringLiteral("0"));
    QCOMPARE(column(db, "ANO_MODELO"), QStringLiteral("0"));
    QCOMPARE(column(db, "TANQUE"), QStringLiteral("0"));
    QCOMPARE(form.EAnoFab()->text(), QStringLiteral("0"));
    QCOMPARE(form.EAnoMod()->text(), QStringLiteral("0"));
    QCOMPARE(form.ETanque()->text(), QStringLiteral("0"));
    // Lists without a selection store empty text.
    QCOMPARE(rowCount(db, "MOTORISTA_RESPONSAVEL = '' AND COMBUSTIVEL = '' AND MES_VENCIMENTO_DOCUMENTO = ''"), 1);
}

void TestVehicleSave::updateFindsTheExactPlate()
{
    FormFixture fixture;
    // This plate sorts before ABC-1234, so its vehicle is the one on the form when it opens. The
    // save must then change the other row.
    fixture.database().insertVehicle(storedVehicle(QStringLiteral("AAA-0001")));
    fixture.database().insertVehicle(storedVehicle());
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();

    // The vehicle shown is the first one; the plate typed says which row
    // changes, once the user says it may replace that vehicle.
    form.EPlaca()->setPlate(kPlate);
    form.ECor()->setText(QStringLiteral("VERMELHA"));
    // A year of five digits is accepted: the conversion only asks for a whole number in range, and
    // the description repeats it.
    form.EAnoFab()->setText(QStringLiteral("99999"));
    // The text names the button that is pressed in each box that comes up. The object has to be in
    // place before the click, because the click does not return while a box is open.
    ModalBoxes boxes(QStringLiteral("ButtonYes"));
    form.Button5()->click();

    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(boxes.texts(), QStringList{kReplaceBox});
    TempDatabase& db = fixture.database();
    QCOMPARE(rowCount(db), 2);
    QCOMPARE(column(db, "COR"), QStringLiteral("VERMELHA"));
    QCOMPARE(column(db, "ANO_FABRICACAO"), QStringLiteral("99999"));
    QCOMPARE(column(db, "DESCRICAO"), QStringLiteral("FIAT UNO - 99999"));
    // The vehicle that was on the form when the plate was typed keeps its colour, so the save
    // followed the typed plate and not the browse position.
    QCOMPARE(column(db, "COR", QStringLiteral("AAA-0001")), QStringLiteral("BRANCA"));
}

void TestVehicleSave::typedPlateOfAnotherStoredVehicle_data()
{
    QTest::addColumn<QString>("shown"); // the vehicle the form shows; "": Novo
    QTest::addColumn<QString>("other"); // another stored vehicle, or ""
    QTest::addColumn<QString>("typed"); // keys typed into the plate
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("box"); // the question asked, or ""
    QTest::addColumn<QString>("writtenTo"); // the row with the form's values afterwards; "": none
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("plateAfter"); // the form's plate afterwards

    const QString yes = QStringLiteral("ButtonYes");
    const QString no = QStringLiteral("ButtonNo");
    // Each of these used to replace ABK-1234 without a word.
    QTest::newRow("over the shown plate, a stored plate: Sim")
        << "ZZZ-9999"
        << "ABK-1234"
        << "ABK1234" << yes << replaceBox("ABK-1234") << "ABK-1234" << 2 << "ABK-1234";
    // "Não" leaves both rows alone and the form as typed, so the user can correct the plate
    // without entering the rest again.
    QTest::newRow("over the shown plate, a stored plate: Não")
        << "ZZZ-9999"
        << "ABK-1234"
        << "ABK1234" << no << replaceBox("ABK-1234") << "" << 2 << "ABK-1234";
    // Each of these used to store a second vehicle.
    QTest::newRow("after Novo, other case: Sim")
        << ""
        << "ABE-1234"
        << "abe1234" << yes << replaceBox("ABE-1234") << "ABE-1234" << 2 << "ABE-1234";
    // After "Não" the form still shows abe-1234 in the typed case. After "Sim" it takes over the
    // stored spelling, as the row above expects.
    QTest::newRow("after Novo, other case: Não")
        << ""
        << "ABE-1234"
        << "abe1234" << no << replaceBox("ABE-1234") << "" << 2 << "abe-1234";
    // The stored spelling wins over the typed one. The update keeps abh-1234, and a difference in
    // case alone does not rename a vehicle.
    QTest::newRow("stored in lower case")
        << ""
        << "abh-1234"
        << "ABH1234" << yes << replaceBox("abh-1234") << "abh-1234" << 2 << "abh-1234";
    // The plate box adds a hyphen while typing, so the typed plate differs from a stored ABI1234
    // that has none. The save has to recognise it and keep the stored form.
    QTest::newRow("stored without its hyphen")
        << "ZZZ-9999"
        << "ABI1234"
        << "ABI1234" << yes << replaceBox("ABI1234") << "ABI1234" << 2 << "ABI1234";
    // The question comes even when the match is the vehicle on the form, because the typed text is
    // not exactly the stored plate. The single row must stay single.
    QTest::newRow("the shown plate in other case")
        << "ABE-1234"
        << ""
        << "abe1234" << yes << replaceBox("ABE-1234") << "ABE-1234" << 1 << "ABE-1234";
    // The other standard: Sim gives the stored vehicle the typed plate.
    QTest::newRow("Mercosul form of a stored plate: Sim")
        << ""
        << "ABG-1234"
        << "ABG1C34" << yes << otherFormBox("ABG-1234", "ABG-1C34", "Mercosul") << "ABG-1C34"
        << 2 << "ABG-1C34";
    // Here "Não" does write: the typed plate becomes a vehicle of its own, and the count goes from
    // two to three. In the question about replacing a vehicle, "Não" writes nothing.
    QTest::newRow("Mercosul form of a stored plate: Não, a new vehicle")
        << ""
        << "ABG-1234"
        << "ABG1C34" << no << otherFormBox("ABG-1234", "ABG-1C34", "Mercosul") << "ABG-1C34"
        << 3 << "ABG-1C34";
    // The E in BRA2E19 stands for the digit 4, counted from A as 0, so its old form is BRA-2419.
    // The stored plate has no hyphen, and the renamed one gets it from the plate box.
    QTest::newRow("old form of a stored Mercosul plate")
        << "ZZZ-9999"
        << "BRA2E19"
        << "BRA2419" << yes << otherFormBox("BRA2E19", "BRA-2419", "antigo") << "BRA-2419"
        << 2 << "BRA-2419";
    // The only stored vehicle is the one shown. "Sim" renames it, so the count stays at one
    // instead of a second row appearing.
    QTest::newRow("the shown plate in Mercosul form")
        << "ABG-1234"
        << ""
        << "ABG1C34" << yes << otherFormBox("ABG-1234", "ABG-1C34", "Mercosul") << "ABG-1C34"
        << 1 << "ABG-1C34";
    // Nothing stored is replaced: the plate compares exactly, as before.
    QTest::newRow("over the shown plate, a plate no vehicle has")
        << "ZZZ-9999"
        << "ABK-1234"
        << "ABX1234" << yes << ""
        << "ABX-1234" << 3 << "ABX-1234";
    // No key is pressed, so the plate still matches its row exactly and the save goes through
    // without a question.
    QTest::newRow("the shown plate unchanged")
        << "ZZZ-9999"
        << "ABK-1234"
        << "" << yes << ""
        << "ZZZ-9999" << 2 << "ZZZ-9999";
}

void TestVehicleSave::typedPlateOfAnotherStoredVehicle()
{
    QFETCH(QString, shown);
    QFETCH(QString, other);
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QFETCH(QString, box);
    QFETCH(QString, writtenTo);
    QFETCH(int, rows);
    QFETCH(QString, plateAfter);

    FormFixture fixture;
    TempDatabase& db = fixture.database();
    // For the "Novo" cases a ZZZ-9999 is stored anyway, and the expected counts include it. With
    // ABE-1234 as the other vehicle the table starts with two rows.
    db.insertVehicle(storedVehicle(shown.isEmpty() ? QStringLiteral("ZZZ-9999") : shown));
    if (!other.isEmpty())
        db.insertVehicle(storedVehicle(other));
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    if (shown.isEmpty()) {
        form.Button3()->click();
        typeValidNumbers(form);
    }
    if (!typed.isEmpty()) {
        form.EPlaca()->setFocus();
        // Selecting all makes the first key replace the old plate. Without it the keys would be
        // typed into the plate already there.
        form.EPlaca()->selectAll();
        QTest::keyClicks(form.EPlaca(), typed);
    }
    // No stored vehicle has this colour, so it marks the row that received the form's values. The
    // checks below search by colour because the plate itself may have changed.
    form.ECor()->setText(QStringLiteral("VERDE"));
    ModalBoxes boxes(answer);
    form.Button5()->click();

    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(boxes.texts(), box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(rowCount(db), rows);
    // Counting the marked rows also shows that the save wrote to one row only and not to the old
    // and the new plate together.
    QCOMPARE(rowCount(db, QStringLiteral("COR = 'VERDE'")), writtenTo.isEmpty() ? 0 : 1);
    if (!writtenTo.isEmpty())
        QCOMPARE(db.scalar(QStringLiteral("SELECT PLACA FROM VEICULOS WHERE COR = 'VERDE'")).toString(), writtenTo);
    QCOMPARE(form.EPlaca()->plate(), plateAfter);
    // After a refused write the form still differs from the stored vehicle, so the second save
    // below applies only where something was written.
    if (writtenTo.isEmpty())
        return;

    // The form now shows the row written: its next save asks nothing.
    boxes.clear();
    form.ERenavam()->setText(QStringLiteral("123"));
    form.Button5()->click();
    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(rowCount(db), rows);
    QCOMPARE(column(db, "RENAVAM", writtenTo), QStringLiteral("123"));
}

void TestVehicleSave::plateIsStoredWithItsBlanks_data()
{
    QTest::addColumn<QString>("typed"); // after "Novo", the plate not left
    QTest::addColumn<QString>("stored");
    // Each used to be stored without its blanks ("-", "QWE-"), and the next
    // save of the form no longer found its row.
    QTest::newRow("no plate") << ""
                              << "   -    ";
    QTest::newRow("letters only") << "QWE"
                                  << "QWE-    ";
    QTest::newRow("letters and two digits") << "QWE12"
                                            << "QWE-12  ";
}

void TestVehicleSave::plateIsStoredWithItsBlanks()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);

    FormFixture fixture;
    TempDatabase& db = fixture.database();
    db.insertVehicle(storedVehicle());
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();

    form.Button3()->click();
    form.EPlaca()->setFocus();
    // The box holds a pattern of blanks around the hyphen after "Novo", so the position of the
    // cursor decides where the typed letters land.
    form.EPlaca()->setCursorPosition(0);
    QTest::keyClicks(form.EPlaca(), typed);
    // No box is expected. Should one come up anyway, "Não" closes it, and the list of texts below
    // shows what was asked.
    ModalBoxes boxes(QStringLiteral("ButtonNo"));
    form.Button5()->click();

    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(boxes.texts(), QStringList());
    const QString others = QStringLiteral(" FROM VEICULOS WHERE PLACA <> '%1'").arg(kPlate);
    QCOMPARE(db.scalar(QStringLiteral("SELECT PLACA") + others).toString(), stored);
    // Three letters, a hyphen and four places make eight bytes, whether filled or blank. The
    // length is asked of the server because SQL comparison ignores blanks at the end and would
    // call "QWE-" and "QWE-    " equal.
    QCOMPARE(db.scalar(QStringLiteral("SELECT OCTET_LENGTH(PLACA)") + others).toInt(), 8);

    // The form's next save finds that row again.
    form.ECor()->setText(QStringLiteral("AZUL"));
    form.Button5()->click();
    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(boxes.texts(), QStringList());
    // Still two rows: the second save updated the vehicle it had stored and did not insert
    // another.
    QCOMPARE(rowCount(db), 2);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COR") + others).toString(), QStringLiteral("AZUL"));
}

void TestVehicleSave::afterSaveTheFirstVehicleIsCurrent()
{
    FormFixture fixture;
    fixture.database().insertVehicle(storedVehicle(QStringLiteral("AAA-0001")));
    fixture.database().insertVehicle(storedVehicle(QStringLiteral("BBB-0002")));
    fixture.database().insertVehicle(storedVehicle(QStringLiteral("CCC-0003")));
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();

    // Moves to the last vehicle, so that the browse query and the form both leave the first record
    // before the save.
    form.BtUltimo()->click();
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("CCC-0003"));
    form.ECor()->setText(QStringLiteral("PRETA"));
    form.Button5()->click();

    QCOMPARE(fixture.errors(), QStringList());
    // The save reads the list again, which puts the query back on record 0, while the form goes on
    // showing the saved vehicle. Code that runs after a save must not take the query's current row
    // for the one on the form.
    QCOMPARE(form.Qry_Veiculos()->recNo(), 0);
    QCOMPARE(form.Qry_Veiculos()->fieldByName("PLACA").asString(), QStringLiteral("AAA-0001"));
    // The browse query shows the committed change; the controls are left alone.
    form.Qry_Veiculos()->last();
    QCOMPARE(form.Qry_Veiculos()->fieldByName("COR").asString(), QStringLiteral("PRETA"));
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("CCC-0003"));
}

void TestVehicleSave::conversionFailureWritesNothing_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");

    // On an update nothing puts a "0" in an empty year.
    QTest::newRow("update, empty year of manufacture") << true << "EAnoFab"
                                                       << "";
    QTest::newRow("update, empty model year") << true << "EAnoMod"
                                              << "";
    QTest::newRow("update, empty tank") << true << "ETanque"
                                        << "";
    // The blank is part of the expected error text, so the message must quote the box's contents
    // untrimmed.
    QTest::newRow("update, blank after the year") << true << "EAnoFab"
                                                  << "2010 ";
    QTest::newRow("insert, letters in the tank") << false << "ETanque"
                                                 << "50L";
    // 2147483648 is 2 to the power of 31, one more than the largest signed 32-bit number. It must
    // be refused and not wrap to a negative year.
    QTest::newRow("insert, year beyond 32 bits") << false << "EAnoMod"
                                                 << "2147483648";
    // As unsigned 32 bits this is 4294967295, and as signed bits it would be -1. It must be
    // refused like any other number out of range.
    QTest::newRow("insert, hex beyond 32 bits") << false << "EAnoFab"
                                                << "$FFFFFFFF";
}

void TestVehicleSave::conversionFailureWritesNothing()
{
    QFETCH(bool, stored);
    QFETCH(QString, control);
    QFETCH(QString, text);

    FormFixture fixture;
    if (stored)
        fixture.database().insertVehicle(storedVehicle());
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();

    form.EPlaca()->setPlate(kPlate);
    form.ECor()->setText(QStringLiteral("VERDE"));
    // The data names the control by its object name, so renaming a control in the form makes the
    // check below fail instead of testing nothing.
    auto* edit = form.findChild<QLineEdit*>(control);
    QVERIFY(edit);
    edit->setText(text);
    form.Button5()->click();

    QCOMPARE(fixture.errorClasses(), QStringList{"EConvertError"});
    QCOMPARE(fixture.errors(), QStringList{QStringLiteral("'%1' is not a valid integer value").arg(text)});
    TempDatabase& db = fixture.database();
    // The count separates the two cases: an update must leave its one row, and an insert must
    // leave none.
    QCOMPARE(rowCount(db), stored ? 1 : 0);
    if (stored)
        QCOMPARE(column(db, "COR"), QStringLiteral("BRANCA"));
    QCOMPARE(edit->text(), text);

    // The transaction left open by the failure does not stand in the way of
    // the next save.
    typeValidNumbers(form);
    form.Button5()->click();
    // The count is still the one error from before, so the second save raised none. It also stored
    // the colour that had stayed in the form since the failure.
    QCOMPARE(fixture.errors().size(), 1);
    QCOMPARE(column(db, "COR"), QStringLiteral("VERDE"));
}

void TestVehicleSave::serverRefusalWritesNothing_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("serverText");

    QTest::newRow("text longer than its column") << "too long"
                                                 << "string right truncation";
    // CODIGO is not among the columns the INSERT names, so the server finds no value for it and
    // refuses the row.
    QTest::newRow("NOT NULL column given no value")
        << "not null"
        << "validation error for column \"VEICULOS\".\"CODIGO\", value \"*** null ***\"";
}

void TestVehicleSave::serverRefusalWritesNothing()
{
    QFETCH(QString, refusal);
    QFETCH(QString, serverText);

    FormFixture fixture;
    TempDatabase& db = fixture.database();
    // The table is altered before the form opens, so the form's own connection meets the extra
    // column from the start.
    if (refusal == "not null")
        db.execute(QStringLiteral("ALTER TABLE VEICULOS ADD CODIGO INTEGER NOT NULL"));
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();

    form.EPlaca()->setPlate(kPlate);
    typeValidNumbers(form);
    form.ECor()->setText(QStringLiteral("AMARELA"));
    // "SP" is accepted and "SPX" is one character too long for its column. The form passes it on,
    // so the refusal comes from the server.
    form.EUF()->setText(refusal == "too long" ? QStringLiteral("SPX") : QStringLiteral("SP"));
    form.Button5()->click();

    QCOMPARE(fixture.errorClasses(), QStringList{"EDatabaseError"});
    // Only a part of the message is compared, since the server puts more text around it. On
    // failure the whole message is printed.
    QVERIFY2(fixture.errors().constFirst().contains(serverText), qPrintable(fixture.errors().constFirst()));
    QCOMPARE(rowCount(db), 0);
}

void TestVehicleSave::emptyRequiredColumnAsTheUserSeesIt()
{
    FormFixture fixture;
    fixture.database().execute(QStringLiteral("ALTER TABLE VEICULOS ADD CODIGO INTEGER NOT NULL"));
    TFormPrincipal& form = fixture.open();

    form.EPlaca()->setPlate(kPlate);
    typeValidNumbers(form);
    // recordErrors() is not called in this test, so the program's own handler shows its box. This
    // object closes it and keeps the title and text.
    ModalBoxes boxes;
    form.Button5()->click();

    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("Erro")});
    // The server's message about the null value reaches the user in Portuguese with the column's
    // name kept. serverRefusalWritesNothing() sees the same error before that translation.
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("O campo \"VEICULOS\".\"CODIGO\" não pode ficar nulo.")});
    QCOMPARE(rowCount(fixture.database()), 0);
}

void TestVehicleSave::photo_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("pending"); // "none", "missing" or "file"
    QTest::addColumn<QString>("error"); // the class that reaches the handler, or ""

    QTest::newRow("insert, no pending photo: empty text") << false << "none"
                                                          << "";
    QTest::newRow("insert, pending file: its Base64") << false << "file"
                                                      << "";
    // A lost file does not hold up a new vehicle, which has no photo to lose. FOTO is NULL then,
    // different from the empty text stored when no photo was chosen.
    QTest::newRow("insert, pending file gone: saved, FOTO NULL") << false << "missing"
                                                                 << "";
    QTest::newRow("update, no pending photo: stored photo kept") << true << "none"
                                                                 << "";
    QTest::newRow("update, pending file: replaces the photo") << true << "file"
                                                              << "";
    // On an update the same lost file stops the save. Going on would mean replacing or dropping a
    // stored photo without the picture that was meant to take its place.
    QTest::newRow("update, pending file gone: nothing written") << true << "missing"
                                                                << "EFOpenError";
}

void TestVehicleSave::photo()
{
    QFETCH(bool, stored);
    QFETCH(QString, pending);
    QFETCH(QString, error);

    // Big enough that a photo sent back through a text parameter of some
    // fixed size would come back cut.
    const QString storedPhoto = randomBase64(300 * 1024);
    QTemporaryDir dir;
    // The length is given because the data contains a zero byte, at which a plain C string would
    // end. The bytes need not form a real picture, since the save only encodes them.
    const QByteArray fileBytes = QByteArray("\xFF\xD8\xFF\xE0 a picture\x00\x01\x02", 16);
    const QString filePath = dir.filePath(QStringLiteral("foto nova.jpg"));
    // For "missing" the path is still handed over later, but no file is ever created there, so
    // opening it fails at the time of the save.
    if (pending == "file") {
        QFile file(filePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileBytes);
    }

    FormFixture fixture;
    TempDatabase& db = fixture.database();
    if (stored) {
        auto row = storedVehicle();
        row.insert("FOTO", storedPhoto);
        db.insertVehicle(row);
    }
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();

    form.EPlaca()->setPlate(kPlate);
    typeValidNumbers(form);
    form.ECor()->setText(QStringLiteral("CINZA"));
    if (pending != "none")
        PendingPhoto::set(filePath);
    form.Button5()->click();

    QCOMPARE(fixture.errorClasses(), error.isEmpty() ? QStringList() : QStringList{error});
    // The colour and the photo are both checked, since the failure must stop the whole update and
    // not only the photo's column.
    if (!error.isEmpty()) {
        QVERIFY(fixture.errors().constFirst().contains(filePath));
        QCOMPARE(column(db, "COR"), QStringLiteral("BRANCA"));
        QCOMPARE(column(db, "FOTO"), storedPhoto);
        return;
    }

    QCOMPARE(column(db, "COR"), QStringLiteral("CINZA"));
    // Read as a QVariant and not through column(), because NULL and empty text have to be told
    // apart here.
    const QVariant foto = db.scalar(QStringLiteral("SELECT FOTO FROM VEICULOS"));
    if (pending == "file")
        QCOMPARE(foto.toString(), QString::fromLatin1(Base64::encode(fileBytes)));
    else if (pending == "missing")
        QVERIFY(foto.isNull());
    else if (stored)
        QCOMPARE(foto.toString(), storedPhoto);
    else
        QCOMPARE(rowCount(db, "FOTO IS NOT NULL AND CHAR_LENGTH(FOTO) = 0"), 1);
    // The save leaves the pending photo for a next save.
    QCOMPARE(PendingPhoto::path(), pending == "none" ? QString() : filePath);
}

void TestVehicleSave::anotherUsersChange_data()
{
    QTest::addColumn<QString>("change"); // committed by another attachment after the load
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("box"); // the question asked, or ""
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("storedOwner");
    QTest::addColumn<QString>("storedColour");
    QTest::addColumn<QString>("shownColour"); // ECor afterwards

    const QString update = QStringLiteral("UPDATE VEICULOS SET ");
    // The answer is "Não" although no question is expected. A question asked by mistake would then
    // leave the owner unwritten, and the test would fail on that as well.
    QTest::newRow("nobody else: no question") << ""
                                              << "ButtonNo"
                                              << "" << 1 << "MARIA"
                                              << "BRANCA"
                                              << "BRANCA";
    // The other user wrote the row but changed no value, so the comparison has to be by contents.
    // Going by the mere fact of a write would ask about nothing.
    QTest::newRow("same values written again: no question")
        << update + "COR = 'BRANCA'"
        << "ButtonNo"
        << "" << 1 << "MARIA"
        << "BRANCA"
        << "BRANCA";
    // "Sim" writes the whole form and not only the edited owner, so the other user's AZUL goes
    // back to the BRANCA this window loaded.
    QTest::newRow("colour changed, Sim: this window's values")
        << update + "COR = 'AZUL'"
        << "ButtonYes" << kChangedBox << 1 << "MARIA"
        << "BRANCA"
        << "BRANCA";
    // "Não" gives up this window's edit and loads the row as it is now, which is why the colour
    // box changes to AZUL.
    QTest::newRow("colour changed, Não: nothing written, the other's change shown")
        << update + "COR = 'AZUL'"
        << "ButtonNo" << kChangedBox << 1 << ""
        << "AZUL"
        << "AZUL";
    QTest::newRow("notes changed (a blob)")
        << update + "OBSERVACAO = 'revisada'"
        << "ButtonNo" << kChangedBox << 1 << ""
        << "BRANCA"
        << "BRANCA";
    QTest::newRow("photo changed (a blob)")
        << update + "FOTO = 'QUJD'"
        << "ButtonNo" << kChangedBox << 1 << ""
        << "BRANCA"
        << "BRANCA";
    // The amount goes from 1234.5 to 1234.50001, which a control holding ten-thousandths shows as
    // the same number. The comparison must use the stored double, not the shown amount.
    QTest::newRow("amount changed in the fifth decimal")
        << update + "VALOR_COMPRA = VALOR_COMPRA + 0.00001"
        << "ButtonNo" << kChangedBox << 1 << ""
        << "BRANCA"
        << "BRANCA";
    QTest::newRow("deleted, Sim: stored again") << "DELETE FROM VEICULOS"
                                                << "ButtonYes" << kDeletedBox << 1
                                                << "MARIA"
                                                << "BRANCA"
                                                << "BRANCA";
    // There is no row left to load, so the form keeps what it showed and the table stays empty.
    QTest::newRow("deleted, Não: nothing written")
        << "DELETE FROM VEICULOS"
        << "ButtonNo" << kDeletedBox << 0 << ""
        << ""
        << "BRANCA";
}

void TestVehicleSave::anotherUsersChange()
{
    QFETCH(QString, change);
    QFETCH(QString, answer);
    QFETCH(QString, box);
    QFETCH(int, rows);
    QFETCH(QString, storedOwner);
    QFETCH(QString, storedColour);
    QFETCH(QString, shownColour);

    FormFixture fixture;
    TempDatabase& db = fixture.database();
    auto row = storedVehicle();
    // The amount must have a value here: in SQL, NULL plus 0.00001 is still NULL, and the row
    // about the fifth decimal would change nothing.
    row.insert("VALOR_COMPRA", 1234.5);
    db.insertVehicle(row);
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    if (!change.isEmpty())
        db.execute(change);

    // The owner starts as NULL, so "MARIA" in the row proves that this window's save was written,
    // and empty text that it was not.
    form.EProprietario()->setText(QStringLiteral("MARIA"));
    ModalBoxes boxes(answer);
    form.Button5()->click();

    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(boxes.texts(), box.isEmpty() ? QStringList() : QStringList{box});
    if (!box.isEmpty())
        QCOMPARE(boxes.titles(), QStringList{QStringLiteral("Confirmação")});
    QCOMPARE(rowCount(db), rows);
    QCOMPARE(column(db, "PROPRIETARIO"), storedOwner);
    QCOMPARE(column(db, "COR"), storedColour);
    QCOMPARE(form.ECor()->text(), shownColour);
    // After a deletion that the user accepted there is no row for a second save to update, so the
    // rest applies only where one is stored.
    if (rows == 0)
        return;

    // The window now holds the stored version: the next save asks nothing.
    boxes.clear();
    form.ERenavam()->setText(QStringLiteral("123"));
    form.Button5()->click();
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(column(db, "RENAVAM"), QStringLiteral("123"));
    QCOMPARE(rowCount(db), 1);
}

void TestVehicleSave::commitBetweenTheCheckAndTheWrite_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("storedOwner");
    QTest::addColumn<QString>("colour"); // stored and shown afterwards
    QTest::newRow("Sim: this window's values") << "ButtonYes"
                                               << "MARIA"
                                               << "BRANCA";
    QTest::newRow("Não: the other's change stays, and shows") << "ButtonNo"
                                                              << ""
                                                              << "AZUL";
}

void TestVehicleSave::commitBetweenTheCheckAndTheWrite()
{
    // The check finds the row as the window showed it, so nothing is asked
    // and the write follows in the same transaction; another user, holding
    // the row meanwhile, commits before the UPDATE gets it. The server refuses
    // the UPDATE, and the save looks again and asks.
    QFETCH(QString, answer);
    QFETCH(QString, storedOwner);
    QFETCH(QString, colour);
    FormFixture fixture;
    TempDatabase& db = fixture.database();
    db.insertVehicle(storedVehicle());
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();

    // Lets the thread report that it holds the row. Without that signal the form could save before
    // the other user's UPDATE, and no conflict would arise.
    std::promise<void> holding;
    // The thread works through a session of its own. Its UPDATE stays uncommitted for 700 ms,
    // during which the form's check still sees the old row and its own UPDATE has to wait. The
    // commit then makes that UPDATE fail.
    std::thread other([&db, &holding] {
        DbSession session(db.path(), db.user());
        session.query.addSql(QStringLiteral("UPDATE VEICULOS SET COR = 'AZUL'"));
        session.query.execSql();
        holding.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        session.transaction.commit();
    });
    // Nothing between the start of the thread and join() may leave the function, and QCOMPARE
    // returns when it fails. That is why the checks come only after join(): destroying a running
    // std::thread ends the program.
    holding.get_future().wait();

    form.EProprietario()->setText(QStringLiteral("MARIA"));
    ModalBoxes boxes(answer);
    form.Button5()->click();
    other.join();

    QCOMPARE(fixture.errors(), QStringList());
    // One question and no error: the conflict is caught inside the save and looked at again, and
    // the user sees only the usual question.
    QCOMPARE(boxes.texts(), QStringList{kChangedBox});
    QCOMPARE(column(db, "PROPRIETARIO"), storedOwner);
    QCOMPARE(column(db, "COR"), colour);
    QCOMPARE(form.ECor()->text(), colour);
}

void TestVehicleSave::vehicleStoredByAnotherAfterTheListWasRead_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("storedColour");
    QTest::addColumn<QString>("shownColour");
    QTest::newRow("Sim: updated with this window's values") << "ButtonYes"
                                                            << "PRETA"
                                                            << "PRETA";
    // The input stays on the form after "Não", unlike the answer to a change of the vehicle being
    // edited. Here the user was entering a new vehicle and may only need another plate.
    QTest::newRow("Não: nothing written, the input kept") << "ButtonNo"
                                                          << "BRANCA"
                                                          << "PRETA";
}

void TestVehicleSave::vehicleStoredByAnotherAfterTheListWasRead()
{
    QFETCH(QString, answer);
    QFETCH(QString, storedColour);
    QFETCH(QString, shownColour);

    FormFixture fixture;
    TempDatabase& db = fixture.database();
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    // Another user stores the plate after this window read its list.
    db.insertVehicle(storedVehicle());

    // The window's list was read while the table was empty, so from the list alone this plate
    // looks free.
    form.Button3()->click();
    form.EPlaca()->setPlate(kPlate);
    typeValidNumbers(form);
    form.ECor()->setText(QStringLiteral("PRETA"));
    ModalBoxes boxes(answer);
    form.Button5()->click();

    // Decided on the stored rows, not on the list: no duplicate-key refusal,
    // and a plate typed after "Novo" asks before it replaces a vehicle.
    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(boxes.texts(), QStringList{kReplaceBox});
    // The count stays at one for both answers: "Sim" updates the other user's row and "Não" leaves
    // it.
    QCOMPARE(rowCount(db), 1);
    QCOMPARE(column(db, "COR"), storedColour);
    QCOMPARE(form.ECor()->text(), shownColour);
}

void TestVehicleSave::amountThatCannotBeShown_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<double>("amount");
    QTest::newRow("purchase 1e300") << "VALOR_COMPRA" << 1e300;
    // With 64-bit ten-thousandths the largest amount is 922337203685477.5807. Doubles of this size
    // are 0.125 apart, so the literal becomes 922337203685477.625, which is just beyond that
    // limit.
    QTest::newRow("purchase just beyond the money range") << "VALOR_COMPRA" << 922337203685477.58;
    QTest::newRow("market -1e300") << "VALOR_MERCADO" << -1e300;
}

void TestVehicleSave::amountThatCannotBeShown()
{
    QFETCH(QString, column);
    QFETCH(double, amount);

    FormFixture fixture;
    TempDatabase& db = fixture.database();
    auto first = storedVehicle(QStringLiteral("AAA-0001"));
    first.insert("OBSERVACAO", "notas do primeiro");
    first.insert("VALOR_COMPRA", 111.0);
    first.insert("VALOR_MERCADO", 222.0);
    // The first vehicle has a photo, notes and amounts, all different from the second one's. If
    // any of them stayed in the form when the second fails to load completely, the save would
    // write it into the wrong row.
    first.insert("FOTO", QString::fromLatin1(Base64::encode("not a picture")));
    db.insertVehicle(first);
    auto hostile = storedVehicle();
    hostile.insert("OBSERVACAO", "notas do segundo");
    hostile.insert("VALOR_COMPRA", 5.0);
    hostile.insert("VALOR_MERCADO", 6.0);
    // Inserting under an existing key replaces its value, so one of the two amounts becomes too
    // large and the other keeps its 5.0 or 6.0.
    hostile.insert(column, amount);
    db.insertVehicle(hostile);
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("AAA-0001"));

    form.BtProximo()->click();
    QCOMPARE(fixture.errors().size(), 1);
    QVERIFY2(fixture.errors().constFirst().contains(QLatin1String("Valor fora do intervalo")),
             qPrintable(fixture.errors().constFirst()));
    // Every control shows this vehicle, or nothing.
    QCOMPARE(form.EPlaca()->plate(), kPlate);
    QCOMPARE(form.MObs()->text(), QStringLiteral("notas do segundo"));
    // `failed` is the box whose amount is out of range and `shown` the other one, so the checks
    // below serve both columns.
    TEditCurrencyXP* failed = column == "VALOR_COMPRA" ? form.ECompra() : form.EMercado();
    TEditCurrencyXP* shown = column == "VALOR_COMPRA" ? form.EMercado() : form.ECompra();
    QCOMPARE(failed->value(), 0);
    // The amounts 6.0 and 5.0 appear as 60000 and 50000 ten-thousandths. The neighbour of the
    // failed box must still be loaded, not left at the first vehicle's 222.0 or 111.0.
    QCOMPARE(shown->value(), column == "VALOR_COMPRA" ? 60000 : 50000);

    // A save writes nothing the user did not see: the amount stays stored.
    form.ECor()->setText(QStringLiteral("VERDE"));
    form.Button5()->click();
    // Still the one error from loading: the save itself raises none. The box shows 0, yet the
    // stored amount must survive, so an untouched box must not be written as zero.
    QCOMPARE(fixture.errors().size(), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT %1 FROM VEICULOS WHERE PLACA = '%2'").arg(column, kPlate)).toDouble(),
             amount);
    // The local variable `column` hides the helper function of that name, so the call needs the
    // leading ::.
    QCOMPARE(::column(db, "OBSERVACAO"), QStringLiteral("notas do segundo"));
    QVERIFY(db.scalar(QStringLiteral("SELECT FOTO FROM VEICULOS WHERE PLACA = '%1'").arg(kPlate)).isNull());
    QCOMPARE(::column(db, "COR"), QStringLiteral("VERDE"));

    // An amount typed by the user is stored as typed.
    failed->setValue(70000);
    // 70000 ten-thousandths are 7.0. Now the user has changed the box, so its value replaces the
    // amount that could not be shown.
    form.Button5()->click();
    QCOMPARE(db.scalar(QStringLiteral("SELECT %1 FROM VEICULOS WHERE PLACA = '%2'").arg(column, kPlate)).toDouble(),
             7.0);
}

void TestVehicleSave::firstVehicleWithAnAmountThatCannotBeShown()
{
    FormFixture fixture;
    TempDatabase& db = fixture.database();
    auto hostile = storedVehicle();
    hostile.insert("VALOR_COMPRA", 1e300);
    db.insertVehicle(hostile);
    db.insertVehicle(storedVehicle(QStringLiteral("BBB-0002")));
    // Created before the form, since the first vehicle is loaded while the form opens and its
    // error box comes up then.
    ModalBoxes boxes;
    TFormPrincipal& form = fixture.open();
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.texts().constFirst().contains(QLatin1String("Valor fora do intervalo")),
             qPrintable(boxes.texts().constFirst()));
    QCOMPARE(form.EPlaca()->plate(), kPlate);

    // Called only now, so that the error during opening went to the real box. From here on errors
    // are collected, and none is expected.
    fixture.recordErrors();
    form.BtProximo()->click();
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("BBB-0002"));
    form.ECor()->setText(QStringLiteral("ROXA"));
    // The failed load of the first vehicle must leave nothing behind that hinders the next one,
    // neither an error repeated on this save nor a box still marked as failed.
    form.Button5()->click();
    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(column(db, "COR", QStringLiteral("BBB-0002")), QStringLiteral("ROXA"));
}

void TestVehicleSave::dateBeforeThePickersFirstDay_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed"); // "" leaves the picker alone
    QTest::addColumn<QString>("expected");
    QTest::newRow("year 50, unchanged") << "0050-06-15"
                                        << ""
                                        << "0050-06-15";
    QTest::newRow("year 1, unchanged") << "0001-01-01"
                                       << ""
                                       << "0001-01-01";
    // An edit by the user has to win over the kept date: the early date is put back only as long
    // as the picker was left alone.
    QTest::newRow("year 50, changed by the user") << "0050-06-15"
                                                  << "2020-03-04"
                                                  << "2020-03-04";
    QTest::newRow("an ordinary date, unchanged") << "2019-07-08"
                                                 << ""
                                                 << "2019-07-08";
}

void TestVehicleSave::dateBeforeThePickersFirstDay()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    FormFixture fixture;
    TempDatabase& db = fixture.database();
    db.insertVehicle(storedVehicle());
    // The date is written by SQL, so the server itself reads the early year from the literal,
    // independent of the program's date conversions.
    db.execute(QStringLiteral("UPDATE VEICULOS SET DATA_COMPRA = DATE '%1'").arg(stored));
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();

    if (!typed.isEmpty())
        form.DCompra()->setDate(QDate::fromString(typed, Qt::ISODate));
    form.ECor()->setText(QStringLiteral("CINZA"));
    // The first save writes the date back, and the second compares with what the first one left. A
    // date shifted or replaced on the way would show up as a question, an error or another day.
    for (int save = 0; save < 2; ++save)
        form.Button5()->click();

    QCOMPARE(fixture.errors(), QStringList());
    // The server compares the date with the literal, so the test does not depend on how a year
    // such as 0050 is turned into text.
    QCOMPARE(rowCount(db, QStringLiteral("DATA_COMPRA = DATE '%1'").arg(expected)), 1);
    QCOMPARE(column(db, "COR"), QStringLiteral("CINZA"));
}

// These tests open real windows, so this main creates a full application object, unlike the one
// for the rules.
QTEST_MAIN(TestVehicleSave)
#include "test_vehicle_save.moc"
