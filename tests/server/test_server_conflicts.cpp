// Two module windows on one vehicle over a real Firebird server: a change
// or delete by one is never overwritten by the other without a question, a
// window's list does not decide what is stored, and open windows hold back
// no garbage collection.
#include "registry/fleet/concurrent_change.h"
#include "server/server_test_helpers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <memory>

namespace {

// Drives one or two module windows, each in its own process, against a server that is new for each
// test row. A window keeps the vehicle as it read it, so the tests first open the windows, then
// change or delete the row behind one of them, and then let that window save, delete or reload.
// What counts is the boxes that came up, the text in the controls and the values read back over a
// separate connection. An answer other than the default must be set before the command that brings
// up the box. ServerSession plays a further user whose transaction stays open.
const QString kPlate = QStringLiteral("ABC-1234");

// This and the two functions below only build the fields of a command; nothing reaches a window
// until DriverClient gets them. For ECor and AZUL the fields are set, ECor, AZUL.
QStringList setText(const QString& control, const QString& text)
{
    return {QStringLiteral("set"), control, text};
}

// The control's text comes back as the value of the reply.
QStringList textOf(const QString& control)
{
    return {QStringLiteral("text"), control};
}

// The reply to a click also lists the boxes that were answered while it was handled.
QStringList click(const QString& button)
{
    return {QStringLiteral("click"), button};
}

} // namespace

// Qt Test runs init and cleanup around each row of a _data function, so no row sees what another
// stored.
class ServerConflictsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void twoWindowsEditOneVehicle_data();
    void twoWindowsEditOneVehicle();
    void conflictAfterTheAnswer_data();
    void conflictAfterTheAnswer();
    void savedAfterAnotherWindowDeletedIt_data();
    void savedAfterAnotherWindowDeletedIt();
    void deletedTwice();
    void f5ShowsAnotherWindowsVehicle();
    void openWindowsDoNotHoldBackTheOldestActive_data();
    void openWindowsDoNotHoldBackTheOldestActive();
    void firstVehicleWithAnAmountThatCannotBeShown();
    void notesRewrittenAfterTheListReadThem();

private:
    void openBoth();
    // Until the window's UPDATE waits for a row another transaction holds.
    bool updateWaits() const;

    // A test with a single window leaves second_ empty; cleanup copes, since resetting an empty
    // pointer does nothing.
    std::unique_ptr<FirebirdServer> server_;
    std::unique_ptr<DriverClient> first_;
    std::unique_ptr<DriverClient> second_;
};

void ServerConflictsTest::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

// When this fails, Qt Test does not run the test function for that row, so the tests can use
// server_ without checking it.
void ServerConflictsTest::init()
{
    try {
        server_ = std::make_unique<FirebirdServer>();
        // The starting values that later checks lean on: BRANCA and ANA are what a window opened
        // now will hold until it reads the row again.
        server_->execute(QStringLiteral("INSERT INTO VEICULOS (PLACA, MARCA_MODELO, ANO_FABRICACAO, ANO_MODELO, TANQUE, "
                                        "COR, PROPRIETARIO) VALUES ('ABC-1234', 'Fusca', 1980, 1980, 40, 'BRANCA', 'ANA')"));
    } catch (const std::exception& error) {
        QFAIL(error.what());
    }
}

// The windows go before the server: they are connected to it, and their executables are copies
// inside its temporary folder.
void ServerConflictsTest::cleanup()
{
    first_.reset();
    second_.reset();
    server_.reset();
}

// Both windows have read the same version of the vehicle when this returns, before either changes
// it. The conflict tests start from that state.
void ServerConflictsTest::openBoth()
{
    first_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    second_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    OPEN_WINDOW(*first_, *server_);
    OPEN_WINDOW(*second_, *server_);
    QCOMPARE(first_->command(textOf(QStringLiteral("EPlaca"))).value, kPlate);
    QCOMPARE(second_->command(textOf(QStringLiteral("EPlaca"))).value, kPlate);
}

// Each row gives the answer to the question, the colour and owner then stored, and the colour the
// second window then shows.
void ServerConflictsTest::twoWindowsEditOneVehicle_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("storedColour");
    QTest::addColumn<QString>("storedOwner");
    QTest::addColumn<QString>("shownColour"); // in the second window afterwards
    // Sim writes the whole form, not just the edited field: the second window still holds BRANCA
    // from its opening, so that replaces the first window's AZUL, and BRUNO goes in with it.
    QTest::newRow("Sim: the second window's values, as it shows them") << "ButtonYes"
                                                                       << "BRANCA"
                                                                       << "BRUNO"
                                                                       << "BRANCA";
    // Não drops BRUNO as well, and the window reads the row again, so it shows AZUL.
    QTest::newRow("Não: the first window's change stays, and shows") << "ButtonNo"
                                                                     << "AZUL"
                                                                     << "ANA"
                                                                     << "AZUL";
}

void ServerConflictsTest::twoWindowsEditOneVehicle()
{
    QFETCH(QString, answer);
    QFETCH(QString, storedColour);
    QFETCH(QString, storedOwner);
    QFETCH(QString, shownColour);
    openBoth();

    QVERIFY(first_->command(setText(QStringLiteral("ECor"), QStringLiteral("AZUL"))).ok);
    const DriverClient::Reply a = first_->command(clickSave());
    // Nobody has touched the row since this window read it, so its save must not ask.
    QVERIFY2(a.ok && a.boxes.isEmpty(), qPrintable(a.value + a.boxes.join(QLatin1Char('\n'))));

    // Set ahead of the click, because the box opens and is answered while the click is still being
    // handled.
    QVERIFY(second_->command({QStringLiteral("answer"), answer}).ok);
    QVERIFY(second_->command(setText(QStringLiteral("EProprietario"), QStringLiteral("BRUNO"))).ok);
    const DriverClient::Reply b = second_->command(clickSave());
    QVERIFY2(b.ok, qPrintable(b.value));
    // Compares the whole list, so a second question or an extra message fails as well.
    QCOMPARE(b.boxes, QStringList{QStringLiteral("Confirmação|") + kChangedBox});

    QCOMPARE(server_->count(), 1);
    QCOMPARE(server_->scalar(QStringLiteral("SELECT COR FROM VEICULOS")).toString(), storedColour);
    QCOMPARE(server_->scalar(QStringLiteral("SELECT PROPRIETARIO FROM VEICULOS")).toString(), storedOwner);
    QCOMPARE(second_->command(textOf(QStringLiteral("ECor"))).value, shownColour);

    // The first window's next save is asked about the second's change, if
    // there was one, and the second's own next save is not.
    const DriverClient::Reply again = second_->command(clickSave());
    QVERIFY2(again.ok && again.boxes.isEmpty(), qPrintable(again.boxes.join(QLatin1Char('\n'))));
    // Should the first window be asked, Não keeps it from writing over the result.
    QVERIFY(first_->command({QStringLiteral("answer"), QStringLiteral("ButtonNo")}).ok);
    const DriverClient::Reply first = first_->command(clickSave());
    QVERIFY(first.ok);
    // After Sim the row differs from what the first window last stored, hence one question. After
    // Não it is still that window's own version, hence none.
    QCOMPARE(first.boxes.size(), answer == QLatin1String("ButtonYes") ? 1 : 0);
}

// Polls the server's monitoring tables, where state 1 marks a statement that is executing. The
// window's UPDATE stays in that state while another transaction holds the row. The poll's own text
// begins with SELECT and so does not match itself, and a refused poll returns "<error>", which
// toInt() turns into 0, so the loop simply goes on.
bool ServerConflictsTest::updateWaits() const
{
    const QDeadlineTimer bound(30000);
    while (!bound.hasExpired()) {
        if (server_->scalar(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                                           "AND MON$SQL_TEXT STARTING WITH 'UPDATE VEICULOS SET'"))
                .toInt()
            > 0)
            return true;
        QTest::qWait(20);
    }
    return false;
}

// The number of rounds is how often another user commits a change between the window's answer and
// its write.
void ServerConflictsTest::conflictAfterTheAnswer_data()
{
    QTest::addColumn<int>("rounds");
    QTest::newRow("once") << 1;
    // The save used to give up after its bound of lost races, questions
    // answered among them, with the engine's "deadlock / update conflicts
    // with concurrent update".
    QTest::newRow("more often than the save tries on its own") << ConcurrentChange::kAttempts + 1;
}

void ServerConflictsTest::conflictAfterTheAnswer()
{
    // The user answers Sim to "changed by another"; meanwhile a third user
    // holds the row and commits while the UPDATE waits for it. That is the
    // change the question is for: it is asked again, never the engine's text.
    QFETCH(int, rounds);
    first_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    OPEN_WINDOW(*first_, *server_);
    // Comes after the window has read the row, so its very first attempt to save already has to
    // ask.
    server_->execute(QStringLiteral("UPDATE VEICULOS SET COR = 'AZUL'"));
    QVERIFY(first_->command(setText(QStringLiteral("EProprietario"), QStringLiteral("BRUNO"))).ok);

    // The test and the driver take turns through two files beside this name: box.up exists while a
    // question is held open, and creating box.go lets it be answered.
    const QString hold = QDir(server_->folder()).filePath(QStringLiteral("box"));
    QVERIFY(first_->command({QStringLiteral("hold"), hold, QString::number(rounds)}).ok);
    // Sent without waiting: the click replies only when the save is over, and until then this
    // thread has to play the other user.
    first_->send(clickSave());
    for (int round = 0; round < rounds; ++round) {
        const QDeadlineTimer shown(60000);
        while (!QFile::exists(hold + QStringLiteral(".up")) && !shown.hasExpired())
            QTest::qWait(20);
        QVERIFY2(QFile::exists(hold + QStringLiteral(".up")), qPrintable(QString::number(round)));
        // A new session, and so a new transaction, for each round. It changes the row before the
        // answer is released, so that the window's UPDATE is bound to meet a row that is held.
        ServerSession other(*server_);
        // The colour carries the round, VERDE0 and then VERDE1, so each commit is a real change to
        // the row.
        QVERIFY_THROWS_NO_EXCEPTION(other.execute(QStringLiteral("UPDATE VEICULOS SET COR = 'VERDE%1'").arg(round)));
        QFile go(hold + QStringLiteral(".go"));
        QVERIFY(go.open(QIODevice::WriteOnly));
        go.close();
        if (!updateWaits()) {
            // Gives the row free first; otherwise the window could go on waiting for it and
            // collect() would run into its timeout.
            QVERIFY_THROWS_NO_EXCEPTION(other.rollback());
            const DriverClient::Reply ended = first_->collect();
            QFAIL(qPrintable(QStringLiteral("round %1: %2").arg(round).arg(ended.boxes.join(QLatin1Char('\n')))));
        }
        // Only now, with the UPDATE known to wait: it wakes to a row that has changed since the
        // user was asked. An earlier commit would not test that case.
        QVERIFY_THROWS_NO_EXCEPTION(other.commit());
        // box.go disappears when the driver has taken it. The next round creates the same file, so
        // it must not begin while the old one is still there.
        const QDeadlineTimer answered(60000);
        while (QFile::exists(hold + QStringLiteral(".go")) && !answered.hasExpired())
            QTest::qWait(20);
    }

    const DriverClient::Reply saved = first_->collect();
    QVERIFY2(saved.ok, qPrintable(saved.value));
    // Each answer met another change, and the last one was written.
    QCOMPARE(saved.boxes, QStringList(rounds + 1, QStringLiteral("Confirmação|") + kChangedBox));
    QCOMPARE(server_->scalar(QStringLiteral("SELECT PROPRIETARIO FROM VEICULOS")).toString(), QStringLiteral("BRUNO"));
    // The window read BRANCA when it opened, and the final Sim writes that over the last VERDE.
    QCOMPARE(server_->scalar(QStringLiteral("SELECT COR FROM VEICULOS")).toString(), QStringLiteral("BRANCA"));
}

// The expected number of rows also selects the checks: the values are compared only where a row is
// stored again.
void ServerConflictsTest::savedAfterAnotherWindowDeletedIt_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("rows");
    QTest::newRow("Sim: stored again") << "ButtonYes" << 1;
    QTest::newRow("Não: nothing written") << "ButtonNo" << 0;
}

void ServerConflictsTest::savedAfterAnotherWindowDeletedIt()
{
    QFETCH(QString, answer);
    QFETCH(int, rows);
    openBoth();

    const DriverClient::Reply deleted = first_->command(click(QStringLiteral("Button4")));
    // The single box is the delete's own confirmation, answered by default since no answer was
    // set.
    QVERIFY2(deleted.ok && deleted.boxes.size() == 1, qPrintable(deleted.boxes.join(QLatin1Char('\n'))));
    QCOMPARE(server_->count(), 0);

    QVERIFY(second_->command({QStringLiteral("answer"), answer}).ok);
    QVERIFY(second_->command(setText(QStringLiteral("ECor"), QStringLiteral("VERDE"))).ok);
    const DriverClient::Reply saved = second_->command(clickSave());
    QVERIFY2(saved.ok, qPrintable(saved.value));
    // A vehicle that is gone brings its own question, not the one for a changed vehicle.
    QCOMPARE(saved.boxes, QStringList{QStringLiteral("Confirmação|") + kDeletedBox});
    QCOMPARE(server_->count(), rows);
    if (rows) {
        QCOMPARE(server_->scalar(QStringLiteral("SELECT COR FROM VEICULOS")).toString(), QStringLiteral("VERDE"));
        // The old row no longer exists, so ANA can only come from the second window's form: the
        // vehicle is inserted with all that the form holds.
        QCOMPARE(server_->scalar(QStringLiteral("SELECT PROPRIETARIO FROM VEICULOS")).toString(), QStringLiteral("ANA"));
    }
}

// Both windows show the vehicle when the first deletes it; the second must then be told so without
// an error.
void ServerConflictsTest::deletedTwice()
{
    openBoth();
    const DriverClient::Reply a = first_->command(click(QStringLiteral("Button4")));
    QVERIFY(a.ok);
    QCOMPARE(a.boxes.size(), 1); // the confirmation alone
    const DriverClient::Reply b = second_->command(click(QStringLiteral("Button4")));
    QVERIFY2(b.ok, qPrintable(b.value));
    // First the confirmation, then the notice. The size is checked before boxes[1] is read.
    QCOMPARE(b.boxes.size(), 2);
    QCOMPARE(b.boxes[1], QStringLiteral("Informação|Este veículo já foi excluído por outro usuário."));
    QCOMPARE(server_->count(), 0);
    // The list is read again: nothing is left to show.
    QCOMPARE(second_->command(textOf(QStringLiteral("EMarca"))).value, QString());
}

void ServerConflictsTest::f5ShowsAnotherWindowsVehicle()
{
    openBoth();
    // The second window stores two things the first has not seen: a new colour for the known
    // vehicle and a whole new one.
    QVERIFY(second_->command(setText(QStringLiteral("ECor"), QStringLiteral("AZUL"))).ok);
    QVERIFY(second_->command(clickSave()).ok);
    QVERIFY(typeVehicle(*second_, {QStringLiteral("ZZZ-9999"), QStringLiteral("Kombi")}));
    QVERIFY(second_->command(clickSave()).ok);

    // The first window's list still holds the vehicle as it read it...
    QVERIFY(first_->command(click(QStringLiteral("BtPrimeiro"))).ok);
    QCOMPARE(first_->command(textOf(QStringLiteral("ECor"))).value, QStringLiteral("BRANCA"));
    // ...until F5 reads it again (test_form_binding shows that it stays on
    // the current vehicle).
    QVERIFY(first_->command({QStringLiteral("key"), QStringLiteral("EMarca"), QStringLiteral("F5")}).ok);
    QVERIFY(first_->command(click(QStringLiteral("BtPrimeiro"))).ok);
    QCOMPARE(first_->command(textOf(QStringLiteral("ECor"))).value, QStringLiteral("AZUL"));
    // The reload brings in added rows too, not just new values for those already listed.
    QVERIFY(first_->command(click(QStringLiteral("BtUltimo"))).ok);
    QCOMPARE(first_->command(textOf(QStringLiteral("EPlaca"))).value, QStringLiteral("ZZZ-9999"));
}

void ServerConflictsTest::openWindowsDoNotHoldBackTheOldestActive_data()
{
    QTest::addColumn<bool>("snapshotHeld");
    QTest::newRow("two windows open") << false;
    // The measure itself: a snapshot held open keeps the oldest active back.
    QTest::newRow("two windows and a snapshot held open") << true;
}

void ServerConflictsTest::openWindowsDoNotHoldBackTheOldestActive()
{
    QFETCH(bool, snapshotHeld);
    // Declared outside the if so that the session lives to the end of the test, past the last look
    // at the header.
    std::unique_ptr<ServerSession> held;
    if (snapshotHeld) {
        QVERIFY_THROWS_NO_EXCEPTION(held = std::make_unique<ServerSession>(*server_));
        // The condition matches no row, so nothing is locked and the updates below do not wait;
        // what matters is the transaction left open. It begins before the number in "before" is
        // taken, so its own lies below that.
        QVERIFY_THROWS_NO_EXCEPTION(held->execute(QStringLiteral("UPDATE VEICULOS SET COR = COR WHERE 1 = 0")));
    }
    openBoth();
    // Each window has browsed and saved once.
    QVERIFY(first_->command(setText(QStringLiteral("ECor"), QStringLiteral("AZUL"))).ok);
    QVERIFY(first_->command(clickSave()).ok);
    QVERIFY(second_->command(click(QStringLiteral("BtUltimo"))).ok);

    // The mark to measure against. With 100 here, the 20 updates must bring the next transaction
    // to at least 120. The oldest active must have passed 100 with the windows alone, and must
    // stay below 100 with the held transaction.
    const qint64 before = server_->headerValue(QStringLiteral("Next transaction"));
    QVERIFY(before > 0);
    for (int i = 0; i < 20; ++i)
        QVERIFY_THROWS_NO_EXCEPTION(server_->execute(QStringLiteral("UPDATE VEICULOS SET TANQUE = TANQUE + 1")));
    const qint64 oldestActive = server_->headerValue(QStringLiteral("Oldest active"));
    const qint64 next = server_->headerValue(QStringLiteral("Next transaction"));
    qInfo("gstat -h: next transaction %lld before, %lld after; oldest active %lld", before, next, oldestActive);
    QVERIFY(next >= before + 20);
    if (snapshotHeld)
        QVERIFY2(oldestActive < before, qPrintable(server_->headerStatistics()));
    else
        QVERIFY2(oldestActive > before, qPrintable(server_->headerStatistics()));
}

void ServerConflictsTest::firstVehicleWithAnAmountThatCannotBeShown()
{
    // An amount far beyond what the form can show, in the vehicle that a window displays first.
    QVERIFY_THROWS_NO_EXCEPTION(server_->execute(QStringLiteral("UPDATE VEICULOS SET VALOR_COMPRA = 1e300")));
    QVERIFY_THROWS_NO_EXCEPTION(server_->execute(QStringLiteral("INSERT INTO VEICULOS (PLACA, MARCA_MODELO, ANO_FABRICACAO, "
                                                                "ANO_MODELO, TANQUE) VALUES ('BBB-0002', 'Gol', 2001, 2001, 50)")));
    first_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    // Opens, says why, and the rest of the fleet can be used.
    OPEN_WINDOW(*first_, *server_);
    // The reason goes to the error log beside the driver's executable, while the opening itself
    // counts as successful.
    QVERIFY(first_->errorLog().contains(QLatin1String("Valor fora do intervalo")));
    QVERIFY(first_->command(click(QStringLiteral("BtProximo"))).ok);
    QCOMPARE(first_->command(textOf(QStringLiteral("EPlaca"))).value, QStringLiteral("BBB-0002"));
    QVERIFY(first_->command(setText(QStringLiteral("ECor"), QStringLiteral("ROXA"))).ok);
    const DriverClient::Reply saved = first_->command(clickSave());
    QVERIFY2(saved.ok && saved.boxes.isEmpty(), qPrintable(saved.boxes.join(QLatin1Char('\n'))));
    QCOMPARE(server_->scalar(QStringLiteral("SELECT COR FROM VEICULOS WHERE PLACA = 'BBB-0002'")).toString(),
             QStringLiteral("ROXA"));
    // Saving the other vehicle must leave the amount that could not be shown exactly as it was
    // stored.
    QCOMPARE(server_->scalar(QStringLiteral("SELECT VALOR_COMPRA FROM VEICULOS WHERE PLACA = 'ABC-1234'")).toDouble(), 1e300);
}

void ServerConflictsTest::notesRewrittenAfterTheListReadThem()
{
    // The note and the photo's text are the fields that the list holds by blob id, so they are the
    // ones that can vanish beneath it.
    QVERIFY_THROWS_NO_EXCEPTION(server_->execute(QStringLiteral("UPDATE VEICULOS SET OBSERVACAO = 'primeira', FOTO = 'QUJD'")));
    first_ = std::make_unique<DriverClient>(server_->folder(), server_->password());
    OPEN_WINDOW(*first_, *server_);
    QCOMPARE(first_->command(textOf(QStringLiteral("MObs"))).value, QStringLiteral("primeira"));

    // The list keeps the row it read, blobs by their ids; meanwhile another
    // client rewrites them and the server collects the old versions, which
    // the window's read-committed list does not hold back.
    for (int i = 0; i < 5; ++i)
        QVERIFY_THROWS_NO_EXCEPTION(server_->execute(
            QStringLiteral("UPDATE VEICULOS SET OBSERVACAO = 'versão %1', FOTO = 'QUJD%1'").arg(i)));
    // Counting makes the server visit the row, which gives it the occasion to collect the versions
    // no transaction needs any more.
    QCOMPARE(server_->scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS")).toInt(), 1);

    // The list's version is gone: the form shows the vehicle as stored now.
    const DriverClient::Reply loaded = first_->command(click(QStringLiteral("BtPrimeiro")));
    QVERIFY2(loaded.ok && loaded.boxes.isEmpty(), qPrintable(loaded.value + loaded.boxes.join(QLatin1Char('\n'))));
    // The loop ran from 0 to 4, so the last version stored is number 4.
    QCOMPARE(first_->command(textOf(QStringLiteral("MObs"))).value, QStringLiteral("versão 4"));
    // That is the version the save compares with: it asks nothing, and the
    // photo stays the other's.
    QVERIFY(first_->command(setText(QStringLiteral("ECor"), QStringLiteral("AZUL"))).ok);
    const DriverClient::Reply saved = first_->command(clickSave());
    QVERIFY2(saved.ok && saved.boxes.isEmpty(), qPrintable(saved.value + saved.boxes.join(QLatin1Char('\n'))));
    QCOMPARE(server_->scalar(QStringLiteral("SELECT OBSERVACAO FROM VEICULOS")).toString(), QStringLiteral("versão 4"));
    // The window changed only the colour, so the photo must be the last one the other client
    // wrote, neither the first nor an empty one.
    QCOMPARE(server_->scalar(QStringLiteral("SELECT FOTO FROM VEICULOS")).toString(), QStringLiteral("QUJD4"));
    QCOMPARE(server_->scalar(QStringLiteral("SELECT COR FROM VEICULOS")).toString(), QStringLiteral("AZUL"));
}

QTEST_MAIN(ServerConflictsTest)
#include "test_server_conflicts.moc"
