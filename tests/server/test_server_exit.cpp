// A process that ends while a module window is still open on a server: the
// module ends its queries and attachment before the client library shuts
// down, so the process exits cleanly.
#include "server/server_test_helpers.h"

#include <QLocale>
#include <memory>

class ServerExitTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void quitWithAWindowOpen_data();
    void quitWithAWindowOpen();
};

void ServerExitTest::quitWithAWindowOpen_data()
{
    QTest::addColumn<int>("vehicles");
    QTest::addColumn<bool>("restartFirst");
    QTest::addColumn<QByteArray>("how");
    // A large fleet leaves the browse query's cursor open on the server.
    QTest::newRow("three vehicles") << 3 << false << QByteArray("quit");
    QTest::newRow("a fleet of 400") << 400 << false << QByteArray("quit");
    QTest::newRow("a fleet of 400, exit() from the host") << 400 << false << QByteArray("exit");
    QTest::newRow("a fleet of 400, server restarted") << 400 << true << QByteArray("quit");
}

void ServerExitTest::quitWithAWindowOpen()
{
    QFETCH(int, vehicles);
    QFETCH(bool, restartFirst);
    QFETCH(QByteArray, how);
    std::unique_ptr<FirebirdServer> server;
    try {
        server = std::make_unique<FirebirdServer>();
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
    QVERIFY_THROWS_NO_EXCEPTION(server->execute(
        QStringLiteral("INSERT INTO VEICULOS (PLACA, ANO_FABRICACAO, ANO_MODELO, TANQUE) "
                       "WITH RECURSIVE N AS (SELECT 1 AS I FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N WHERE I < %1) "
                       "SELECT 'FRT-' || LPAD(I, 4, '0'), 1, 1, 1 FROM N")
            .arg(vehicles)));
    QCOMPARE(server->count(), vehicles);

    for (int run = 0; run < 3; ++run) {
        DriverClient driver(server->folder(), server->password());
        OPEN_WINDOW(driver, *server);
        if (restartFirst)
            server->restart();
        QVERIFY2(driver.quitCleanly(how.constData()), qPrintable(QStringLiteral("run %1: %2").arg(run).arg(driver.errors())));
    }
}

QTEST_MAIN(ServerExitTest)
#include "test_server_exit.moc"
