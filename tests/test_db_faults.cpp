// Each refusal of the engine reaches the layers above as a fault of its
// own, read from the refusal itself: a real conflict, a real held row, a real
// missing file.
#include "registry/db/database_error.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "support/db_session.h"
#include "support/temp_database.h"

#include <ibase.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Lets a DatabaseFault be stored in a QVariant, which the expected column of the data tables and
// QFETCH rely on.
Q_DECLARE_METATYPE(DatabaseFault)

class TestDbFaults : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void refusalsOfAStatement_data();
    void refusalsOfAStatement();
    void refusalsOfAnAttachment_data();
    void refusalsOfAnAttachment();
    void fileHeldByAnotherProgram();
    void rewordingKeepsTheFault();
    void heldRowWaitedForWithinTheTimeout();
    void lockTimeoutOfTheParameters_data();
    void lockTimeoutOfTheParameters();

private:
    // The fault of what `step` raises, or none when it raises nothing.
    static std::optional<DatabaseFault> faultOf(const std::function<void()>& step, QString* message = nullptr);

    std::unique_ptr<TempDatabase> db_;
};

namespace {

// A writer that does not wait for a row another transaction holds.
QByteArray noWait()
{
    // The length is passed explicitly because the block is plain bytes with no terminating zero.
    // It asks for a snapshot (concurrency) that can write and that fails at once on a held row.
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_nowait};
    return QByteArray(tpb, sizeof tpb);
}

// Another user's transaction in a thread of its own, which holds the row
// and ends after `holdMs` (commit or rollback).
class Holder {
public:
    // Returns once the statement has run, so the caller can count on the row being held from the
    // next line on. The hold time starts then too, and the calling thread goes on while the holder
    // sleeps.
    Holder(const QString& path, const QString& sql, bool commit, int holdMs)
        : thread_([=, this] {
              DbSession session(path, QStringLiteral("SYSDBA"));
              session.query.addSql(sql);
              session.query.execSql();
              {
                  // The flag is set under the mutex the constructor waits with, so the wake-up
                  // cannot fall between its test of the flag and its sleep.
                  std::lock_guard lock(mutex_);
                  holding_ = true;
              }
              changed_.notify_all();
              std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
              if (commit)
                  session.transaction.commit();
              else
                  session.transaction.rollback();
          })
    {
        std::unique_lock lock(mutex_);
        // The predicate covers a thread that was done before the wait began, and wake-ups without
        // cause.
        changed_.wait(lock, [this] { return holding_; });
    }
    // Blocks until the holder's transaction has ended, so leaving the scope of a Holder also means
    // its row has been let go.
    ~Holder() { thread_.join(); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    // Declared last so that it is constructed last: the thread uses the mutex, the condition and
    // the flag as soon as it starts, and members are initialised in the order of declaration.
    std::thread thread_;
};

// Closing and clearing first lets one Query run several statements in turn; without clearSql() the
// new text would be added to the lines of the one before.
void run(Query& query, const QString& sql)
{
    query.close();
    query.clearSql();
    query.addSql(sql);
    query.execSql();
}

} // namespace

void TestDbFaults::init()
{
    db_ = std::make_unique<TempDatabase>();
    db_->insertVehicle({{QStringLiteral("PLACA"), QStringLiteral("AAA-0001")}});
}

void TestDbFaults::cleanup()
{
    db_.reset();
}

// Turns a raise into a value, so that a test can compare "no fault" and a given fault alike.
// Exceptions of other types pass through to the test, and `message` is left as it was when nothing
// is raised.
std::optional<DatabaseFault> TestDbFaults::faultOf(const std::function<void()>& step, QString* message)
{
    try {
        step();
    } catch (const EDatabaseError& error) {
        if (message)
            *message = error.message();
        return error.fault();
    }
    return std::nullopt;
}

void TestDbFaults::refusalsOfAStatement_data()
{
    // The text picks the branch of refusalsOfAStatement() that builds the conflict; a text that
    // matches no branch there falls into the last one, as "ours" does.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<DatabaseFault>("expected");
    QTest::newRow("changed and committed after the snapshot began") << "changed" << DatabaseFault::UpdateConflict;
    QTest::newRow("deleted and committed after the snapshot began") << "deleted" << DatabaseFault::UpdateConflict;
    QTest::newRow("held by a running transaction, waited for") << "held" << DatabaseFault::LockTimeout;
    // Without a wait the engine tells a held row from a changed one in no way.
    QTest::newRow("held by a running transaction, no wait") << "held, no wait" << DatabaseFault::UpdateConflict;
    QTest::newRow("held, committed within the wait") << "held, then committed" << DatabaseFault::UpdateConflict;
    QTest::newRow("a plate stored already") << "duplicate" << DatabaseFault::UniqueViolation;
    QTest::newRow("a plate another stores meanwhile") << "duplicate, held" << DatabaseFault::LockTimeout;
    QTest::newRow("a user without grants") << "no grant" << DatabaseFault::NoPermission;
    QTest::newRow("a blob that is not stored") << "blob gone" << DatabaseFault::BlobGone;
    QTest::newRow("a statement the server cannot read") << "syntax" << DatabaseFault::Other;
    QTest::newRow("our own refusal") << "ours" << DatabaseFault::Other;
}

// Two connections play two users: `writing` is the one whose refusal is examined, `others` gets in
// its way. Each branch prepares the clash and leaves the refused call in `step`, which runs after
// the branches. Branches whose helpers live in their own scope compare at once and return.
void TestDbFaults::refusalsOfAStatement()
{
    QFETCH(QString, situation);
    QFETCH(DatabaseFault, expected);

    TempConnection mine(*db_);
    TempConnection other(*db_);
    Transaction writing(mine);
    Transaction others(other);
    Query query(mine, &writing);
    Query othersQuery(other, &others);
    // Two seconds bound the time the held cases take: the wait runs out and becomes LockTimeout,
    // while the same clash without a wait is an UpdateConflict.
    writing.setParameters(situation == QLatin1String("held, no wait") ? noWait() : Transaction::snapshotWaitingAtMost(2));
    others.setParameters(noWait());

    std::function<void()> step;
    if (situation == QLatin1String("changed") || situation == QLatin1String("deleted")) {
        // The snapshot has to begin before the other change is committed. Started after
        // others.commit(), it would see the new version and its own update would find nothing to
        // conflict with.
        writing.start();
        others.start();
        run(othersQuery, situation == QLatin1String("changed")
                             ? QStringLiteral("UPDATE VEICULOS SET COR = 'AZUL' WHERE PLACA = 'AAA-0001'")
                             : QStringLiteral("DELETE FROM VEICULOS WHERE PLACA = 'AAA-0001'"));
        others.commit();
        step = [&] { run(query, QStringLiteral("UPDATE VEICULOS SET COR = 'VERDE' WHERE PLACA = 'AAA-0001'")); };
    } else if (situation == QLatin1String("held") || situation == QLatin1String("held, no wait")) {
        // The other update is left uncommitted, so `step` meets a row that is still held rather
        // than one that has changed.
        others.start();
        run(othersQuery, QStringLiteral("UPDATE VEICULOS SET COR = 'AZUL' WHERE PLACA = 'AAA-0001'"));
        writing.start();
        step = [&] { run(query, QStringLiteral("UPDATE VEICULOS SET COR = 'VERDE' WHERE PLACA = 'AAA-0001'")); };
    } else if (situation == QLatin1String("held, then committed")) {
        writing.start();
        // The 300 ms hold ends well within the two seconds of `writing`. The wait therefore
        // succeeds, but the row now has a version newer than the snapshot, which gives
        // UpdateConflict and not LockTimeout.
        Holder holder(db_->path(), QStringLiteral("UPDATE VEICULOS SET COR = 'AZUL' WHERE PLACA = 'AAA-0001'"), true, 300);
        // Compared here because the holder has to be alive while the statement waits; on return
        // its destructor joins the thread.
        QCOMPARE(faultOf([&] { run(query, QStringLiteral("UPDATE VEICULOS SET COR = 'VERDE' WHERE PLACA = 'AAA-0001'")); }),
                 std::optional(expected));
        return;
    } else if (situation == QLatin1String("duplicate")) {
        writing.start();
        // init() has stored this plate and nobody holds it, so the refusal is final and no wait is
        // involved.
        step = [&] { run(query, QStringLiteral("INSERT INTO VEICULOS (PLACA) VALUES ('AAA-0001')")); };
    } else if (situation == QLatin1String("duplicate, held")) {
        others.start();
        // The new plate is not committed yet, so the server cannot tell whether the second insert
        // is a duplicate. It waits for the first transaction to end, and here the wait runs out
        // first.
        run(othersQuery, QStringLiteral("INSERT INTO VEICULOS (PLACA) VALUES ('BBB-0002')"));
        writing.start();
        step = [&] { run(query, QStringLiteral("INSERT INTO VEICULOS (PLACA) VALUES ('BBB-0002')")); };
    } else if (situation == QLatin1String("no grant")) {
        // The user belongs to the attachment, so another user needs a connection of its own, with
        // the name set before open().
        Connection stranger;
        stranger.setDatabaseName(db_->path());
        stranger.params() << QStringLiteral("user_name=ESTRANHO");
        stranger.open();
        Transaction reading(&stranger);
        Query select(&stranger, &reading);
        select.addSql(QStringLiteral("SELECT PLACA FROM VEICULOS"));
        reading.start();
        QString message;
        QCOMPARE(faultOf([&] { select.open(); }, &message), std::optional(expected));
        // The cause in Portuguese first, the server's line after it.
        QVERIFY2(message.startsWith(QStringLiteral("O usuário não tem permissão para esta operação no banco de dados.\r")),
                 qPrintable(message));
        QVERIFY2(message.contains(QLatin1String("no permission for SELECT access")), qPrintable(message));
        return;
    } else if (situation == QLatin1String("blob gone")) {
        // A list read long ago names the notes of a version that another
        // user's change replaced and a later read let the server collect.
        db_->execute(QStringLiteral("UPDATE VEICULOS SET OBSERVACAO = 'antes' WHERE PLACA = 'AAA-0001'"));
        // A snapshot would keep the old version of the row, and its blob, for as long as it ran. A
        // read-only read-committed transaction does not hold them back, so they can be collected
        // while the query stays open.
        writing.setParameters(Transaction::readOnlyReadCommitted());
        writing.start();
        query.addSql(QStringLiteral("SELECT OBSERVACAO FROM VEICULOS WHERE PLACA = 'AAA-0001'"));
        // Fetches the row with the id of the blob; its content is asked for later, by asString()
        // in `step`, when the id no longer leads anywhere.
        query.open();
        db_->execute(QStringLiteral("UPDATE VEICULOS SET OBSERVACAO = 'depois' WHERE PLACA = 'AAA-0001'"));
        db_->scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS WHERE OBSERVACAO IS NOT NULL"));
        step = [&] { query.fieldByName(QStringLiteral("OBSERVACAO")).asString(); };
    } else if (situation == QLatin1String("syntax")) {
        writing.start();
        step = [&] { run(query, QStringLiteral("UPDATE VEICULOS SET WHERE")); };
    } else {
        // `writing` is not started in this branch, so the refusal is raised on our side and
        // carries no reason from the server.
        step = [&] { run(query, QStringLiteral("UPDATE VEICULOS SET COR = 'VERDE'")); }; // no transaction
    }
    QString message;
    QCOMPARE(faultOf(step, &message), std::optional(expected));
    // Whatever the fault, the user must be given some text.
    QVERIFY(!message.isEmpty());
    // True for "held" and "duplicate, held". "held, no wait" ends in other words and is left out.
    if (situation == QLatin1String("held") || situation.endsWith(QLatin1String("held"))) {
        // The holder's work stands, and it can still commit it.
        others.commit();
        // A refused statement does not end its transaction: the caller still has to commit or roll
        // back.
        QVERIFY(writing.active());
    }
}

void TestDbFaults::refusalsOfAnAttachment_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<DatabaseFault>("expected");
    QTest::newRow("no such file") << "missing" << DatabaseFault::NoSuchFile;
    QTest::newRow("no such folder") << "missing folder" << DatabaseFault::NoSuchFile;
    QTest::newRow("a text file") << "text" << DatabaseFault::NotADatabase;
    QTest::newRow("an empty file") << "empty" << DatabaseFault::NotADatabase;
}

// Each case is a path that cannot be attached, built in a fresh temporary folder. The failed
// open() must also leave the connection closed.
void TestDbFaults::refusalsOfAnAttachment()
{
    QFETCH(QString, file);
    QFETCH(DatabaseFault, expected);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("frota.fdb"));
    if (file == QLatin1String("missing folder"))
        path = dir.filePath(QStringLiteral("nada/frota.fdb"));
    // The two missing cases skip this block, so nothing is created at their path. Opening for
    // writing creates the file, and "empty" leaves it at zero bytes.
    if (file == QLatin1String("text") || file == QLatin1String("empty")) {
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        // 27 bytes repeated 2000 times, 54 000 bytes in all. The file object goes out of scope
        // before the connection opens the path, so the text has been written out by then.
        if (file == QLatin1String("text"))
            text.write(QByteArray("PLACA;MARCA\nAAA-0001;Fusca\n").repeated(2000));
    }
    Connection connection;
    connection.setDatabaseName(path);
    connection.params() << QStringLiteral("user_name=SYSDBA");
    QString message;
    QCOMPARE(faultOf([&] { connection.open(); }, &message), std::optional(expected));
    QVERIFY(!message.isEmpty());
    QVERIFY(!connection.connected());
}

void TestDbFaults::fileHeldByAnotherProgram()
{
    // isql attaches before it reads its input, and makes the file once it
    // reads this line.
    QProcess holder;
    holder.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), db_->path()});
    QVERIFY(holder.waitForStarted(10000));
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("attached.txt"));
    holder.write(QStringLiteral("OUTPUT '%1';\n").arg(marker).toUtf8());
    // Also ends when isql stops early, instead of waiting the full 20 seconds for a marker that
    // will not come; the next line tells the two outcomes apart.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker) || holder.state() != QProcess::Running, 20000);
    QVERIFY(holder.state() == QProcess::Running);

    Connection connection;
    connection.setDatabaseName(db_->path());
    connection.params() << QStringLiteral("user_name=SYSDBA");
    // Kept for now and compared after isql has ended, so that a wrong fault does not leave the
    // test while the other program still has the file.
    const std::optional<DatabaseFault> held = faultOf([&] { connection.open(); });

    // The end of its input makes isql quit, which detaches it from the file.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(20000));
    QCOMPARE(held, std::optional(DatabaseFault::FileInUse));
    // The same Connection object opens once the file is free: a failed open() does not spoil it
    // for another try.
    QCOMPARE(faultOf([&] { connection.open(); }), std::nullopt);
}

void TestDbFaults::rewordingKeepsTheFault()
{
    TempConnection mine(*db_);
    Transaction writing(mine);
    Query query(mine, &writing);
    writing.start();
    try {
        run(query, QStringLiteral("INSERT INTO VEICULOS (PLACA) VALUES ('AAA-0001')"));
        QFAIL("stored twice");
    } catch (const EDatabaseError& error) {
        // reworded() gives back a new error with the new text. Layers above can put their own
        // sentence in front and still choose what to do by fault(), which has to survive the copy.
        const EDatabaseError told = error.reworded(QStringLiteral("Antes.\r") + error.message());
        QCOMPARE(told.fault(), DatabaseFault::UniqueViolation);
        QVERIFY(told.message().startsWith(QStringLiteral("Antes.\r")));
        // what() must carry the new text as UTF-8, since code that catches a plain std::exception
        // sees nothing else.
        QCOMPARE(QString::fromUtf8(told.what()), told.message());
        QCOMPARE(QLatin1String(told.className()), QLatin1String("EDatabaseError"));
    }
}

void TestDbFaults::heldRowWaitedForWithinTheTimeout()
{
    // The holder rolls back within the wait: the write goes through.
    TempConnection mine(*db_);
    Transaction writing(mine);
    Query query(mine, &writing);
    // Five seconds against a hold of 300 ms. As the holder rolls back, the row is again the
    // version the snapshot knows, and the update succeeds where a commit would have made it a
    // conflict.
    writing.setParameters(Transaction::snapshotWaitingAtMost(5));
    writing.start();
    {
        Holder holder(db_->path(), QStringLiteral("UPDATE VEICULOS SET COR = 'AZUL' WHERE PLACA = 'AAA-0001'"), false, 300);
        // Returns after the holder's rollback. The end of the block then joins its thread, before
        // our own commit.
        run(query, QStringLiteral("UPDATE VEICULOS SET COR = 'VERDE' WHERE PLACA = 'AAA-0001'"));
    }
    writing.commit();
    QCOMPARE(db_->scalar(QStringLiteral("SELECT COR FROM VEICULOS WHERE PLACA = 'AAA-0001'")).toString(),
             QStringLiteral("VERDE"));
}

void TestDbFaults::lockTimeoutOfTheParameters_data()
{
    QTest::addColumn<QByteArray>("tpb");
    QTest::addColumn<int>("seconds");
    // 0 stands for parameters that name no timeout, whether the block is empty or has other
    // options in it.
    QTest::newRow("the server's defaults") << QByteArray() << 0;
    QTest::newRow("read only") << Transaction::readOnlyReadCommitted() << 0;
    QTest::newRow("ten seconds") << Transaction::snapshotWaitingAtMost(10) << 10;
    // The table name is preceded by its length, 8, and has to be stepped over to reach the options
    // behind it. The timeout is preceded by its length too, 2 bytes, low byte first: 44 + 1 * 256
    // = 300.
    const char reserving[] = {isc_tpb_version3, isc_tpb_lock_write, 8, 'V', 'E', 'I', 'C', 'U', 'L', 'O', 'S',
                              isc_tpb_shared, isc_tpb_wait, isc_tpb_lock_timeout, 2, 44, 1};
    QTest::newRow("after a reservation, two bytes") << QByteArray(reserving, sizeof reserving) << 300;
}

void TestDbFaults::lockTimeoutOfTheParameters()
{
    QFETCH(QByteArray, tpb);
    QFETCH(int, seconds);
    // No connection is needed: the timeout is worked out from the parameter bytes alone.
    Transaction transaction(nullptr);
    transaction.setParameters(tpb);
    QCOMPARE(transaction.lockTimeout(), seconds);
}

QTEST_GUILESS_MAIN(TestDbFaults)
#include "test_db_faults.moc"
