// What a reader that knows only the component names sees: every control's
// value through its Qt property, as the form itself reads it.
#include "registry/controls/date_picker.h"
#include "registry/db/date_time.h"
#include "registry/window/form_principal.h"
#include "support/form_fixture.h"

#include <QDate>
#include <QLocale>
#include <QPushButton>
#include <QTest>

// Looks controls up by object name and reads them through the meta-object system, so renaming a
// control or a property breaks these tests even if the form still compiles.
class TestComponentValues : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void valuesThroughTheMetaObject_data();
    void valuesThroughTheMetaObject();
    // The purchase date's dateTime property once read midnight, not the
    // picker's own time of day that a save stores.
    void purchaseDateTimeKeepsThePickersTimeOfDay();
};

namespace {

// A control, the column it shows, what is stored there, and the value of its
// property once the vehicle is loaded and once the form is cleared ("Novo").
struct Case {
    // Must equal the control's object name, since the test finds it with findChild.
    const char* component;
    const char* property;
    const char* column;
    // Rows sharing a column, such as the two for ECompra, must hold the same value here: all rows
    // are merged into one vehicle, and a later row would replace an earlier one.
    QVariant stored;
    QVariant loaded;
    QVariant cleared;
};

QList<Case> cases()
{
    // The Value property counts ten-thousandths: 25999.9 reads as 259999000, while 0.00005, half a
    // unit, reads as 0. Other rows pin changes made on loading: "diesel" is shown in capitals, and
    // a line feed comes back from text as CR LF.
    return {
        {"CMotorista", "text", "MOTORISTA_RESPONSAVEL", "JOÃO DA SILVA", "JOÃO DA SILVA", QString()},
        // Used to read "-" for the empty plate: QLineEdit's own property.
        {"EPlaca", "text", "PLACA", "ABC-1234", "ABC-1234", "   -    "},
        {"EUF", "text", "UF_PLACA", "SP", "SP", QString()},
        {"ERenavam", "text", "RENAVAM", "00123456789", "00123456789", QString()},
        {"EProprietario", "text", "PROPRIETARIO", "Transportes Ção", "Transportes Ção", QString()},
        {"EChassi", "text", "CHASSI", "9BWZZZ377VT004251", "9BWZZZ377VT004251", QString()},
        {"EMarca", "text", "MARCA_MODELO", "VW/GOL", "VW/GOL", QString()},
        {"EAnoFab", "text", "ANO_FABRICACAO", 2009, "2009", QString()},
        {"EAnoMod", "text", "ANO_MODELO", 2010, "2010", QString()},
        {"CCombustivel", "text", "COMBUSTIVEL", "diesel", "DIESEL", QString()},
        {"ETanque", "text", "TANQUE", 55, "55", QString()},
        {"ECor", "text", "COR", "PRATA", "PRATA", QString()},
        {"CMesDoc", "text", "MES_VENCIMENTO_DOCUMENTO", "MARÇO", "MARÇO", QString()},
        {"DCompra", "date", "DATA_COMPRA", QDate(2011, 7, 19), QDate(2011, 7, 19), QDate::currentDate()},
        {"ECompra", "Value", "VALOR_COMPRA", 25999.9, qint64(259999000), qint64(0)},
        {"ECompra", "text", "VALOR_COMPRA", 25999.9, "25999,90", "0,00"},
        {"EMercado", "Value", "VALOR_MERCADO", 0.00005, qint64(0), qint64(0)},
        {"EMercado", "text", "VALOR_MERCADO", 0.00005, "0,00", "0,00"},
        {"MObs", "text", "OBSERVACAO", "revisado\nem maio", "revisado\r\nem maio", QString()},
        {"MObs", "lines", "OBSERVACAO", "revisado\nem maio", QStringList{"revisado", "em maio"}, QStringList{QString()}},
    };
}

} // namespace

void TestComponentValues::valuesThroughTheMetaObject_data()
{
    // The stored value has no column, because the test needs those of all cases at once and calls
    // cases() again.
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("loaded");
    QTest::addColumn<QVariant>("cleared");

    // The property is part of the row name because some controls occur twice, as in ECompra.Value
    // and ECompra.text.
    for (const Case& c : cases()) {
        QTest::addRow("%s.%s", c.component, c.property)
            << QString::fromLatin1(c.component) << QString::fromLatin1(c.property) << c.loaded << c.cleared;
    }
}

void TestComponentValues::valuesThroughTheMetaObject()
{
    QFETCH(QString, component);
    QFETCH(QString, property);
    QFETCH(QVariant, loaded);
    QFETCH(QVariant, cleared);

    // Each row gets its own fixture, so clearing the form in one cannot affect the next.
    FormFixture fixture;
    fixture.addDriver(QStringLiteral("JOÃO DA SILVA"));
    // Fills every listed column, not just the row's own, so each control is checked on a fully
    // loaded form.
    QMap<QString, QVariant> vehicle;
    for (const Case& c : cases())
        vehicle.insert(QString::fromLatin1(c.column), c.stored);
    fixture.database().insertVehicle(vehicle);
    // Opened only after the driver and the vehicle are stored, since the first comparison expects
    // them to be loaded already.
    TFormPrincipal& form = fixture.open();
    const QObject* control = form.findChild<QObject*>(component);
    // Stops here on an unknown name, before the null pointer is used.
    QVERIFY(control);
    const QByteArray name = property.toLatin1();

    // An unknown property yields an invalid QVariant, which fails the comparison. This check must
    // precede the click, which clears the loaded value.
    QCOMPARE(control->property(name), loaded);
    form.Button3()->click();
    QCOMPARE(control->property(name), cleared);
}

void TestComponentValues::purchaseDateTimeKeepsThePickersTimeOfDay()
{
    FormFixture fixture;
    // The stored purchase date has no time of day, so any time read later comes from the picker.
    fixture.database().insertVehicle({{"PLACA", "ABC-1234"}, {"DATA_COMPRA", QDate(2011, 7, 19)}});
    TFormPrincipal& form = fixture.open();
    const QObject* picker = form.findChild<QObject*>(QStringLiteral("DCompra"));
    QVERIFY(picker);

    const QDateTime shown = picker->property("dateTime").toDateTime();
    // Checked separately so that a wrong day is not mistaken for a wrong time.
    QCOMPARE(shown.date(), QDate(2011, 7, 19));
    // Compares the property with the picker's own accessor, converted to Qt's type; no fixed time
    // is expected.
    QCOMPARE(shown, DateTime::toQDateTime(form.DCompra()->dateTime()));
}

// The form consists of widgets, so this needs a full GUI application.
QTEST_MAIN(TestComponentValues)
#include "test_component_values.moc"
