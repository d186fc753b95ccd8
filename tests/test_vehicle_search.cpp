// Finding vehicles by part of what the user remembers, on the search's own
// attachments and threads.
#include "registry/db/database_error.h"
#include "registry/db/statement_cancel.h"
#include "registry/fleet/vehicle_search.h"
#include "support/db_session.h"
#include "support/temp_database.h"

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <map>
#include <memory>
#include <thread>

namespace {

// Only a user name goes into the connection options; the tests that need a working database take
// it from the database they opened.
QStringList credentials(const TempDatabase& database)
{
    return {QStringLiteral("user_name=") + database.user()};
}

// The result's own order is kept, so comparing with a list of plates checks the order as well as
// which vehicles were found.
QStringList platesOf(const VehicleSearchResult& result)
{
    QStringList plates;
    for (const FoundVehicle& vehicle : result.vehicles)
        plates.append(vehicle.plate);
    return plates;
}

// The one result the search gives for `typed`.
VehicleSearchResult searchOnce(VehicleSearch& search, const QString& typed)
{
    // Both spies are in place before the search starts, so no signal can slip by. wait() counts
    // only signals that arrive while it runs, so this relies on the result coming through the
    // event loop and not from within search().
    QSignalSpy found(&search, &VehicleSearch::found);
    QSignalSpy failed(&search, &VehicleSearch::failed);
    search.search(typed);
    if (!found.wait(20000) || !failed.isEmpty()) {
        qWarning() << "search failed:" << failed;
        return {};
    }
    return found.takeFirst().at(0).value<VehicleSearchResult>();
}

// The four vehicles overlap on purpose: "jo" is in a plate (JOA-0001), an owner (JOÃO) and drivers
// (josé, Joao). They mix accents, letter case and NULL columns, so one fleet serves nearly all the
// rows of the table. Their number is checked in findsByAnyField, so a fifth vehicle here needs
// that count changed too.
void addVehicles(TempDatabase& database)
{
    database.insertVehicle({{"PLACA", "ABC-1234"}, {"PROPRIETARIO", "TRANSPORTES SUL"}, {"MARCA_MODELO", "VW GOL"}, {"MOTORISTA_RESPONSAVEL", "PEDRO"}, {"CHASSI", "9BWZZZ377VT004251"}, {"RENAVAM", "00123456789"}});
    database.insertVehicle({{"PLACA", "JOA-0001"}, {"PROPRIETARIO", "ANA"}, {"MARCA_MODELO", "FIAT UNO"}, {"MOTORISTA_RESPONSAVEL", "MARIA"}});
    database.insertVehicle({{"PLACA", "KLM-5678"}, {"PROPRIETARIO", "JOÃO DA CONCEIÇÃO"}, {"MARCA_MODELO", "Fiat Strada"}, {"MOTORISTA_RESPONSAVEL", "josé"}, {"CHASSI", "8AP17816LK1234567"}, {"RENAVAM", "98765432100"}});
    database.insertVehicle({{"PLACA", "XYZ-9999"}, {"PROPRIETARIO", QVariant()}, {"MARCA_MODELO", QVariant()}, {"MOTORISTA_RESPONSAVEL", "Sebastião Joao"}, {"CHASSI", QVariant()}, {"RENAVAM", QVariant()}});
}

} // namespace

// Tests that change vehicles or need many of them build their own TempDatabase; only the table of
// texts shares a fleet, which has to stay as it was filled. The last constructor argument of
// VehicleSearch is the number of parts, and the expected results do not depend on it.
class TestVehicleSearch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void findsByAnyField_data();
    void findsByAnyField();
    void platesBeginningWithTheTextComeFirst();
    void narrowingFindsWhatAFreshSearchFinds();
    void anotherUsersChangeIsFoundByTheNextKey();
    void showsAtMostTwoHundred_data();
    void showsAtMostTwoHundred();
    void onlyTheLatestSearchIsGiven();
    void aBrokenDatabaseIsReported();
    void cancelStopsARunningStatement();
    void textsAroundTheSearch_data();
    void textsAroundTheSearch();

private:
    // One fleet for the table of texts, searched in one part and in three.
    std::unique_ptr<TempDatabase> fleet_;
    // Keyed by the number of parts, 1 or 3, the same value that the rows carry in their "parts"
    // column.
    std::map<int, std::unique_ptr<VehicleSearch>> searches_;
};

void TestVehicleSearch::initTestCase()
{
    fleet_ = std::make_unique<TempDatabase>();
    addVehicles(*fleet_);
    // A part count used in findsByAnyField_data must be listed here as well, since the test looks
    // its search up with at(), which throws for a missing key.
    for (const int parts : {1, 3})
        searches_[parts] = std::make_unique<VehicleSearch>(fleet_->path(), credentials(*fleet_), parts);
}

void TestVehicleSearch::cleanupTestCase()
{
    // The searches go first because they work on the database file that fleet_ owns.
    searches_.clear();
    fleet_.reset();
}

// Each row runs once per part count with the same expected values, so splitting the work must not
// change what is found or its order. "plates" and "fields" run in parallel: the n-th field tells
// where the n-th plate's vehicle matched.
void TestVehicleSearch::findsByAnyField_data()
{
    QTest::addColumn<int>("parts");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("plates");
    QTest::addColumn<QList<int>>("fields");

    const QList<int> partCounts{1, 3};
    for (const int parts : partCounts) {
        // The part count goes into the row's name so that the two runs of a text can be told apart
        // in the test output.
        const auto row = [parts](const char* name) -> QTestData& { return QTest::addRow("%s, %d parts", name, parts); };
        row("plate with hyphen") << parts << "ABC-1234" << QStringList{"ABC-1234"} << QList<int>{int(FoundIn::Plate)};
        row("plate without hyphen, lower case") << parts << "abc1234" << QStringList{"ABC-1234"} << QList<int>{int(FoundIn::Plate)};
        // The text spans the hyphen of ABC-1234, so it is found only if the stored plate is
        // compared without its hyphen.
        row("middle of the plate") << parts << "C12" << QStringList{"ABC-1234"} << QList<int>{int(FoundIn::Plate)};
        // The plate that begins with it first, then the others in plate order.
        row("accents and case ignored") << parts << "joao" << QStringList{"KLM-5678", "XYZ-9999"}
                                        << QList<int>{int(FoundIn::Owner), int(FoundIn::Driver)};
        // KLM-5678 holds "jo" both in its owner JOÃO and in its driver josé; Owner is the field
        // expected, so the owner takes precedence over the driver.
        row("plate beginning, then plate order") << parts << "jo" << QStringList{"JOA-0001", "KLM-5678", "XYZ-9999"}
                                                 << QList<int>{int(FoundIn::Plate), int(FoundIn::Owner), int(FoundIn::Driver)};
        row("accent typed, none stored") << parts << "Sebastiao" << QStringList{"XYZ-9999"} << QList<int>{int(FoundIn::Driver)};
        row("accent typed and stored") << parts << "CONCEIÇÃO" << QStringList{"KLM-5678"} << QList<int>{int(FoundIn::Owner)};
        row("make and model") << parts << "strada" << QStringList{"KLM-5678"} << QList<int>{int(FoundIn::MakeModel)};
        row("driver") << parts << "JOSE" << QStringList{"KLM-5678"} << QList<int>{int(FoundIn::Driver)};
        row("chassis") << parts << "zzz377" << QStringList{"ABC-1234"} << QList<int>{int(FoundIn::Chassis)};
        row("renavam") << parts << "6543210" << QStringList{"KLM-5678"} << QList<int>{int(FoundIn::Renavam)};
        // The owner ends in SUL with no blank after it, so this matches only once the blanks
        // around the text are dropped.
        row("owner") << parts << " sul " << QStringList{"ABC-1234"} << QList<int>{int(FoundIn::Owner)};
        row("nothing holds it") << parts << "QWERTY" << QStringList{} << QList<int>{};
        // The text never becomes part of the statement.
        row("quotes") << parts << "'; DELETE FROM VEICULOS; --" << QStringList{} << QList<int>{};
        // Taken as a LIKE pattern, this would match vehicles; taken as plain text, no column holds
        // it.
        row("SQL wildcards") << parts << "%" << QStringList{} << QList<int>{};
        row("longer than any column") << parts << QString(60, QLatin1Char('A')) << QStringList{} << QList<int>{};
        // These 17 characters exceed the 8 of a plate and the 11 of a RENAVAM in this fleet. The
        // columns too short to hold the text must not keep the owner from being found.
        row("longer than the short columns") << parts << "JOÃO DA CONCEIÇÃO" << QStringList{"KLM-5678"} << QList<int>{int(FoundIn::Owner)};
        // These characters have no Windows-1252 byte; the search has to find nothing rather than a
        // wrong match.
        row("beyond Windows-1252") << parts << "日本" << QStringList{} << QList<int>{};
    }
}

void TestVehicleSearch::findsByAnyField()
{
    QFETCH(int, parts);
    QFETCH(QString, typed);
    QFETCH(QStringList, plates);
    QFETCH(QList<int>, fields);

    const VehicleSearchResult result = searchOnce(*searches_.at(parts), typed);

    QCOMPARE(platesOf(result), plates);
    QList<int> foundIn;
    for (const FoundVehicle& vehicle : result.vehicles)
        foundIn.append(int(vehicle.foundIn));
    QCOMPARE(foundIn, fields);
    QVERIFY(!result.more);
    // The fleet is shared by the rows, so this also shows that the row with the quoted DELETE
    // removed nothing.
    QCOMPARE(fleet_->scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS")).toInt(), 4);

    // Matching ignores accents and case, but the vehicle is given back as it was stored. The index
    // from plates is valid in the result because the comparison above leaves the test when the two
    // lists differ.
    if (plates.contains(QStringLiteral("KLM-5678"))) {
        const FoundVehicle& klm = result.vehicles[plates.indexOf(QStringLiteral("KLM-5678"))];
        QCOMPARE(klm.owner, QStringLiteral("JOÃO DA CONCEIÇÃO"));
        QCOMPARE(klm.makeModel, QStringLiteral("Fiat Strada"));
        QCOMPARE(klm.driver, QStringLiteral("josé"));
    }
}

void TestVehicleSearch::platesBeginningWithTheTextComeFirst()
{
    TempDatabase database;
    // Inserted out of plate order, so the expected order cannot come from the order of storage.
    // For "ab", ABA and ABD begin with it and lead; AAB, BBB (through its owner ABEL) and XAB only
    // contain it and follow in plate order.
    for (const char* plate : {"XAB-0001", "ABD-0002", "ABA-0003", "CCC-0001", "AAB-0001"})
        database.insertVehicle({{"PLACA", plate}});
    database.insertVehicle({{"PLACA", "BBB-0001"}, {"PROPRIETARIO", "ABEL"}});
    database.insertVehicle({{"PLACA", "DDD-0001"}, {"PROPRIETARIO", "NINGUÉM"}});
    VehicleSearch search(database.path(), credentials(database), 2);

    QCOMPARE(platesOf(searchOnce(search, "ab")),
             (QStringList{"ABA-0003", "ABD-0002", "AAB-0001", "BBB-0001", "XAB-0001"}));
    QCOMPARE(platesOf(searchOnce(search, "ABA0")), QStringList{"ABA-0003"});
}

void TestVehicleSearch::narrowingFindsWhatAFreshSearchFinds()
{
    // At most 156 vehicles are ever stored here, fewer than the 200 a result shows, so whole lists
    // are compared and no difference can hide behind the cut.
    TempDatabase database;
    addVehicles(database);
    database.insertNumberedVehicles(150);
    database.insertVehicle({{"PLACA", "JOS-0001"}, {"PROPRIETARIO", "ZÉ"}});
    // One search keeps whatever it remembers from key to key; the other is made to start over
    // before each text. Both must give the same result.
    VehicleSearch typing(database.path(), credentials(database), 1);
    VehicleSearch fresh(database.path(), credentials(database), 1);

    // Typed one key after the other, with a step back and a vehicle saved
    // between two keys of a wider text.
    int step = 0;
    for (const char* text : {"z", "zz", "zz0", "zz01", "zz014", "j", "jo", "joa", "joao", "jo", "jos", "josé", "o", "S"}) {
        // The tenth text is the step back from "joao" to "jo". The new vehicle's driver JOSUÉ
        // matches it, so a list remembered from the first "jo" would lack this vehicle. With 155
        // vehicles stored by then, its plate is NEW-155.
        if (++step == 10)
            database.insertVehicle({{"PLACA", QStringLiteral("NEW-%1").arg(database.scalar("SELECT COUNT(*) FROM VEICULOS").toInt())}, {"MOTORISTA_RESPONSAVEL", "JOSUÉ"}});
        const VehicleSearchResult typed = searchOnce(typing, QString::fromUtf8(text));
        // A text no vehicle holds first: the fresh search looks at them all.
        searchOnce(fresh, QStringLiteral("~~"));
        const VehicleSearchResult expected = searchOnce(fresh, QString::fromUtf8(text));
        QCOMPARE(typed.vehicles, expected.vehicles);
        QCOMPARE(typed.more, expected.more);
    }
}

void TestVehicleSearch::anotherUsersChangeIsFoundByTheNextKey()
{
    TempDatabase database;
    addVehicles(database);
    VehicleSearch search(database.path(), credentials(database), 1);
    QCOMPARE(platesOf(searchOnce(search, "pedro")), QStringList{"ABC-1234"});

    // Each saved by another attachment right before the next key.
    database.execute(QStringLiteral("UPDATE VEICULOS SET MOTORISTA_RESPONSAVEL = 'PAULO' WHERE PLACA = 'ABC-1234'"));
    // The same text is searched again, so the previous answer may not simply be repeated: the
    // driver is no longer PEDRO.
    QCOMPARE(platesOf(searchOnce(search, "pedro")), QStringList());
    QCOMPARE(platesOf(searchOnce(search, "paulo")), QStringList{"ABC-1234"});
    database.execute(QStringLiteral("DELETE FROM VEICULOS WHERE PLACA = 'ABC-1234'"));
    QCOMPARE(platesOf(searchOnce(search, "paulo")), QStringList());
    // A longer text is looked for in the whole fleet, not only among what
    // the shorter one found a moment ago.
    QCOMPARE(platesOf(searchOnce(search, "pa")), QStringList());
    database.insertVehicle({{"PLACA", "PAU-0001"}});
    QCOMPARE(platesOf(searchOnce(search, "pau")), QStringList{"PAU-0001"});
}

// Numbered plates start at ZZZ-0000, so "ZZZ" begins them while "ZZ0" matches from the second
// letter across the hyphen. 200 fills the list exactly and leaves nothing more; 201 is the first
// count to set "more". With several parts the limit holds for the joined list, not for each part.
void TestVehicleSearch::showsAtMostTwoHundred_data()
{
    QTest::addColumn<int>("vehicles");
    QTest::addColumn<int>("parts");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("more");

    QTest::newRow("200, beginning") << 200 << 1 << "ZZZ" << false;
    QTest::newRow("201, beginning") << 201 << 1 << "ZZZ" << true;
    QTest::newRow("201, beginning, 4 parts") << 201 << 4 << "ZZZ" << true;
    QTest::newRow("200, inside") << 200 << 3 << "ZZ0" << false;
    QTest::newRow("450, inside, 3 parts") << 450 << 3 << "ZZ0" << true;
}

void TestVehicleSearch::showsAtMostTwoHundred()
{
    QFETCH(int, vehicles);
    QFETCH(int, parts);
    QFETCH(QString, typed);
    QFETCH(bool, more);

    TempDatabase database;
    database.insertNumberedVehicles(vehicles);
    VehicleSearch search(database.path(), credentials(database), parts);
    const VehicleSearchResult result = searchOnce(search, typed);

    QCOMPARE(result.vehicles.size(), std::min(vehicles, 200));
    QCOMPARE(result.more, more);
    // In plate order, from the first plate on.
    QStringList sorted = platesOf(result);
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(platesOf(result), sorted);
    // Together with the sorted order, this shows that a list cut at 200 starts at the lowest
    // plate, whichever part finished first.
    QCOMPARE(result.vehicles.first().plate, QStringLiteral("ZZZ-0000"));
}

void TestVehicleSearch::onlyTheLatestSearchIsGiven()
{
    TempDatabase database;
    database.insertNumberedVehicles(300);
    addVehicles(database);
    VehicleSearch search(database.path(), credentials(database), 2);
    QSignalSpy found(&search, &VehicleSearch::found);

    // The texts are sent without returning to the event loop in between, so each one replaces the
    // search before it.
    for (const char* typed : {"Z", "ZZ", "ZZZ", "j", "jo", "joa", "joao"})
        search.search(QString::fromUtf8(typed));
    QVERIFY(found.wait(20000));
    // Leaves time for a late result of a replaced search to arrive, which would raise the count
    // above one.
    QTest::qWait(200);
    QCOMPARE(found.size(), 1);
    const auto result = found.takeFirst().at(0).value<VehicleSearchResult>();
    QCOMPARE(result.text, QStringLiteral("joao"));
    QCOMPARE(platesOf(result), (QStringList{"KLM-5678", "XYZ-9999"}));

    // Emptied: an empty result, also for a search still running.
    search.search(QStringLiteral("Z"));
    // Blanks and hyphens alone leave no text to search, so this counts as an emptied field.
    // takeFirst() above cleared the spy, so the count starts from zero again.
    search.search(QStringLiteral(" - "));
    QVERIFY(found.wait(20000));
    QTest::qWait(200);
    QCOMPARE(found.size(), 1);
    QVERIFY(found.takeFirst().at(0).value<VehicleSearchResult>().vehicles.isEmpty());
}

void TestVehicleSearch::aBrokenDatabaseIsReported()
{
    const QTemporaryDir folder;
    // The folder is new and holds no such file, so the attachment cannot be opened. The error must
    // come as a signal carrying the text and a message.
    VehicleSearch search(folder.filePath(QStringLiteral("none.fdb")), {QStringLiteral("user_name=SYSDBA")}, 2);
    QSignalSpy failed(&search, &VehicleSearch::failed);
    search.search(QStringLiteral("abc"));
    QVERIFY(failed.wait(20000));
    QCOMPARE(failed.first().at(0).toString(), QStringLiteral("abc"));
    QVERIFY(!failed.first().at(1).toString().isEmpty());
}

void TestVehicleSearch::cancelStopsARunningStatement()
{
    TempDatabase database;
    DbSession session(database.path(), database.user());
    StatementCancel cancel;
    cancel.watch(session.connection);
    // Joining the system table to itself four times yields the fourth power of its row count,
    // which keeps the statement running long enough to be cancelled.
    session.query.addSql(QStringLiteral("SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D"));

    // Written by the thread and read by the loop below, hence atomic; "cancelled" is read only
    // after join(), which orders the two accesses.
    std::atomic<bool> finished = false;
    bool cancelled = false;
    std::thread running([&] {
        try {
            session.query.open();
        } catch (const EDatabaseError& error) {
            cancelled = error.fault() == DatabaseFault::Cancelled;
        }
        finished = true;
    });
    // A cancel before the statement runs stops nothing; it is sent again.
    for (int i = 0; i < 500 && !finished; ++i) {
        cancel.cancel();
        QTest::qWait(20);
    }
    running.join();
    QVERIFY(cancelled);

    // The attachment serves the next statement.
    session.query.close();
    session.query.clearSql();
    session.query.addSql(QStringLiteral("SELECT COUNT(*) FROM VEICULOS"));
    // A leftover cancel is forgiven once; a second one, or any other error, fails the test.
    for (int attempt = 0;; ++attempt) {
        try {
            session.query.open();
            break;
        } catch (const EDatabaseError& error) {
            // The last cancel may have found nothing running, and stops this.
            QVERIFY(error.fault() == DatabaseFault::Cancelled && attempt == 0);
        }
    }
    QCOMPARE(session.query.field(0).asInteger(), 0);
    // Ends the watch while the session's connection still exists.
    cancel.forget();
}

void TestVehicleSearch::textsAroundTheSearch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("searched");

    QTest::newRow("blanks around") << "  joao "
                                   << "joao";
    QTest::newRow("hyphen alone") << "-"
                                  << "";
    QTest::newRow("blanks and hyphens") << " - -- "
                                        << "";
    // Hyphens are dropped only when nothing else was typed.
    QTest::newRow("hyphen kept") << "ABC-"
                                 << "ABC-";
}

void TestVehicleSearch::textsAroundTheSearch()
{
    QFETCH(QString, typed);
    QFETCH(QString, searched);
    QCOMPARE(searchedText(typed), searched);
}

// No widgets are needed, but the application's event loop is, since the spies wait in it.
QTEST_GUILESS_MAIN(TestVehicleSearch)
#include "test_vehicle_search.moc"
