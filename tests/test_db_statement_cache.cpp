/*
 * Checks that statements stay prepared on a Firebird attachment and are reused by later runs of
 * the same SQL text. init() stores three cars, then opens the connection and starts the
 * transaction that the tests share. Queries are made unopened by query(), run through
 * descriptionOf() or execSql(), and the number of statements held is then read from the
 * connection's handle with kept(). Values are checked along with that number, since a reused
 * statement could otherwise return the rows or parameters of an earlier run.
 */
#include "registry/db/handles.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "support/temp_database.h"

#include <QtTest>
#include <memory>

// Statements kept prepared on an attachment and run again with new
// parameters, in new transactions, and on a new attachment.
class TestDbStatementCache : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keptStatementRunsWithNewParametersAndTransactions();
    void sameTextOpenTwiceAtOnce();
    void writesRunAgainThroughTheKeptStatement();
    void newAttachmentPreparesAgain();
    void definitionsAreNotKept();

private:
    std::unique_ptr<Query> query(const QString& sql);
    QString descriptionOf(Query& byPlate, const QString& plate);
    int kept() { return connection_->get()->handle().statements().kept(); }

    std::unique_ptr<TempDatabase> db_;
    std::unique_ptr<TempConnection> connection_;
    std::unique_ptr<Transaction> transaction_;
};

namespace {

// Shared by the tests so that their queries have exactly the same text. The parameter is named in
// the SQL but set by its position, 0.
const QString kByPlate = QStringLiteral("SELECT DESCRICAO FROM VEICULOS WHERE PLACA =:xPLACA");

} // namespace

void TestDbStatementCache::init()
{
    db_ = std::make_unique<TempDatabase>();
    // Stored before transaction_ starts, because a default transaction is a snapshot and would not
    // see later rows.
    for (const char* plate : {"AAA-0001", "AAA-0002", "AAA-0003"})
        db_->insertVehicle({{QStringLiteral("PLACA"), QString::fromLatin1(plate)},
                            {QStringLiteral("DESCRICAO"), QStringLiteral("car ") + QString::fromLatin1(plate)}});
    connection_ = std::make_unique<TempConnection>(*db_);
    transaction_ = std::make_unique<Transaction>(connection_->get());
    transaction_->start();
}

void TestDbStatementCache::cleanup()
{
    // The reverse of the order in init(), since each object was built on the one released after
    // it.
    transaction_.reset();
    connection_.reset();
    db_.reset();
}

std::unique_ptr<Query> TestDbStatementCache::query(const QString& sql)
{
    auto q = std::make_unique<Query>(connection_->get(), transaction_.get());
    q->addSql(sql);
    return q;
}

QString TestDbStatementCache::descriptionOf(Query& byPlate, const QString& plate)
{
    // The query may still be open from an earlier call; it has to run again for the new plate to
    // count.
    byPlate.close();
    byPlate.setParamText(0, plate);
    byPlate.open();
    // The marker keeps "no such plate" apart from an empty description.
    return byPlate.eof() ? QStringLiteral("<none>") : byPlate.fieldByName(QStringLiteral("DESCRICAO")).asString();
}

void TestDbStatementCache::keptStatementRunsWithNewParametersAndTransactions()
{
    auto byPlate = query(kByPlate);
    QCOMPARE(descriptionOf(*byPlate, QStringLiteral("AAA-0001")), QStringLiteral("car AAA-0001"));
    byPlate->close();
    QCOMPARE(kept(), 1);
    // Another transaction, and a row committed by someone else meanwhile.
    transaction_->commit();
    // Runs while transaction_ is ended, so the snapshot started next includes the change.
    db_->execute(QStringLiteral("UPDATE VEICULOS SET DESCRICAO = 'changed' WHERE PLACA = 'AAA-0002'"));
    transaction_->start();
    QCOMPARE(descriptionOf(*byPlate, QStringLiteral("AAA-0002")), QStringLiteral("changed"));
    // A plate with no match must give an empty result, not the row left from the run before.
    QCOMPARE(descriptionOf(*byPlate, QStringLiteral("ZZZ-9999")), QStringLiteral("<none>"));
    byPlate->close();
    // Three runs over two transactions still leave one statement.
    QCOMPARE(kept(), 1);
}

void TestDbStatementCache::sameTextOpenTwiceAtOnce()
{
    auto first = query(kByPlate);
    auto second = query(kByPlate);
    QCOMPARE(descriptionOf(*first, QStringLiteral("AAA-0001")), QStringLiteral("car AAA-0001"));
    // The first query is still open here, so the second cannot take over its statement without
    // disturbing its result.
    QCOMPARE(descriptionOf(*second, QStringLiteral("AAA-0003")), QStringLiteral("car AAA-0003"));
    // Each reads its own result.
    QCOMPARE(first->fieldByName(QStringLiteral("DESCRICAO")).asString(), QStringLiteral("car AAA-0001"));
    first->close();
    second->close();
    // Two were in use at once, but only one is kept for the same text.
    QCOMPARE(kept(), 1);
}

void TestDbStatementCache::writesRunAgainThroughTheKeptStatement()
{
    auto update = query(QStringLiteral("UPDATE VEICULOS SET DESCRICAO =:xDESCRICAO WHERE PLACA =:yPLACA"));
    // The first plate comes twice, so the last write must win: "third" replaces "first", while
    // AAA-0002 keeps "second".
    const QList<QPair<QString, QString>> writes = {
        {QStringLiteral("AAA-0001"), QStringLiteral("first")},
        {QStringLiteral("AAA-0002"), QStringLiteral("second")},
        {QStringLiteral("AAA-0001"), QStringLiteral("third")},
    };
    for (const auto& [plate, description] : writes) {
        // Positions follow the order in the text: the description is 0 and the plate 1.
        update->setParamText(0, description);
        update->setParamText(1, plate);
        update->execSql();
    }
    // db_ reads outside this transaction and sees the writes only once they are committed.
    transaction_->commit();
    QCOMPARE(db_->scalar(QStringLiteral("SELECT DESCRICAO FROM VEICULOS WHERE PLACA = 'AAA-0001'")).toString(),
             QStringLiteral("third"));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT DESCRICAO FROM VEICULOS WHERE PLACA = 'AAA-0002'")).toString(),
             QStringLiteral("second"));
}

void TestDbStatementCache::newAttachmentPreparesAgain()
{
    auto byPlate = query(kByPlate);
    QCOMPARE(descriptionOf(*byPlate, QStringLiteral("AAA-0001")), QStringLiteral("car AAA-0001"));
    byPlate->close();
    Connection* connection = connection_->get();
    connection->close();
    connection->open();
    // Prepared statements belong to their attachment and end with it, so the new one starts with
    // none.
    QCOMPARE(kept(), 0);
    // Closing the connection ended the transaction, so it needs a new start. The query object
    // itself keeps its text and prepares again.
    transaction_->start();
    QCOMPARE(descriptionOf(*byPlate, QStringLiteral("AAA-0003")), QStringLiteral("car AAA-0003"));
}

void TestDbStatementCache::definitionsAreNotKept()
{
    auto create = query(QStringLiteral("CREATE TABLE EXTRA (A INTEGER)"));
    create->execSql();
    transaction_->commit();
    // Nothing else ran on this connection, so 0 shows that the CREATE TABLE was not kept.
    QCOMPARE(kept(), 0);
}

// Needs only a core application, so no display is required.
QTEST_GUILESS_MAIN(TestDbStatementCache)
#include "test_db_statement_cache.moc"
