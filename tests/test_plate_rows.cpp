// Plates written by other programs, which the plate mask cannot show: the
// window shows them as stored and a save keeps them on their own row.
#include "registry/controls/plate_edit.h"
#include "registry/window/form_principal.h"
#include "support/form_fixture.h"
#include "support/modal_boxes.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

// Each data row gets its own fixture with a single vehicle, opens the main form on it, presses a
// button and then reads the table with SQL. Saving and deleting run over the same list of plates.
class TestPlateRows : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void storedPlateIsShownAndSavedAsStored_data();
    void storedPlateIsShownAndSavedAsStored();
    void storedPlateIsDeletedAsStored_data();
    void storedPlateIsDeletedAsStored();
};

void TestPlateRows::storedPlateIsShownAndSavedAsStored_data()
{
    QTest::addColumn<QString>("plate");

    QTest::newRow("masked") << "ABC-1234";
    QTest::newRow("Mercosul") << "BRA-2E19";
    // Each of these used to be cut into the mask, and a save inserted a
    // second vehicle under the cut plate.
    QTest::newRow("no hyphen") << "ABC1234";
    QTest::newRow("digit among the letters") << "F50-0001";
    QTest::newRow("M13") << "M13-0001";
    QTest::newRow("short") << "XY-12";
    // The two UTF-8 bytes of Ç, C3 and 87, read as Windows-1252 characters: Ã and ‡.
    QTest::newRow("UTF-8 bytes") << QString::fromUtf8("Ã‡A-1234");
}

void TestPlateRows::storedPlateIsShownAndSavedAsStored()
{
    QFETCH(QString, plate);

    FormFixture fixture;
    fixture.database().insertVehicle({{"PLACA", plate},
                                      {"MARCA_MODELO", "FIAT UNO"},
                                      {"ANO_FABRICACAO", 2015},
                                      {"ANO_MODELO", 2016},
                                      {"TANQUE", 48},
                                      {"MES_VENCIMENTO_DOCUMENTO", "MAIO"}});
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();

    // Looked up as a plain QObject and read through its text property, so the check does not
    // depend on the widget's class.
    const QObject* shown = form.findChild<QObject*>(QStringLiteral("EPlaca"));
    QCOMPARE(shown->property("text").toString(), plate);

    // A changed colour makes the save visible in the row.
    form.ECor()->setText(QStringLiteral("VERDE"));
    form.Button5()->click();
    QCOMPARE(fixture.errors(), QStringList{});

    TempDatabase& db = fixture.database();
    // The checks work together: a count of 1 rules out an inserted second row, the plate rules out
    // a rewritten key, and the new colour rules out an update that matched no row.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS")).toInt(), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT PLACA FROM VEICULOS")).toString(), plate);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COR FROM VEICULOS")).toString(), QStringLiteral("VERDE"));
    // A field that was not edited has to survive the save.
    QCOMPARE(db.scalar(QStringLiteral("SELECT MES_VENCIMENTO_DOCUMENTO FROM VEICULOS")).toString(),
             QStringLiteral("MAIO"));
}

void TestPlateRows::storedPlateIsDeletedAsStored_data()
{
    // Reuses the list above, so a plate added there is tested for deletion too.
    storedPlateIsShownAndSavedAsStored_data();
}

void TestPlateRows::storedPlateIsDeletedAsStored()
{
    QFETCH(QString, plate);

    FormFixture fixture;
    fixture.database().insertVehicle({{"PLACA", plate}});
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();

    // Used to delete nothing: the cut plate named no row.
    ModalBoxes boxes(QStringLiteral("ButtonYes"));
    // A modal box would hold this call until it is answered, so the object that presses Yes has to
    // exist before the click.
    form.Button4()->click();
    QCOMPARE(fixture.errors(), QStringList{});
    QCOMPARE(fixture.database().scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS")).toInt(), 0);
}

QTEST_MAIN(TestPlateRows)
#include "test_plate_rows.moc"
