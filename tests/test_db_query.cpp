/*
 * Exercises Query against a temporary Firebird database that init() makes anew for each test. Rows
 * go in through db_, then browse() attaches on its first call, starts the shared transaction and
 * returns an open query with the vehicle fields declared. The tests move or search that query and
 * compare the row number, the field values and the signals it emitted. Data and table changes have
 * to come before browse(), because the attachment and its transaction are kept until cleanup().
 */
#include "registry/db/database_error.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/fleet/vehicle_fields.h"
#include "support/temp_database.h"

#include <QLocale>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

// Opening, moving through and searching the rows of a SELECT.
class TestDbQuery : public QObject {
    Q_OBJECT

private slots:
    // Fixes the default locale once for the whole run, so text made or read through the default
    // QLocale does not depend on the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void init();
    void cleanup();

    void emptyResultReadsNull();
    void navigationStopsAtBothEnds();
    void recordCountGrowsAsRowsAreNeeded();
    void setRecNoFetchesUpToTheRow();
    void locate_data();
    void locate();
    void locateNotFoundKeepsTheCurrentRow();
    void locateFetchesInBatches();
    void missingDeclaredColumnKeepsQueryClosed();
    void extraColumnIsIgnored();
    void undeclaredQueryReadsEveryColumn();
    void unknownFieldRaises();
    void closedQueryRefusesNavigation();
    void changingTheLinesClosesTheQuery();

private:
    void addPlates(const QStringList& plates);
    std::unique_ptr<Query> browse(const QString& sql = QStringLiteral("SELECT * FROM VEICULOS ORDER BY PLACA"));

    std::unique_ptr<TempDatabase> db_;
    std::unique_ptr<TempConnection> connection_;
    std::unique_ptr<Transaction> transaction_;
};

void TestDbQuery::init()
{
    // Only the database is made here. The connection waits for browse(), which lets a test insert
    // rows or alter VEICULOS first.
    db_ = std::make_unique<TempDatabase>();
}

void TestDbQuery::cleanup()
{
    // The transaction was built on the connection and the connection on the database, so they go
    // in reverse order. Queries returned by browse() are locals of the test and are already
    // destroyed by now.
    transaction_.reset();
    connection_.reset();
    db_.reset();
}

void TestDbQuery::addPlates(const QStringList& plates)
{
    // FOTO repeats the plate, so a test can tell from a second column which row the fields are
    // really reading.
    for (const QString& plate : plates)
        db_->insertVehicle({{QStringLiteral("PLACA"), plate}, {QStringLiteral("FOTO"), QStringLiteral("photo of ") + plate}});
}

std::unique_ptr<Query> TestDbQuery::browse(const QString& sql)
{
    // The members are set before the query opens, so they stay usable even when open() throws;
    // missingDeclaredColumnKeepsQueryClosed() relies on this.
    if (!connection_) {
        connection_ = std::make_unique<TempConnection>(*db_);
        transaction_ = std::make_unique<Transaction>(connection_->get());
        transaction_->start();
    }
    auto query = std::make_unique<Query>(connection_->get(), transaction_.get());
    // The name shows up in error messages, which unknownFieldRaises() checks.
    query->setObjectName(QStringLiteral("Qry_Veiculos"));
    // Declared before open(), because opening compares these definitions with the columns of the
    // result.
    query->setFieldDefs(vehicleFieldDefs());
    query->addSql(sql);
    query->open();
    return query;
}

void TestDbQuery::emptyResultReadsNull()
{
    auto query = browse();
    QVERIFY(query->isOpen());
    QVERIFY(query->eof());
    // With no rows there is no current row, so the number is -1 and not 0.
    QCOMPARE(query->recNo(), -1);
    QCOMPARE(query->recordCount(), 0);
    for (const char* name : {"PLACA", "OBSERVACAO", "ANO_FABRICACAO", "DATA_COMPRA", "VALOR_COMPRA"}) {
        const Field field = query->fieldByName(QLatin1String(name));
        // NULL converts to an empty string or zero in each accessor instead of raising.
        QVERIFY(field.isNull());
        QCOMPARE(field.asString(), QString());
        QCOMPARE(field.asFloat(), 0.0);
        QCOMPARE(field.asDateTime(), 0.0);
        QCOMPARE(field.asInteger(), 0);
    }
    // Moving in an open but empty result does nothing; the same calls raise only when the query is
    // closed.
    query->next();
    query->last();
    query->first();
    QVERIFY(query->eof());
    QCOMPARE(query->recNo(), -1);
}

void TestDbQuery::navigationStopsAtBothEnds()
{
    addPlates({QStringLiteral("AAA-0001"), QStringLiteral("BBB-0002"), QStringLiteral("CCC-0003")});
    auto query = browse();
    // Taken once and read again after each move: a Field follows the query's current row and does
    // not hold a copied value.
    const Field plate = query->fieldByName(QStringLiteral("PLACA"));
    QCOMPARE(plate.asString(), QStringLiteral("AAA-0001"));
    QVERIFY(query->bof());
    QVERIFY(!query->eof());

    query->prior();
    QCOMPARE(query->recNo(), 0);
    QVERIFY(query->bof());

    query->next();
    QCOMPARE(plate.asString(), QStringLiteral("BBB-0002"));
    QVERIFY(!query->bof());

    // Standing on the last row is not yet eof; it takes one more next() to set it.
    query->last();
    QCOMPARE(plate.asString(), QStringLiteral("CCC-0003"));
    QVERIFY(!query->eof());

    query->next();
    QVERIFY(query->eof());
    // Past the end the row stays at 2, so the fields still show the last plate.
    QCOMPARE(plate.asString(), QStringLiteral("CCC-0003"));

    // From eof on row 2 this goes to row 1, not back to row 2, and clears eof.
    query->prior();
    QVERIFY(!query->eof());
    QCOMPARE(plate.asString(), QStringLiteral("BBB-0002"));

    query->first();
    QCOMPARE(plate.asString(), QStringLiteral("AAA-0001"));
    QVERIFY(query->bof());
}

void TestDbQuery::recordCountGrowsAsRowsAreNeeded()
{
    QStringList plates;
    // Zero-padded to four digits, AAA-0000 to AAA-0004, so the order by PLACA matches the order of
    // insertion.
    for (int i = 0; i < 5; ++i)
        plates << QStringLiteral("AAA-%1").arg(i, 4, 10, QLatin1Char('0'));
    addPlates(plates);
    auto query = browse();
    // Attached after open(), so the row fetched by opening is not counted by the spy.
    QSignalSpy fetched(query.get(), &Query::rowsFetched);
    // The count covers the rows fetched so far, not the size of the result: opening brings one of
    // the five.
    QCOMPARE(query->recordCount(), 1);
    query->next();
    QCOMPARE(query->recordCount(), 2);
    QCOMPARE(fetched.count(), 1);
    // Going back uses rows already held, so the count stays at 2.
    query->first();
    QCOMPARE(query->recordCount(), 2);
    QVERIFY(query->canFetchMore());
    query->last();
    QCOMPARE(query->recordCount(), 5);
    QVERIFY(!query->canFetchMore());
    // The second argument is the index of the last row fetched: five rows end at 4.
    QCOMPARE(fetched.last().at(1).toInt(), 4);
    // The return value is the number of rows added, 0 once the result is exhausted.
    QCOMPARE(query->fetchMore(10), 0);
}

void TestDbQuery::setRecNoFetchesUpToTheRow()
{
    addPlates({QStringLiteral("AAA-0001"), QStringLiteral("BBB-0002"), QStringLiteral("CCC-0003")});
    auto query = browse();
    QSignalSpy moved(query.get(), &Query::currentRowChanged);
    // Rows 1 and 2 have to be fetched on the way, yet the move is announced once, with the final
    // row.
    query->setRecNo(2);
    QCOMPARE(query->recordCount(), 3);
    QCOMPARE(query->fieldByName(QStringLiteral("PLACA")).asString(), QStringLiteral("CCC-0003"));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.first().at(0).toInt(), 2);
    // Three rows give the valid numbers 0 to 2. A failed move must leave the current row alone.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, query->setRecNo(3));
    QCOMPARE(query->recNo(), 2);
}

void TestDbQuery::locate_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("found");
    // The expected recNo() after the search. The test starts on row 2, so a miss expects 2, and
    // the hit on row 1 shows that rows before the current one are searched too.
    QTest::addColumn<int>("row");
    QTest::newRow("exact") << QStringLiteral("BBB-0002") << true << 1;
    QTest::newRow("last row, not fetched yet") << QStringLiteral("DDD-0004") << true << 3;
    QTest::newRow("other letter case") << QStringLiteral("bbb-0002") << false << 2;
    QTest::newRow("prefix only") << QStringLiteral("BBB") << false << 2;
    QTest::newRow("trailing blank") << QStringLiteral("BBB-0002 ") << false << 2;
    // Four characters and four blanks: stored blanks take part in the comparison, as does the
    // extra one in the row above.
    QTest::newRow("stored with blanks") << QStringLiteral("EEE-    ") << true << 4;
}

void TestDbQuery::locate()
{
    QFETCH(QString, value);
    QFETCH(bool, found);
    QFETCH(int, row);
    addPlates({QStringLiteral("AAA-0001"), QStringLiteral("BBB-0002"), QStringLiteral("CCC-0003"),
               QStringLiteral("DDD-0004"), QStringLiteral("EEE-    ")});
    auto query = browse();
    query->setRecNo(2);
    QCOMPARE(query->locate(QStringLiteral("PLACA"), value), found);
    QCOMPARE(query->recNo(), row);
}

void TestDbQuery::locateNotFoundKeepsTheCurrentRow()
{
    addPlates({QStringLiteral("AAA-0001"), QStringLiteral("BBB-0002")});
    auto query = browse();
    query->next();
    // With two rows the first next() reaches row 1 and the second only sets eof.
    query->next(); // past the end
    QVERIFY(query->eof());
    QVERIFY(!query->locate(QStringLiteral("PLACA"), QStringLiteral("ZZZ-9999")));
    // A failed search reads rows without moving, so both the row and the eof state survive it.
    QCOMPARE(query->recNo(), 1);
    QVERIFY(query->eof());
    QCOMPARE(query->fieldByName(QStringLiteral("FOTO")).asString(), QStringLiteral("photo of BBB-0002"));
    // A column that does not exist is an error, not a plain "not found".
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, query->locate(QStringLiteral("NAO_EXISTE"), QStringLiteral("x")));
}

void TestDbQuery::locateFetchesInBatches()
{
    // One block inserts A0000000 to A0000999 on the server. Padding to seven digits makes the
    // order by PLACA equal the number, so A0000999 is row 999.
    db_->execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                                "WHILE (I < 1000) DO BEGIN "
                                "INSERT INTO VEICULOS (PLACA) VALUES ('A' || LPAD(:I, 7, '0')); I = I + 1; "
                                "END END"));
    auto query = browse();
    QSignalSpy fetched(query.get(), &Query::rowsFetched);
    QVERIFY(query->locate(QStringLiteral("PLACA"), QStringLiteral("A0000999")));
    QCOMPARE(query->recNo(), 999);
    // Each row on its own used to be announced to the grid: a thousand
    // insertions into the view's model for one save.
    QVERIFY2(fetched.count() <= (1000 + 255) / 256, qPrintable(QString::number(fetched.count())));
}

void TestDbQuery::missingDeclaredColumnKeepsQueryClosed()
{
    // Dropped before browse() attaches, so the query meets the changed table.
    db_->execute(QStringLiteral("ALTER TABLE VEICULOS DROP COR"));
    try {
        browse();
        QFAIL("the query opened without COR");
    } catch (const EDatabaseError& error) {
        QVERIFY2(error.message().contains(QLatin1String("COR")), qPrintable(error.message()));
    }
    // Uses the connection and transaction that the failed browse() above left in place. A query
    // held here, unlike the one lost in the exception, can be inspected after the failure.
    Query query(connection_->get(), transaction_.get());
    QSignalSpy opened(&query, &Query::opened);
    query.setFieldDefs(vehicleFieldDefs());
    query.addSql(QStringLiteral("SELECT * FROM VEICULOS"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, query.open());
    QVERIFY(!query.isOpen());
    QCOMPARE(opened.count(), 0);
}

void TestDbQuery::extraColumnIsIgnored()
{
    db_->execute(QStringLiteral("ALTER TABLE VEICULOS ADD EXTRA VARCHAR(10) DEFAULT 'padrão'"));
    // Inserted after the column was added, so EXTRA takes its default without being named.
    addPlates({QStringLiteral("AAA-0001")});
    auto query = browse(QStringLiteral("SELECT * FROM VEICULOS"));
    // Only declared fields are counted; a column of the result that is not declared cannot be
    // reached by name either.
    QCOMPARE(query->fieldCount(), vehicleFieldDefs().size());
    QCOMPARE(query->fieldByName(QStringLiteral("PLACA")).asString(), QStringLiteral("AAA-0001"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, query->fieldByName(QStringLiteral("EXTRA")));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT EXTRA FROM VEICULOS")).toString(), QStringLiteral("padrão"));
}

void TestDbQuery::undeclaredQueryReadsEveryColumn()
{
    db_->insertVehicle({{QStringLiteral("PLACA"), QStringLiteral("AAA-0001")}, {QStringLiteral("TANQUE"), -45}});
    TempConnection connection(*db_);
    Transaction transaction(connection);
    transaction.start();
    // Built without browse(), which would declare the vehicle fields. With none declared, open()
    // derives the definitions from the result columns.
    Query query(connection, &transaction);
    query.addSql(QStringLiteral("SELECT PLACA, TANQUE, TANQUE * 2 AS DOBRO FROM VEICULOS"));
    query.open();
    QCOMPARE(query.fieldCount(), 3);
    // A computed column goes by its alias.
    QCOMPARE(query.field(2).name(), QStringLiteral("DOBRO"));
    // Field names are matched without regard to case.
    QCOMPARE(query.fieldByName(QStringLiteral("tanque")).asString(), QStringLiteral("-45"));
    QCOMPARE(query.fieldByName(QStringLiteral("DOBRO")).asInteger(), -90);
    QCOMPARE(query.fieldDefs().at(0).kind, FieldKind::Text);
    // The size is the column's length in characters: a plate such as AAA-0001 has 8.
    QCOMPARE(query.fieldDefs().at(0).size, 8);
}

void TestDbQuery::unknownFieldRaises()
{
    auto query = browse();
    try {
        query->fieldByName(QStringLiteral("PLACAS"));
        QFAIL("an unknown field was found");
    } catch (const EDatabaseError& error) {
        QVERIFY(error.message().contains(QLatin1String("PLACAS")));
        QVERIFY(error.message().contains(QLatin1String("Qry_Veiculos")));
    }
    // Valid positions end at size() - 1, so the size itself is the first one out of range.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, query->field(vehicleFieldDefs().size()));
}

void TestDbQuery::closedQueryRefusesNavigation()
{
    auto query = browse();
    QSignalSpy closed(query.get(), &Query::closed);
    query->close();
    // The second close() does nothing and emits no signal.
    query->close();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!query->isOpen());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, query->next());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, query->locate(QStringLiteral("PLACA"), QString()));
    // The declared fields stay readable, as NULL.
    QVERIFY(query->fieldByName(QStringLiteral("PLACA")).isNull());
}

void TestDbQuery::changingTheLinesClosesTheQuery()
{
    auto query = browse();
    query->clearSql();
    QVERIFY(!query->isOpen());
    // Without SQL text there is nothing to run, so both ways of running raise.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, query->open());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, query->execSql());
}

QTEST_MAIN(TestDbQuery)
#include "test_db_query.moc"
