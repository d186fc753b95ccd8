// What a reader that knows only the component names sees: every control's
// value through its Qt property, as the form itself reads it.
#include "registry/form_principal.h"
#include "support/form_fixture.h"

#include <QDate>
#include <QLocale>
#include <QPushButton>
#include <QTest>

class TestComponentValues : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void valuesThroughTheMetaObject_data();
    void valuesThroughTheMetaObject();
};

void TestComponentValues::valuesThroughTheMetaObject_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("loaded");
    QTest::addColumn<QVariant>("cleared");

    const auto row = [](const char* component, const char* property, const QVariant& loaded,
                        const QVariant& cleared) {
        QTest::addRow("%s.%s", component, property)
            << QString::fromLatin1(component) << QString::fromLatin1(property) << loaded << cleared;
    };
    row("CMotorista", "text", QStringLiteral("JOÃO DA SILVA"), QString());
    // Used to read "-" for the empty plate: QLineEdit's own property.
    row("EPlaca", "text", QStringLiteral("ABC-1234"), QStringLiteral("   -    "));
    row("EUF", "text", QStringLiteral("SP"), QString());
    row("ERenavam", "text", QStringLiteral("00123456789"), QString());
    row("EProprietario", "text", QStringLiteral("Transportes Ção"), QString());
    row("EChassi", "text", QStringLiteral("9BWZZZ377VT004251"), QString());
    row("EMarca", "text", QStringLiteral("VW/GOL"), QString());
    row("EAnoFab", "text", QStringLiteral("2009"), QString());
    row("EAnoMod", "text", QStringLiteral("2010"), QString());
    row("CCombustivel", "text", QStringLiteral("DIESEL"), QString());
    row("ETanque", "text", QStringLiteral("55"), QString());
    row("ECor", "text", QStringLiteral("PRATA"), QString());
    row("CMesDoc", "text", QStringLiteral("MARÇO"), QString());
    row("DCompra", "date", QDate(2011, 7, 19), QDate::currentDate());
    row("ECompra", "Value", qint64(259999000), qint64(0));
    row("ECompra", "text", QStringLiteral("25999,90"), QStringLiteral("0,00"));
    row("EMercado", "Value", qint64(180000000), qint64(0));
    row("EMercado", "text", QStringLiteral("18000,00"), QStringLiteral("0,00"));
    row("MObs", "text", QStringLiteral("revisado\r\nem maio"), QString());
    row("MObs", "lines", QStringList{"revisado", "em maio"}, QStringList{QString()});
}

void TestComponentValues::valuesThroughTheMetaObject()
{
    QFETCH(QString, component);
    QFETCH(QString, property);
    QFETCH(QVariant, loaded);
    QFETCH(QVariant, cleared);

    FormFixture fixture;
    fixture.addDriver(QStringLiteral("JOÃO DA SILVA"));
    fixture.database().insertVehicle({{"PLACA", "ABC-1234"},
                                      {"UF_PLACA", "SP"},
                                      {"RENAVAM", "00123456789"},
                                      {"PROPRIETARIO", "Transportes Ção"},
                                      {"CHASSI", "9BWZZZ377VT004251"},
                                      {"MARCA_MODELO", "VW/GOL"},
                                      {"ANO_FABRICACAO", 2009},
                                      {"ANO_MODELO", 2010},
                                      {"COMBUSTIVEL", "DIESEL"},
                                      {"TANQUE", 55},
                                      {"COR", "PRATA"},
                                      {"MES_VENCIMENTO_DOCUMENTO", "MARÇO"},
                                      {"DATA_COMPRA", QDate(2011, 7, 19)},
                                      {"VALOR_COMPRA", 25999.9},
                                      {"VALOR_MERCADO", 18000.0},
                                      {"MOTORISTA_RESPONSAVEL", "JOÃO DA SILVA"},
                                      {"OBSERVACAO", "revisado\nem maio"}});
    TFormPrincipal& form = fixture.open();
    const QObject* control = form.findChild<QObject*>(component);
    QVERIFY(control);
    const QByteArray name = property.toLatin1();

    QCOMPARE(control->property(name), loaded);
    form.Button3->click();
    QCOMPARE(control->property(name), cleared);
}

QTEST_MAIN(TestComponentValues)
#include "test_component_values.moc"
