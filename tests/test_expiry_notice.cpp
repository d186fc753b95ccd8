#include "registry/expiry_notice_text.h"
#include "registry/vehicle_statements.h"

#include <QLocale>
#include <QTest>

using Rows = QList<ExpiryNoticeRow>;
Q_DECLARE_METATYPE(Rows)

namespace {

const QString kNextHeader = QStringLiteral("VEÍCULOS COM DOCUMENTO PARA VENCER NO PRÓXIMO MÊS");
const QString kThisHeader = QStringLiteral("VEÍCULOS COM DOCUMENTO PARA VENCER ESSE MÊS");

} // namespace

class TestExpiryNotice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void text_data();
    void text();
    void statementLines();
};

void TestExpiryNotice::text_data()
{
    QTest::addColumn<Rows>("nextMonth");
    QTest::addColumn<Rows>("thisMonth");
    QTest::addColumn<QString>("expected");

    const ExpiryNoticeRow gol{"ABC-1234", "VW GOL - 2010", "JOSÉ"};
    const ExpiryNoticeRow uno{"DEF-5678", "FIAT UNO - 2015", "MARIA"};
    const ExpiryNoticeRow truck{"GHI-9012", "VOLVO FH - 2020", "ANTÔNIO"};

    QTest::newRow("both sections")
        << Rows{gol} << Rows{uno, truck}
        << kNextHeader + "\r\rABC-1234 - VW GOL - 2010 - JOSÉ\r\r" + kThisHeader
               + "\r\rDEF-5678 - FIAT UNO - 2015 - MARIA\rGHI-9012 - VOLVO FH - 2020 - ANTÔNIO";
    QTest::newRow("this month only: two empty lines between the headers")
        << Rows{} << Rows{uno}
        << kNextHeader + "\r\r\r" + kThisHeader + "\r\rDEF-5678 - FIAT UNO - 2015 - MARIA";
    QTest::newRow("next month only: ends with a CR after the header")
        << Rows{gol, truck} << Rows{}
        << kNextHeader + "\r\rABC-1234 - VW GOL - 2010 - JOSÉ\rGHI-9012 - VOLVO FH - 2020 - ANTÔNIO\r\r"
               + kThisHeader + "\r";
    QTest::newRow("NULL description and driver")
        << Rows{ExpiryNoticeRow{"JKL-3456", QString(), QString()}} << Rows{}
        << kNextHeader + "\r\rJKL-3456 -  - \r\r" + kThisHeader + "\r";
    QTest::newRow("nothing due") << Rows{} << Rows{} << kNextHeader + "\r\r\r" + kThisHeader + "\r";
}

void TestExpiryNotice::text()
{
    QFETCH(Rows, nextMonth);
    QFETCH(Rows, thisMonth);
    QFETCH(QString, expected);
    const QString text = ExpiryNoticeText(nextMonth, thisMonth);
    QCOMPARE(text, expected);
    QVERIFY(!text.contains(QLatin1Char('\n')));
}

void TestExpiryNotice::statementLines()
{
    QCOMPARE(VehicleStatements::expiryNotice(),
             (QStringList{"SELECT PLACA, DESCRICAO, MOTORISTA_RESPONSAVEL, MES_VENCIMENTO_DOCUMENTO FROM VEICULOS",
                          "WHERE MES_VENCIMENTO_DOCUMENTO =:XMES"}));
}

QTEST_MAIN(TestExpiryNotice)
#include "test_expiry_notice.moc"
