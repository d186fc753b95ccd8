// Several module windows, each in a process of its own, on one database over
// a real Firebird server.
#include "server/server_test_helpers.h"

#include <QLocale>
#include <memory>

// Tests how saves from separate module windows meet on one server. Each test gets a fresh server,
// drives one or two windows by commands sent to their processes, and then checks both the stored
// row, read straight from the server, and the modal boxes that came back with the replies. Windows
// must be open before the competing change for a conflict to arise, so the order of opening,
// typing and saving is what sets each case apart.
class ServerWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void simultaneousSavesOfDifferentVehicles();
    // Qt Test finds the rows for a test in the slot of the same name with _data added, and runs
    // the test once for each row.
    void sameVehicleSavedOneAfterTheOther_data();
    void sameVehicleSavedOneAfterTheOther();
    void secondWindowUpdatesOnceItHasSeenTheVehicle();
    void saveWaitsForAnUncommittedChange_data();
    void saveWaitsForAnUncommittedChange();
    void browseSeesOtherWindowsChangeAfterOwnSave();

private:
    // Kept as members, not locals, because a failed check returns from the test at once and
    // cleanup() must still find them. The server comes first, so that it is also destroyed last.
    std::unique_ptr<FirebirdServer> server_;
    std::unique_ptr<DriverClient> first_;
    std::unique_ptr<DriverClient> second_;
};

void ServerWindowsTest::initTestCase()
{
    // Sets this process only; each driver process sets the same locale for itself.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

void ServerWindowsTest::init()
{
    // An exception must not escape a test slot, so a server that fails to start is turned into an
    // ordinary test failure.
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
    // Both windows open before either saves, so neither has read the other's vehicle.
    OPEN_WINDOW(*first_, *server_);
    OPEN_WINDOW(*second_, *server_);
    QVERIFY(typeVehicle(*first_, {QStringLiteral("AAA-1111"), QStringLiteral("Fusca")}));
    QVERIFY(typeVehicle(*second_, {QStringLiteral("BBB-2222"), QStringLiteral("Gol")}));

    // Sent without waiting for a reply, so that both saves can be under way together; command()
    // for the first would finish it before the second began.
    first_->send(clickSave());
    second_->send(clickSave());
    const DriverClient::Reply a = first_->collect();
    const DriverClient::Reply b = second_->collect();
    // An unexpected box does not make the reply fail, since the driver answers it and carries on,
    // so the list of boxes is checked too.
    QVERIFY2(a.ok && a.boxes.isEmpty(), qPrintable(a.value + a.boxes.join(QLatin1Char('\n'))));
    QVERIFY2(b.ok && b.boxes.isEmpty(), qPrintable(b.value + b.boxes.join(QLatin1Char('\n'))));

    QCOMPARE(server_->count(), 2);
    QCOMPARE(server_->scalar(QStringLiteral("SELECT MARCA_MODELO FROM VEICULOS WHERE PLACA = 'AAA-1111'")).toString(),
             QStringLiteral("Fusca"));
    // The save builds the description from make and year, here "Gol" and 2010.
    QCOMPARE(server_->scalar(QStringLiteral("SELECT DESCRICAO FROM VEICULOS WHERE PLACA = 'BBB-2222'")).toString(),
             QStringLiteral("Gol - 2010"));
}

void ServerWindowsTest::sameVehicleSavedOneAfterTheOther_data()
{
    // The answer is the object name of the button that the driver clicks in the box.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("storedDescription");
    QTest::addColumn<QString>("shownMake");
    QTest::newRow("Sim: the second window's values") << "ButtonYes"
                                                     << "Gol - 2010"
                                                     << "Gol";
    QTest::newRow("Não: the first save stands, the input stays") << "ButtonNo"
                                                                 << "Fusca - 2010"
                                                                 << "Gol";
}

void ServerWindowsTest::sameVehicleSavedOneAfterTheOther()
{
    QFETCH(QString, answer);
    QFETCH(QString, storedDescription);
    QFETCH(QString, shownMake);

    first_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    second_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    OPEN_WINDOW(*first_, *server_);
    OPEN_WINDOW(*second_, *server_);
    QVERIFY(typeVehicle(*first_, {QStringLiteral("CCC-3333"), QStringLiteral("Fusca")}));
    QVERIFY(typeVehicle(*second_, {QStringLiteral("CCC-3333"), QStringLiteral("Gol")}));

    const DriverClient::Reply a = first_->command(clickSave());
    QVERIFY2(a.ok && a.boxes.isEmpty(), qPrintable(a.value + a.boxes.join(QLatin1Char('\n'))));
    // The second window's list was read before the first stored the plate;
    // the save looks at the stored rows and asks before it writes over them.
    QVERIFY(second_->command({QStringLiteral("answer"), answer}).ok);
    // The driver answers the box while this click is still running, so the answer has to be set
    // beforehand, and the box arrives in the same reply.
    const DriverClient::Reply b = second_->command(clickSave());
    QVERIFY2(b.ok, qPrintable(b.value));
    // Exactly one box, as title and text joined by a bar.
    QCOMPARE(b.boxes, QStringList{QStringLiteral("Confirmação|") + replaceBox(QStringLiteral("CCC-3333"))});
    QVERIFY(!QFile::exists(second_->errorLogPath()));

    // With a single row proved, the query below needs no WHERE.
    QCOMPARE(server_->count(), 1);
    QCOMPARE(server_->scalar(QStringLiteral("SELECT DESCRICAO FROM VEICULOS")).toString(), storedDescription);
    // After "Não" the field and the table differ: the row holds "Fusca - 2010" while the window
    // still shows "Gol".
    QCOMPARE(second_->command({QStringLiteral("text"), QStringLiteral("EMarca")}).value, shownMake);
}

void ServerWindowsTest::secondWindowUpdatesOnceItHasSeenTheVehicle()
{
    first_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    OPEN_WINDOW(*first_, *server_);
    QVERIFY(typeVehicle(*first_, {QStringLiteral("DDD-4444"), QStringLiteral("Fusca")}));
    // This save ends before the second window opens, so that window reads the stored row.
    QVERIFY(first_->command(clickSave()).ok);

    second_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    OPEN_WINDOW(*second_, *server_);
    // Proves that the second window has loaded the first one's values; only then does saving
    // without a question count as right.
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
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("storedMake");
    QTest::addColumn<QString>("storedDescription");
    QTest::newRow("the other commits, Sim: this window's values") << true << "ButtonYes"
                                                                  << "Novo"
                                                                  << "Novo - 2000";
    // The description stays empty because neither the INSERT nor the other session's UPDATE sets
    // it.
    QTest::newRow("the other commits, Não: the other's change") << true << "ButtonNo"
                                                                << "Outro"
                                                                << "";
    // No box is expected here. "Não" is set so that a box shown by mistake would also keep "Novo"
    // from being stored.
    QTest::newRow("the other rolls back: the save goes through") << false << "ButtonNo"
                                                                 << "Novo"
                                                                 << "Novo - 2000";
}

void ServerWindowsTest::saveWaitsForAnUncommittedChange()
{
    QFETCH(bool, otherCommits);
    QFETCH(QString, answer);
    QFETCH(QString, storedMake);
    QFETCH(QString, storedDescription);

    QVERIFY_THROWS_NO_EXCEPTION(server_->execute(QStringLiteral("INSERT INTO VEICULOS (PLACA, MARCA_MODELO, ANO_FABRICACAO, ANO_MODELO, TANQUE) "
                                                                "VALUES ('EEE-5555', 'Velho', 2000, 2000, 40)")));
    first_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    OPEN_WINDOW(*first_, *server_);
    // The window must stand on the inserted row, so that the new make typed later changes this
    // vehicle.
    QCOMPARE(first_->command({QStringLiteral("text"), QStringLiteral("EPlaca")}).value, QStringLiteral("EEE-5555"));
    QVERIFY(first_->command({QStringLiteral("answer"), answer}).ok);

    // A local, so its attachment is gone before cleanup() stops the server, even when a check
    // fails midway.
    std::unique_ptr<ServerSession> other;
    QVERIFY_THROWS_NO_EXCEPTION(other = std::make_unique<ServerSession>(*server_));
    QVERIFY_THROWS_NO_EXCEPTION(
        other->execute(QStringLiteral("UPDATE VEICULOS SET MARCA_MODELO = 'Outro' WHERE PLACA = 'EEE-5555'")));

    QVERIFY(first_->command({QStringLiteral("set"), QStringLiteral("EMarca"), QStringLiteral("Novo")}).ok);
    // command() would block here for good: the save waits for a transaction that only this test
    // can end.
    first_->send(clickSave());
    // Firebird's default: the save waits on the row that the other holds.
    QVERIFY2(!first_->replied(1500), "the save did not wait for the other transaction");
    // A commit leaves "Outro" in the row, which the window has not seen, so it asks. A rollback
    // leaves "Velho", as the window read it, so there is nothing to ask.
    if (otherCommits)
        QVERIFY_THROWS_NO_EXCEPTION(other->commit());
    else
        QVERIFY_THROWS_NO_EXCEPTION(other->rollback());
    const DriverClient::Reply saved = first_->collect();
    QVERIFY2(saved.ok, qPrintable(saved.value));

    // The server's update conflict is not the user's business: the save
    // looks again, finds the other's change and asks.
    QCOMPARE(saved.boxes, otherCommits ? QStringList{QStringLiteral("Confirmação|") + kChangedBox} : QStringList());
    QVERIFY(!QFile::exists(first_->errorLogPath()));
    // One whole row: either the other's change or ours, never a mixture.
    QCOMPARE(server_->count(), 1);
    QCOMPARE(server_->scalar(QStringLiteral("SELECT MARCA_MODELO FROM VEICULOS")).toString(), storedMake);
    // Neither side changed the tank, so the inserted 40 must survive.
    QCOMPARE(server_->scalar(QStringLiteral("SELECT TANQUE FROM VEICULOS")).toInt(), 40);
    // Make and description must come from the same writer: "Outro" beside "Novo - 2000" would be a
    // mixture.
    QCOMPARE(server_->scalar(QStringLiteral("SELECT DESCRICAO FROM VEICULOS")).toString(), storedDescription);
    // Here "Não" brings the other's "Outro" into the field, unlike the test with two new vehicles,
    // where the typed input stays.
    QCOMPARE(first_->command({QStringLiteral("text"), QStringLiteral("EMarca")}).value, storedMake);
}

void ServerWindowsTest::browseSeesOtherWindowsChangeAfterOwnSave()
{
    QVERIFY_THROWS_NO_EXCEPTION(server_->execute(QStringLiteral("INSERT INTO VEICULOS (PLACA, MARCA_MODELO, ANO_FABRICACAO, ANO_MODELO, TANQUE) "
                                                                "VALUES ('FFF-6666', 'Fusca', 1980, 1980, 40)")));
    first_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    second_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    OPEN_WINDOW(*first_, *server_);
    OPEN_WINDOW(*second_, *server_);

    // No plate is typed, so this edits the FFF-6666 row that the window loaded on opening.
    QVERIFY(second_->command({QStringLiteral("set"), QStringLiteral("EMarca"), QStringLiteral("Brasilia")}).ok);
    QVERIFY(second_->command(clickSave()).ok);

    // The first window keeps the snapshot it opened with...
    QVERIFY(first_->command({QStringLiteral("click"), QStringLiteral("BtPrimeiro")}).ok);
    QCOMPARE(first_->command({QStringLiteral("text"), QStringLiteral("EMarca")}).value, QStringLiteral("Fusca"));
    // ...until its own next save refreshes the browse.
    QVERIFY(typeVehicle(*first_, {QStringLiteral("GGG-7777"), QStringLiteral("Kombi")}));
    const DriverClient::Reply saved = first_->command(clickSave());
    QVERIFY2(saved.ok && saved.boxes.isEmpty(), qPrintable(saved.value + saved.boxes.join(QLatin1Char('\n'))));
    // The save concerned GGG-7777, so the browse has to go back to the first plate to show the
    // other window's change.
    QVERIFY(first_->command({QStringLiteral("click"), QStringLiteral("BtPrimeiro")}).ok);
    QCOMPARE(first_->command({QStringLiteral("text"), QStringLiteral("EPlaca")}).value, QStringLiteral("FFF-6666"));
    QCOMPARE(first_->command({QStringLiteral("text"), QStringLiteral("EMarca")}).value, QStringLiteral("Brasilia"));
    // The first window's save added a row and left FFF-6666 in place.
    QCOMPARE(server_->count(), 2);
}

QTEST_MAIN(ServerWindowsTest)
#include "test_server_windows.moc"
