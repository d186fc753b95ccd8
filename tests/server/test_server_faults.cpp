// The server goes away under an open window.
#include "server/server_test_helpers.h"

#include <QLocale>
#include <memory>

class ServerFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void serverStoppedUnderAnOpenWindow();
};

void ServerFaultsTest::serverStoppedUnderAnOpenWindow()
{
    std::unique_ptr<FirebirdServer> server;
    try {
        server = std::make_unique<FirebirdServer>();
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
    for (const char* plate : {"AAA-0001", "AAA-0002", "AAA-0003"})
        QVERIFY_THROWS_NO_EXCEPTION(server->execute(
            QStringLiteral("INSERT INTO VEICULOS (PLACA, ANO_FABRICACAO, ANO_MODELO, TANQUE) VALUES ('%1', 1, 1, 1)")
                .arg(QLatin1String(plate))));
    DriverClient driver(server->folder(), server->password());
    OPEN_WINDOW(driver, *server);

    server->stop();
    QVERIFY(!server->running());

    // The save reaches the server and reports that it is gone.
    QVERIFY(driver.command({QStringLiteral("set"), QStringLiteral("EMarca"), QStringLiteral("Perdido")}).ok);
    const DriverClient::Reply saved = driver.command(clickSave());
    QVERIFY2(saved.ok, qPrintable(saved.value));
    QCOMPARE(saved.boxes.size(), 1);
    QVERIFY(saved.boxes[0].startsWith(QStringLiteral("Informação|")));
    QVERIFY2(driver.errorLog().contains(QLatin1String("EDatabaseError")), qPrintable(driver.errorLog()));

    // Moving through vehicles already fetched needs no server; whatever it
    // reports, the window stays usable.
    for (const char* button : {"BtProximo", "BtUltimo", "BtPrimeiro"}) {
        const DriverClient::Reply moved = driver.command({QStringLiteral("click"), QString::fromLatin1(button)});
        QVERIFY2(moved.ok, qPrintable(moved.value));
        QVERIFY(driver.running());
    }

    // Closing cannot commit on a dead connection: the first try reports it,
    // and the window closes at the latest on the next.
    DriverClient::Reply closed = driver.command({QStringLiteral("close")});
    if (closed.ok && closed.value != QLatin1String("closed"))
        closed = driver.command({QStringLiteral("close")});
    QVERIFY2(closed.ok, qPrintable(closed.value));
    // A failed close used to keep the dead connection, so every later close
    // failed the same way and the user could not leave the window.
    QVERIFY2(closed.value == QLatin1String("closed"), qPrintable(closed.value + closed.boxes.join(QLatin1Char('\n'))));
    QVERIFY(driver.running());
    QVERIFY(driver.command({QStringLiteral("alive")}).ok);
}

QTEST_MAIN(ServerFaultsTest)
#include "test_server_faults.moc"
