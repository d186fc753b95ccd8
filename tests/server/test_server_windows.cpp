// Several module windows, each in a process of its own, on one database over
// a real Firebird server.
#include "server/server_test_helpers.h"

#include <QLocale>
#include <memory>

class ServerWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void simultaneousSavesOfDifferentVehicles();
    void sameVehicleSavedOneAfterTheOther();
    void secondWindowUpdatesOnceItHasSeenTheVehicle();
    void saveWaitsForAnUncommittedChange_data();
    void saveWaitsForAnUncommittedChange();
    void browseSeesOtherWindowsChangeAfterOwnSave();

private:
    std::unique_ptr<FirebirdServer> server_;
    std::unique_ptr<DriverClient> first_;
    std::unique_ptr<DriverClient> second_;
};

void ServerWindowsTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

void ServerWindowsTest::init()
{
    try {
        server_ = std::make_unique<FirebirdServer>();
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
}

void ServerWindowsTest::cleanup()
{
    // Windows first: they hold attachments that the server waits for.
    first_.reset();
    second_.reset();
    server_.reset();
}

void ServerWindowsTest::simultaneousSavesOfDifferentVehicles()
{
    first_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    second_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    OPEN_WINDOW(*first_, *server_);
    OPEN_WINDOW(*second_, *server_);
    QVERIFY(typeVehicle(*first_, {QStringLiteral("AAA-1111"), QStringLiteral("Fusca")}));
    QVERIFY(typeVehicle(*second_, {QStringLiteral("BBB-2222"), QStringLiteral("Gol")}));

    first_->send(clickSave());
    second_->send(clickSave());
    const DriverClient::Reply a = first_->collect();
    const DriverClient::Reply b = second_->collect();
    QVERIFY2(a.ok && a.boxes.isEmpty(), qPrintable(a.value + a.boxes.join(QLatin1Char('\n'))));
    QVERIFY2(b.ok && b.boxes.isEmpty(), qPrintable(b.value + b.boxes.join(QLatin1Char('\n'))));

    QCOMPARE(server_->count(), 2);
    QCOMPARE(server_->scalar(QStringLiteral("SELECT MARCA_MODELO FROM VEICULOS WHERE PLACA = 'AAA-1111'")).toString(),
             QStringLiteral("Fusca"));
    QCOMPARE(server_->scalar(QStringLiteral("SELECT DESCRICAO FROM VEICULOS WHERE PLACA = 'BBB-2222'")).toString(),
             QStringLiteral("Gol - 2010"));
}

void ServerWindowsTest::sameVehicleSavedOneAfterTheOther()
{
    first_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    second_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    OPEN_WINDOW(*first_, *server_);
    OPEN_WINDOW(*second_, *server_);
    QVERIFY(typeVehicle(*first_, {QStringLiteral("CCC-3333"), QStringLiteral("Fusca")}));
    QVERIFY(typeVehicle(*second_, {QStringLiteral("CCC-3333"), QStringLiteral("Gol")}));

    const DriverClient::Reply a = first_->command(clickSave());
    QVERIFY2(a.ok && a.boxes.isEmpty(), qPrintable(a.value + a.boxes.join(QLatin1Char('\n'))));
    // The second window still browses the database as it opened it, so it
    // inserts the plate again, and the primary key refuses it.
    const DriverClient::Reply b = second_->command(clickSave());
    QVERIFY2(b.ok, qPrintable(b.value));
    QCOMPARE(b.boxes.size(), 1);
    QVERIFY2(b.boxes[0].contains(QLatin1String("PRIMARY or UNIQUE KEY")), qPrintable(b.boxes[0]));
    QVERIFY(b.boxes[0].contains(QStringLiteral("Para mais informações fale com o Administrador do Sistema")));
    QVERIFY(second_->errorLog().contains(QLatin1String("PRIMARY or UNIQUE KEY")));

    // The first save stands whole.
    QCOMPARE(server_->count(), 1);
    QCOMPARE(server_->scalar(QStringLiteral("SELECT DESCRICAO FROM VEICULOS")).toString(), QStringLiteral("Fusca - 2010"));
}

void ServerWindowsTest::secondWindowUpdatesOnceItHasSeenTheVehicle()
{
    first_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    OPEN_WINDOW(*first_, *server_);
    QVERIFY(typeVehicle(*first_, {QStringLiteral("DDD-4444"), QStringLiteral("Fusca")}));
    QVERIFY(first_->command(clickSave()).ok);

    second_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    OPEN_WINDOW(*second_, *server_);
    QCOMPARE(second_->command({QStringLiteral("text"), QStringLiteral("EMarca")}).value, QStringLiteral("Fusca"));
    QVERIFY(second_->command({QStringLiteral("set"), QStringLiteral("EMarca"), QStringLiteral("Gol")}).ok);
    const DriverClient::Reply b = second_->command(clickSave());
    QVERIFY2(b.ok && b.boxes.isEmpty(), qPrintable(b.value + b.boxes.join(QLatin1Char('\n'))));

    QCOMPARE(server_->count(), 1);
    QCOMPARE(server_->scalar(QStringLiteral("SELECT MARCA_MODELO FROM VEICULOS")).toString(), QStringLiteral("Gol"));
}

void ServerWindowsTest::saveWaitsForAnUncommittedChange_data()
{
    QTest::addColumn<bool>("otherCommits");
    QTest::addColumn<QString>("storedMake");
    QTest::newRow("the other commits: update conflict") << true << QStringLiteral("Outro");
    QTest::newRow("the other rolls back: the save goes through") << false << QStringLiteral("Novo");
}

void ServerWindowsTest::saveWaitsForAnUncommittedChange()
{
    QFETCH(bool, otherCommits);
    QFETCH(QString, storedMake);

    QVERIFY_THROWS_NO_EXCEPTION(server_->execute(QStringLiteral("INSERT INTO VEICULOS (PLACA, MARCA_MODELO, ANO_FABRICACAO, ANO_MODELO, TANQUE) "
                                    "VALUES ('EEE-5555', 'Velho', 2000, 2000, 40)")));
    first_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    OPEN_WINDOW(*first_, *server_);
    QCOMPARE(first_->command({QStringLiteral("text"), QStringLiteral("EPlaca")}).value, QStringLiteral("EEE-5555"));

    std::unique_ptr<ServerSession> other;
    QVERIFY_THROWS_NO_EXCEPTION(other = std::make_unique<ServerSession>(*server_));
    QVERIFY_THROWS_NO_EXCEPTION(
        other->execute(QStringLiteral("UPDATE VEICULOS SET MARCA_MODELO = 'Outro' WHERE PLACA = 'EEE-5555'")));

    QVERIFY(first_->command({QStringLiteral("set"), QStringLiteral("EMarca"), QStringLiteral("Novo")}).ok);
    first_->send(clickSave());
    // Firebird's default: the save waits on the row that the other holds.
    QVERIFY2(!first_->replied(1500), "the save did not wait for the other transaction");
    if (otherCommits)
        QVERIFY_THROWS_NO_EXCEPTION(other->commit());
    else
        QVERIFY_THROWS_NO_EXCEPTION(other->rollback());
    const DriverClient::Reply saved = first_->collect();
    QVERIFY2(saved.ok, qPrintable(saved.value));

    if (otherCommits) {
        QCOMPARE(saved.boxes.size(), 1);
        QVERIFY2(saved.boxes[0].contains(QLatin1String("update conflicts with concurrent update")),
                 qPrintable(saved.boxes[0]));
        const QString log = first_->errorLog();
        QVERIFY2(log.contains(QLatin1String("update conflicts with concurrent update")), qPrintable(log));
        QVERIFY(log.contains(QLatin1String("Objeto com foco")));
    } else {
        QVERIFY2(saved.boxes.isEmpty(), qPrintable(saved.boxes.join(QLatin1Char('\n'))));
        QVERIFY(!QFile::exists(first_->errorLogPath()));
    }
    // One whole row: either the other's change or ours, never a mixture.
    QCOMPARE(server_->count(), 1);
    QCOMPARE(server_->scalar(QStringLiteral("SELECT MARCA_MODELO FROM VEICULOS")).toString(), storedMake);
    QCOMPARE(server_->scalar(QStringLiteral("SELECT TANQUE FROM VEICULOS")).toInt(), 40);
    QCOMPARE(server_->scalar(QStringLiteral("SELECT DESCRICAO FROM VEICULOS")).toString(),
             otherCommits ? QString() : QStringLiteral("Novo - 2000"));
}

void ServerWindowsTest::browseSeesOtherWindowsChangeAfterOwnSave()
{
    QVERIFY_THROWS_NO_EXCEPTION(server_->execute(QStringLiteral("INSERT INTO VEICULOS (PLACA, MARCA_MODELO, ANO_FABRICACAO, ANO_MODELO, TANQUE) "
                                    "VALUES ('FFF-6666', 'Fusca', 1980, 1980, 40)")));
    first_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    second_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    OPEN_WINDOW(*first_, *server_);
    OPEN_WINDOW(*second_, *server_);

    QVERIFY(second_->command({QStringLiteral("set"), QStringLiteral("EMarca"), QStringLiteral("Brasilia")}).ok);
    QVERIFY(second_->command(clickSave()).ok);

    // The first window keeps the snapshot it opened with...
    QVERIFY(first_->command({QStringLiteral("click"), QStringLiteral("BtPrimeiro")}).ok);
    QCOMPARE(first_->command({QStringLiteral("text"), QStringLiteral("EMarca")}).value, QStringLiteral("Fusca"));
    // ...until its own next save refreshes the browse.
    QVERIFY(typeVehicle(*first_, {QStringLiteral("GGG-7777"), QStringLiteral("Kombi")}));
    const DriverClient::Reply saved = first_->command(clickSave());
    QVERIFY2(saved.ok && saved.boxes.isEmpty(), qPrintable(saved.value + saved.boxes.join(QLatin1Char('\n'))));
    QVERIFY(first_->command({QStringLiteral("click"), QStringLiteral("BtPrimeiro")}).ok);
    QCOMPARE(first_->command({QStringLiteral("text"), QStringLiteral("EPlaca")}).value, QStringLiteral("FFF-6666"));
    QCOMPARE(first_->command({QStringLiteral("text"), QStringLiteral("EMarca")}).value, QStringLiteral("Brasilia"));
    QCOMPARE(server_->count(), 2);
}

QTEST_MAIN(ServerWindowsTest)
#include "test_server_windows.moc"
