/*
 * Checks how Transaction, Query and Connection affect each other on a temporary Firebird database.
 * init() stores one committed vehicle and opens the connection. The tests create their own
 * transactions on it, often two at once, so that one can be ended or changed while the other
 * serves as a comparison. Ending a transaction closes its queries, and closing the connection ends
 * its transactions. What was really committed is read through db_, outside the transactions under
 * test.
 */
#include "registry/db/database_error.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "support/temp_database.h"

#include <QLocale>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

// Transactions, what ending them does to their queries, and the connection's
// close.
class TestDbTransaction : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void init();
    void cleanup();

    void setActiveAndStart();
    void endingClosesItsQueries_data();
    void endingClosesItsQueries();
    void restartSeesOtherTransactionsWork_data();
    void restartSeesOtherTransactionsWork();
    void parametersChooseWhatItSees_data();
    void parametersChooseWhatItSees();
    void rollbackDiscards();
    void closeCommitsOpenTransactions();
    void queryNeedsAnActiveTransaction();

private:
    std::unique_ptr<Query> openedQuery(Transaction& transaction);

    std::unique_ptr<TempDatabase> db_;
    std::unique_ptr<TempConnection> connection_;
};

void TestDbTransaction::init()
{
    db_ = std::make_unique<TempDatabase>();
    // The single row each test starts from; the expected counts of 1 and 2 build on it.
    db_->insertVehicle({{QStringLiteral("PLACA"), QStringLiteral("AAA-0001")}});
    connection_ = std::make_unique<TempConnection>(*db_);
}

void TestDbTransaction::cleanup()
{
    // The tests' transactions and queries are locals, already destroyed when the connection goes.
    connection_.reset();
    db_.reset();
}

std::unique_ptr<Query> TestDbTransaction::openedQuery(Transaction& transaction)
{
    // The query keeps a pointer to the transaction, so callers declare the transaction first and
    // it outlives the query. It must also be started already, or open() raises.
    auto query = std::make_unique<Query>(connection_->get(), &transaction);
    query->addSql(QStringLiteral("SELECT PLACA FROM VEICULOS"));
    query->open();
    return query;
}

void TestDbTransaction::setActiveAndStart()
{
    Transaction transaction(connection_->get());
    transaction.setObjectName(QStringLiteral("Tr_Geral"));
    QVERIFY(!transaction.active());
    // Setting the state it already has is allowed, unlike commit() or rollback() on an inactive
    // transaction, which raise below.
    transaction.setActive(false);
    QVERIFY(!transaction.active());
    transaction.setActive(true);
    QVERIFY(transaction.active());
    // The open query serves as a probe: had the transaction been ended and started again, it would
    // be closed.
    auto query = openedQuery(transaction);
    transaction.setActive(true); // already active: nothing happens
    QVERIFY(query->isOpen());
    try {
        // Unlike setActive(true), start() insists on an inactive transaction, and its error gives
        // the object name.
        transaction.start();
        QFAIL("started twice");
    } catch (const EDatabaseError& error) {
        QVERIFY(error.message().contains(QLatin1String("Tr_Geral")));
    }
    QVERIFY(query->isOpen());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, Transaction(connection_->get()).commit());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, Transaction(connection_->get()).rollback());
}

void TestDbTransaction::endingClosesItsQueries_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("commit") << QStringLiteral("commit");
    QTest::newRow("rollback") << QStringLiteral("rollback");
    QTest::newRow("setActive(false)") << QStringLiteral("inactive");
    QTest::newRow("restart") << QStringLiteral("restart");
}

void TestDbTransaction::endingClosesItsQueries()
{
    QFETCH(QString, how);
    Transaction transaction(connection_->get());
    // A second transaction on the same connection, to show that ending one leaves the queries of
    // the other open.
    Transaction other(connection_->get());
    transaction.start();
    other.start();
    auto query = openedQuery(transaction);
    auto untouched = openedQuery(other);
    QSignalSpy closed(query.get(), &Query::closed);
    if (how == QLatin1String("commit"))
        transaction.commit();
    else if (how == QLatin1String("rollback"))
        transaction.rollback();
    else if (how == QLatin1String("inactive"))
        transaction.setActive(false);
    else
        transaction.restart();
    QVERIFY(!query->isOpen());
    QCOMPARE(closed.count(), 1);
    // Of the four ways, only a restart leaves the transaction active, but its queries are closed
    // all the same.
    QCOMPARE(transaction.active(), how == QLatin1String("restart"));
    QVERIFY(untouched->isOpen());
    // Reading a value shows that the other query is still usable and not merely flagged as open.
    QCOMPARE(untouched->fieldByName(QStringLiteral("PLACA")).asString(), QStringLiteral("AAA-0001"));
}

void TestDbTransaction::restartSeesOtherTransactionsWork_data()
{
    QTest::addColumn<QByteArray>("tpb");
    QTest::addColumn<int>("rowsBeforeRestart");
    // No parameters means the server's defaults. This snapshot sees only the row from init() until
    // it is restarted; the read committed case sees both rows at once.
    QTest::newRow("snapshot") << QByteArray() << 1;
    // Kept across the restart, which only closes its queries.
    QTest::newRow("read-only read committed") << Transaction::readOnlyReadCommitted() << 2;
}

void TestDbTransaction::restartSeesOtherTransactionsWork()
{
    QFETCH(QByteArray, tpb);
    QFETCH(int, rowsBeforeRestart);
    Transaction browse(connection_->get());
    Transaction general(connection_->get());
    // Set before start(), because the parameters take effect when a transaction starts.
    browse.setParameters(tpb);
    browse.start();
    auto query = openedQuery(browse);

    general.start();
    Query insert(connection_->get(), &general);
    insert.addSql(QStringLiteral("INSERT INTO VEICULOS (PLACA) VALUES (:xPLACA)"));
    insert.setParamText(0, QStringLiteral("BBB-0002"));
    insert.execSql();
    general.commit();

    // A snapshot sees the database as it was when it started.
    query->close();
    // Opened again within the same transaction, so the count depends on what the transaction can
    // see and not on the old result.
    query->open();
    // Needed before counting: recordCount() covers fetched rows only, and opening alone would not
    // bring them all.
    query->last();
    QCOMPARE(query->recordCount(), rowsBeforeRestart);

    browse.restart();
    QVERIFY(browse.active());
    QVERIFY(!query->isOpen());
    // The restart closes the query without opening it again, so that is left to the caller. Both
    // cases now count 2.
    query->open();
    query->last();
    QCOMPARE(query->recordCount(), 2);
}

void TestDbTransaction::parametersChooseWhatItSees_data()
{
    QTest::addColumn<QByteArray>("tpb");
    QTest::addColumn<int>("rowsSeen"); // after another transaction's commit, without a restart
    QTest::addColumn<bool>("canWrite");
    QTest::newRow("server defaults: a snapshot") << QByteArray() << 1 << true;
    QTest::newRow("read-only read committed") << Transaction::readOnlyReadCommitted() << 2 << false;
}

void TestDbTransaction::parametersChooseWhatItSees()
{
    QFETCH(QByteArray, tpb);
    QFETCH(int, rowsSeen);
    QFETCH(bool, canWrite);

    Transaction reader(connection_->get());
    reader.setParameters(tpb);
    QCOMPARE(reader.parameters(), tpb);
    reader.start();
    auto query = openedQuery(reader);
    // Committed outside the reader after it has started, so only a read committed reader finds the
    // second row.
    db_->insertVehicle({{QStringLiteral("PLACA"), QStringLiteral("BBB-0002")}});

    query->close();
    query->open();
    query->last();
    QCOMPARE(query->recordCount(), rowsSeen);

    Query write(connection_->get(), &reader);
    // The snapshot updates just the row it can see, so the newer one causes no conflict. The
    // read-only transaction refuses the statement.
    write.addSql(QStringLiteral("UPDATE VEICULOS SET COR = 'AZUL'"));
    // Caught by hand because the expected outcome differs from row to row of the test data.
    bool wrote = true;
    try {
        write.execSql();
    } catch (const EDatabaseError&) {
        wrote = false;
    }
    QCOMPARE(wrote, canWrite);
    // The parameters hold for every later start.
    reader.restart();
    QCOMPARE(reader.parameters(), tpb);
}

void TestDbTransaction::rollbackDiscards()
{
    Transaction transaction(connection_->get());
    transaction.start();
    Query remove(connection_->get(), &transaction);
    remove.addSql(QStringLiteral("DELETE FROM VEICULOS"));
    remove.execSql();
    transaction.rollback();
    // Still 1: the deletion was visible only inside the transaction that was rolled back.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS")).toInt(), 1);
}

void TestDbTransaction::closeCommitsOpenTransactions()
{
    Connection* connection = connection_->get();
    Transaction first(connection);
    Transaction second(connection);
    first.start();
    second.start();
    auto query = openedQuery(first);
    Query insert(connection, &second);
    insert.addSql(QStringLiteral("INSERT INTO VEICULOS (PLACA) VALUES ('BBB-0002')"));
    // Left uncommitted on purpose. Only the close below can make it permanent.
    insert.execSql();

    connection->close();
    QVERIFY(!connection->connected());
    QVERIFY(!first.active());
    QVERIFY(!second.active());
    QVERIFY(!query->isOpen());
    // The count is 2 because closing commits; a rollback would have left 1.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS")).toInt(), 2);
    connection->close(); // closed already: nothing happens

    // The objects survive the close and work on the new attachment, in this order: connection,
    // then transaction, then query.
    connection->open();
    first.start();
    query->open();
    QVERIFY(query->isOpen());
}

void TestDbTransaction::queryNeedsAnActiveTransaction()
{
    Transaction transaction(connection_->get());
    Query query(connection_->get(), &transaction);
    query.addSql(QStringLiteral("SELECT PLACA FROM VEICULOS"));
    // Opening does not start the transaction by itself, and the failure leaves the query closed.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, query.open());
    QVERIFY(!query.isOpen());

    // Never opened, so a transaction on it has no attachment to start on.
    Connection detached;
    Transaction orphan(&detached);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, orphan.start());
}

QTEST_MAIN(TestDbTransaction)
#include "test_db_transaction.moc"
