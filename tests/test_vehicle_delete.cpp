/*
 * Runs the form's delete from the click to the database. Each form test stores its rows before
 * `fixture.open()`, so the window's list reads them, then prepares the form and creates a
 * `ModalBoxes` with the answer before clicking `Button4`, because the confirmation opens during
 * that click. Afterwards it compares the recorded errors, the boxes shown, the rows left and what
 * the controls display. A separate test pins the text of the DELETE statement, which takes the
 * plate as its parameter.
 */
#include "registry/db/query.h"
#include "registry/window/form_principal.h"
#include "registry/controls/plate_edit.h"
#include "registry/fleet/vehicle_statements.h"
#include "support/form_fixture.h"
#include "support/modal_boxes.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

namespace {

// Probes three fixed plates one by one, so the result is in this order whatever the server's row
// order, and can be compared with a literal list. A row with another plate would not appear in it.
QStringList storedPlates(TempDatabase& db)
{
    QStringList plates;
    for (const QString& plate : QStringList{"AAA-0001", "BBB-0002", "CCC-0003"}) {
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS WHERE PLACA = '%1'").arg(plate)).toInt() == 1)
            plates << plate;
    }
    return plates;
}

} // namespace

class TestVehicleDelete : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void statementLine();
    void deleteThePlateInTheForm_data();
    void deleteThePlateInTheForm();
    void deletingTheLastVehicleEmptiesTheForm();
    void serverRefusalReachesTheHandler();
    void vehicleAlreadyDeleted_data();
    void vehicleAlreadyDeleted();
};

void TestVehicleDelete::statementLine()
{
    // Compared character by character: even a space added after the equals sign fails this.
    QCOMPARE(VehicleStatements::remove(), QStringList{"DELETE FROM VEICULOS WHERE PLACA =:xPLACA"});
}

void TestVehicleDelete::deleteThePlateInTheForm_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("plate");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<QString>("shownPlate");
    QTest::addColumn<QString>("shownColour");

    const QStringList all{"AAA-0001", "BBB-0002", "CCC-0003"};
    // The grid's current row is the third vehicle; the form's plate decides.
    QTest::newRow("yes: the form's plate goes, the first vehicle is shown")
        << "ButtonYes"
        << "BBB-0002" << QStringList{"AAA-0001", "CCC-0003"} << "AAA-0001"
        << "COR 1";
    QTest::newRow("no: nothing changes, not even the controls")
        << "ButtonNo"
        << "BBB-0002" << all << "BBB-0002"
        << "TYPED";
    QTest::newRow("yes on a plate no row has: nothing goes, the first vehicle is shown")
        << "ButtonYes"
        << "ZZZ-9999" << all << "AAA-0001"
        << "COR 1";
    // The plate is matched by exact letter case: "bbb-0002" equals no stored plate, so all three
    // rows stay, yet the form still goes back to the first vehicle.
    QTest::newRow("yes on the plate in another letter case: nothing goes")
        << "ButtonYes"
        << "bbb-0002" << all << "AAA-0001"
        << "COR 1";
}

void TestVehicleDelete::deleteThePlateInTheForm()
{
    QFETCH(QString, answer);
    QFETCH(QString, plate);
    QFETCH(QStringList, remaining);
    QFETCH(QString, shownPlate);
    QFETCH(QString, shownColour);

    FormFixture fixture;
    TempDatabase& db = fixture.database();
    // Numbers the colours along with the plates (AAA-0001 gets "COR 1", CCC-0003 gets "COR 3"), so
    // the colour shown later tells which row was loaded.
    int n = 1;
    for (const QString& stored : QStringList{"AAA-0001", "BBB-0002", "CCC-0003"})
        db.insertVehicle({{"PLACA", stored}, {"COR", QStringLiteral("COR %1").arg(n++)}});
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    // Puts the current row on CCC-0003 while the form is given another plate. A delete that went
    // by the current row would remove CCC-0003 and fail the comparison of the remaining plates.
    form.BtUltimo()->click();

    form.EPlaca()->setPlate(plate);
    // No row stores this colour, so finding it afterwards proves that the controls were not loaded
    // again.
    form.ECor()->setText(QStringLiteral("TYPED"));
    ModalBoxes boxes(answer);
    form.Button4()->click();

    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("Confirmação")});
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Deseja realmente exlcuir esse veículo?")});
    QCOMPARE(storedPlates(db), remaining);
    QCOMPARE(form.EPlaca()->plate(), shownPlate);
    QCOMPARE(form.ECor()->text(), shownColour);
    // Row numbers start at 0, so this is the first vehicle. After "no" the position is not
    // compared.
    if (answer == "ButtonYes")
        QCOMPARE(form.Qry_Veiculos()->recNo(), 0);
}

void TestVehicleDelete::deletingTheLastVehicleEmptiesTheForm()
{
    FormFixture fixture;
    fixture.database().insertVehicle({{"PLACA", "AAA-0001"}, {"COR", "PRATA"}, {"ANO_FABRICACAO", 2010}});
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();

    ModalBoxes boxes(QStringLiteral("ButtonYes"));
    form.Button4()->click();

    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(fixture.database().scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS")).toInt(), 0);
    QVERIFY(form.Qry_Veiculos()->eof());
    // An empty plate reads as three blanks, the dash and four blanks, not as an empty string.
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("   -    "));
    QCOMPARE(form.ECor()->text(), QString());
    QCOMPARE(form.EAnoFab()->text(), QString());
}

void TestVehicleDelete::serverRefusalReachesTheHandler()
{
    FormFixture fixture;
    TempDatabase& db = fixture.database();
    db.insertVehicle({{"PLACA", "AAA-0001"}, {"COR", "PRATA"}});
    // Something else keeps the row: the delete is refused and nothing goes.
    db.execute(QStringLiteral("CREATE TABLE MULTA (PLACA VARCHAR(8) CHARACTER SET WIN1252 REFERENCES VEICULOS (PLACA))"));
    // The vehicle must be stored before this row can refer to it. The reference has no cascade
    // rule, so the server refuses to delete the vehicle while this row exists.
    db.execute(QStringLiteral("INSERT INTO MULTA (PLACA) VALUES ('AAA-0001')"));
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();

    // Stays alive for both clicks below, so it answers the second confirmation too.
    ModalBoxes boxes(QStringLiteral("ButtonYes"));
    form.Button4()->click();

    QCOMPARE(fixture.errorClasses(), QStringList{"EDatabaseError"});
    QVERIFY2(fixture.errors().constFirst().contains("violation of FOREIGN KEY constraint"),
             qPrintable(fixture.errors().constFirst()));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS")).toInt(), 1);
    // The next delete starts on a fresh transaction and goes through.
    db.execute(QStringLiteral("DELETE FROM MULTA"));
    // Nothing is typed in between: this works only if the form still shows AAA-0001 after the
    // refusal.
    form.Button4()->click();
    // Still the one error from the first attempt, so the second added none.
    QCOMPARE(fixture.errors().size(), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS")).toInt(), 0);
}

void TestVehicleDelete::vehicleAlreadyDeleted_data()
{
    QTest::addColumn<QString>("shown"); // how the form came to show the plate
    QTest::addColumn<bool>("told");
    // What decides is whether the window's list holds the plate: BBB-0002 was read into it,
    // ZZZ-9999 never was.
    QTest::newRow("loaded, then deleted by another: told") << "loaded" << true;
    QTest::newRow("typed, in the window's list, deleted by another: told") << "typed" << true;
    QTest::newRow("typed, stored by nobody: nothing said") << "never stored" << false;
}

void TestVehicleDelete::vehicleAlreadyDeleted()
{
    QFETCH(QString, shown);
    QFETCH(bool, told);

    FormFixture fixture;
    TempDatabase& db = fixture.database();
    db.insertVehicle({{"PLACA", "AAA-0001"}, {"COR", "COR 1"}});
    db.insertVehicle({{"PLACA", "BBB-0002"}, {"COR", "COR 2"}});
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    // The list has read both vehicles.
    form.BtUltimo()->click();
    // In the "loaded" case the form already shows BBB-0002, the last row. The others start a new
    // vehicle first, so the plate comes from typing and not from a loaded row.
    if (shown != "loaded") {
        form.Button3()->click();
        form.EPlaca()->setPlate(shown == "typed" ? QStringLiteral("BBB-0002") : QStringLiteral("ZZZ-9999"));
    }
    // Another user deletes it meanwhile.
    db.execute(QStringLiteral("DELETE FROM VEICULOS WHERE PLACA = 'BBB-0002'"));

    ModalBoxes boxes(QStringLiteral("ButtonYes"));
    form.Button4()->click();

    QCOMPARE(fixture.errors(), QStringList());
    QStringList texts{QStringLiteral("Deseja realmente exlcuir esse veículo?")};
    if (told)
        texts << QStringLiteral("Este veículo já foi excluído por outro usuário.");
    // The whole list is compared, so for ZZZ-9999 it also proves that no second box appeared.
    QCOMPARE(boxes.texts(), texts);
    if (told)
        QCOMPARE(boxes.titles().constLast(), QStringLiteral("Informação"));
    // The same in all three cases, as BBB-0002 was removed behind the window's back even when the
    // form held ZZZ-9999.
    QCOMPARE(storedPlates(db), QStringList{"AAA-0001"});
    // As after any delete: the list read again, its first vehicle shown.
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("AAA-0001"));
    // The list held two vehicles before the click, so a count of 1 shows that it was read again.
    QCOMPARE(form.Qry_Veiculos()->recordCount(), 1);
}

QTEST_MAIN(TestVehicleDelete)
#include "test_vehicle_delete.moc"
