// A save whose commit went through but whose list could not be read again
// says that the vehicle was stored.
#include "registry/db/query.h"
#include "registry/window/form_principal.h"
#include "registry/controls/plate_edit.h"
#include "registry/fleet/vehicle_statements.h"
#include "support/form_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TestVehicleSaveRefresh : public QObject {
    Q_OBJECT

private slots:
    void storedButListNotReadAgain_data();
    void storedButListNotReadAgain();
};

void TestVehicleSaveRefresh::storedButListNotReadAgain_data()
{
    QTest::addColumn<QString>("plate");
    QTest::newRow("update") << QStringLiteral("ABC-1234");
    QTest::newRow("insert") << QStringLiteral("NEW-0001");
}

void TestVehicleSaveRefresh::storedButListNotReadAgain()
{
    QFETCH(QString, plate);
    FormFixture fixture;
    fixture.database().insertVehicle({{"PLACA", "ABC-1234"}, {"MARCA_MODELO", "FIAT UNO"}, {"ANO_FABRICACAO", 2015}, {"ANO_MODELO", 2016}, {"TANQUE", 48}});
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();

    // The list's next opening asks for a column the table lacks, so the
    // refresh after the commit fails and nothing else does.
    QList<FieldDef> defs = form.Qry_Veiculos()->fieldDefs();
    FieldDef missing;
    missing.name = QStringLiteral("COLUNA_QUE_FALTA");
    defs << missing;
    form.Qry_Veiculos()->setFieldDefs(defs);

    form.EPlaca()->setPlate(plate);
    form.EMarca()->setText(QStringLiteral("GRAVADO"));
    form.EAnoFab()->setText(QStringLiteral("2015"));
    form.EAnoMod()->setText(QStringLiteral("2016"));
    form.ETanque()->setText(QStringLiteral("48"));
    form.Button5()->click();

    QCOMPARE(fixture.database()
                 .scalar(QStringLiteral("SELECT MARCA_MODELO FROM VEICULOS WHERE PLACA = '%1'").arg(plate))
                 .toString(),
             QStringLiteral("GRAVADO"));
    QCOMPARE(fixture.errors().size(), 1);
    QVERIFY2(fixture.errors().constFirst().startsWith(QString::fromUtf8(VehicleStatements::vehicleStoredMessage)),
             qPrintable(fixture.errors().constFirst()));
    QVERIFY2(fixture.errors().constFirst().contains(QStringLiteral("COLUNA_QUE_FALTA")),
             qPrintable(fixture.errors().constFirst()));
}

QTEST_MAIN(TestVehicleSaveRefresh)
#include "test_vehicle_save_refresh.moc"
