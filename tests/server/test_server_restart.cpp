// The server goes away under an open window and comes back, or stops
// answering: the window attaches again by itself, says once when it cannot,
// and never waits without a word.
#include "server/server_test_helpers.h"

#include <QElapsedTimer>
#include <QLocale>
#include <memory>

class ServerRestartTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyActionWorksAfterARestart_data();
    void everyActionWorksAfterARestart();
    void serverDownThenBack();
    void frozenServerIsReportedInTime();

private:
    void addVehicles();
    bool setMake(const QString& make);

    std::unique_ptr<FirebirdServer> server_;
    std::unique_ptr<DriverClient> driver_;
};

void ServerRestartTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

void ServerRestartTest::init()
{
    try {
        server_ = std::make_unique<FirebirdServer>();
        addVehicles();
        driver_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
}

void ServerRestartTest::cleanup()
{
    driver_.reset();
    server_.reset();
}

void ServerRestartTest::addVehicles()
{
    for (const char* plate : {"AAA-0001", "AAA-0002", "AAA-0003"})
        server_->execute(
            QStringLiteral("INSERT INTO VEICULOS (PLACA, MARCA_MODELO, ANO_FABRICACAO, ANO_MODELO, TANQUE) "
                           "VALUES ('%1', 'Antigo', 1, 1, 1)")
                .arg(QLatin1String(plate)));
}

bool ServerRestartTest::setMake(const QString& make)
{
    return succeeded(driver_->command({QStringLiteral("set"), QStringLiteral("EMarca"), make}), "EMarca");
}

void ServerRestartTest::everyActionWorksAfterARestart_data()
{
    // The first action after the restart, each of which meets the dead
    // attachment at a different call: a transaction start, a fetch, a close.
    QTest::addColumn<QStringList>("firstAction");
    QTest::newRow("save") << clickSave();
    QTest::newRow("delete") << QStringList{QStringLiteral("click"), QStringLiteral("Button4")};
    QTest::newRow("last") << QStringList{QStringLiteral("click"), QStringLiteral("BtUltimo")};
    QTest::newRow("close") << QStringList{QStringLiteral("close")};
}

void ServerRestartTest::everyActionWorksAfterARestart()
{
    QFETCH(QStringList, firstAction);
    OPEN_WINDOW(*driver_, *server_);
    QVERIFY(setMake(QStringLiteral("Novo")));

    server_->restart();

    const DriverClient::Reply first = driver_->command(firstAction);
    QVERIFY2(first.ok, qPrintable(first.value));
    QStringList unexpected = first.boxes;
    // The delete asks first; nothing else may show.
    unexpected.removeIf([](const QString& box) { return box.startsWith(QStringLiteral("Confirmação|")); });
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QLatin1Char('\n'))));

    if (firstAction.constFirst() == QLatin1String("close")) {
        // Closed at the first try.
        QCOMPARE(first.value, QStringLiteral("closed"));
    } else {
        // And the window goes on working: a save after the first action.
        QVERIFY(typeVehicle(*driver_, {QStringLiteral("BBB-0001"), QStringLiteral("Depois")}));
        const DriverClient::Reply saved = driver_->command(clickSave());
        QVERIFY2(saved.ok && saved.boxes.isEmpty(), qPrintable(saved.value + saved.boxes.join(QLatin1Char('\n'))));
        QCOMPARE(server_->count(QStringLiteral("PLACA = 'BBB-0001'")), 1);
    }
    if (firstAction == clickSave())
        QCOMPARE(server_->scalar(QStringLiteral("SELECT MARCA_MODELO FROM VEICULOS WHERE PLACA = 'AAA-0001'")).toString(),
                 QStringLiteral("Novo"));
    if (firstAction.value(1) == QLatin1String("Button4"))
        QCOMPARE(server_->count(QStringLiteral("PLACA = 'AAA-0001'")), 0);
    QVERIFY(driver_->quitCleanly());
}

void ServerRestartTest::serverDownThenBack()
{
    OPEN_WINDOW(*driver_, *server_);
    server_->stop();

    // One box, in Portuguese, and the typed values stay in the form.
    QVERIFY(setMake(QStringLiteral("Guardado")));
    const DriverClient::Reply failed = driver_->command(clickSave());
    QVERIFY2(failed.ok, qPrintable(failed.value));
    QCOMPARE(failed.boxes.size(), 1);
    QVERIFY2(failed.boxes[0].contains(QStringLiteral("não pôde ser refeita")), qPrintable(failed.boxes[0]));
    QCOMPARE(driver_->command({QStringLiteral("text"), QStringLiteral("EMarca")}).value, QStringLiteral("Guardado"));
    // Every later action says it once more, and no closed query shows. The
    // move asks first about the typed values, which "Sim" tries to save again.
    const DriverClient::Reply moved = driver_->command({QStringLiteral("click"), QStringLiteral("BtProximo")});
    QStringList afterQuestion = moved.boxes;
    QVERIFY2(!afterQuestion.isEmpty()
                 && afterQuestion.takeFirst()
                        == QStringLiteral("Confirmação|Deseja gravar as alterações do veículo AAA-0001?"),
             qPrintable(moved.boxes.join(QLatin1Char('\n'))));
    QVERIFY2(moved.ok && afterQuestion.size() <= 1, qPrintable(moved.boxes.join(QLatin1Char('\n'))));
    QVERIFY(!moved.boxes.join(QString()).contains(QStringLiteral("consulta fechada")));

    server_->restart();
    const DriverClient::Reply saved = driver_->command(clickSave());
    QVERIFY2(saved.ok && saved.boxes.isEmpty(), qPrintable(saved.value + saved.boxes.join(QLatin1Char('\n'))));
    QCOMPARE(server_->count(QStringLiteral("MARCA_MODELO = 'Guardado'")), 1);
    QVERIFY(driver_->quitCleanly());
}

void ServerRestartTest::frozenServerIsReportedInTime()
{
    OPEN_WINDOW(*driver_, *server_);
    // The window's own bound, shortened so the test need not wait long.
    QVERIFY(succeeded(driver_->command({QStringLiteral("property"), QStringLiteral("AIBDUV"),
                                        QStringLiteral("responseTimeout"), QStringLiteral("3000")}),
                      "responseTimeout"));
    QVERIFY(setMake(QStringLiteral("Congelado")));

    server_->freeze();
    QElapsedTimer clock;
    clock.start();
    const DriverClient::Reply frozen = driver_->command(clickSave(), 60000);
    const qint64 waited = clock.elapsed();
    server_->thaw();
    QVERIFY2(!frozen.timedOut && frozen.ok, qPrintable(frozen.value));
    QVERIFY2(waited < 30000, qPrintable(QString::number(waited)));
    QCOMPARE(frozen.boxes.size(), 1);
    QVERIFY2(frozen.boxes[0].contains(QStringLiteral("não respondeu")), qPrintable(frozen.boxes[0]));

    // Awake again: the next save attaches anew and stores the vehicle, with
    // the usual bound, since a thawed server on a busy machine may take more
    // than the short one to answer its first call.
    QVERIFY(succeeded(driver_->command({QStringLiteral("property"), QStringLiteral("AIBDUV"),
                                        QStringLiteral("responseTimeout"), QStringLiteral("30000")}),
                      "responseTimeout"));
    const DriverClient::Reply saved = driver_->command(clickSave());
    QVERIFY2(saved.ok && saved.boxes.isEmpty(), qPrintable(saved.value + saved.boxes.join(QLatin1Char('\n'))));
    QCOMPARE(server_->count(QStringLiteral("MARCA_MODELO = 'Congelado'")), 1);
    QVERIFY(driver_->quitCleanly());
}

QTEST_MAIN(ServerRestartTest)
#include "test_server_restart.moc"
