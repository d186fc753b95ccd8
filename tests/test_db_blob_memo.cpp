/*
 * Writes and reads a text blob column through one long-lived pair of queries, select_ and update_,
 * that share a single transaction for the length of a test. Most checks come in two steps: what
 * the writing transaction reads back itself, then, after commit(), what TempDatabase reads outside
 * that transaction. The order matters, because a value remembered inside the transaction could
 * hide a wrong stored blob until the second read. init() rebuilds database, connection,
 * transaction and queries for each test row, so no blob id or remembered text passes from one row
 * to the next.
 */
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "support/temp_database.h"

#include <QtTest>
#include <memory>

// Blobs read in a transaction: read again, and written back unchanged by
// their stored id; short text made into the blob by the server. What is
// stored is always what was written.
class TestDbBlobMemo : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void writtenBack_data();
    void writtenBack();
    void anotherTransactionSeesOthersChanges();
    void writtenExactly_data();
    void writtenExactly();

private:
    QString notesOf(const QString& plate);
    void setNotes(const QString& plate, const QString& notes);

    std::unique_ptr<TempDatabase> db_;
    std::unique_ptr<TempConnection> connection_;
    std::unique_ptr<Transaction> transaction_;
    std::unique_ptr<Query> select_;
    std::unique_ptr<Query> update_;
};

void TestDbBlobMemo::init()
{
    // Both rows are in place before the transaction starts, so it can see them whatever isolation
    // it runs with.
    db_ = std::make_unique<TempDatabase>();
    db_->insertVehicle({{QStringLiteral("PLACA"), QStringLiteral("AAA-0001")},
                        {QStringLiteral("OBSERVACAO"), QStringLiteral("notes of one")}});
    db_->insertVehicle({{QStringLiteral("PLACA"), QStringLiteral("AAA-0002")},
                        {QStringLiteral("OBSERVACAO"), QStringLiteral("notes of two")}});
    connection_ = std::make_unique<TempConnection>(*db_);
    transaction_ = std::make_unique<Transaction>(connection_->get());
    select_ = std::make_unique<Query>(connection_->get(), transaction_.get());
    // The statements are set once and reused for each call of notesOf() and setNotes(); only
    // parameter values change between runs.
    select_->addSql(QStringLiteral("SELECT OBSERVACAO FROM VEICULOS WHERE PLACA =:xPLACA"));
    update_ = std::make_unique<Query>(connection_->get(), transaction_.get());
    update_->addSql(QStringLiteral("UPDATE VEICULOS SET OBSERVACAO =:xOBSERVACAO WHERE PLACA =:yPLACA"));
    transaction_->start();
}

void TestDbBlobMemo::cleanup()
{
    // Released in reverse order of creation: the queries were given raw pointers to the
    // transaction and the connection, and the connection was made on the database.
    update_.reset();
    select_.reset();
    transaction_.reset();
    connection_.reset();
    db_.reset();
}

QString TestDbBlobMemo::notesOf(const QString& plate)
{
    // The query may still be open from the previous call, so it is closed before it gets a new
    // plate and runs again.
    select_->close();
    select_->setParamText(0, plate);
    select_->open();
    return select_->fieldByName(QStringLiteral("OBSERVACAO")).asString();
}

void TestDbBlobMemo::setNotes(const QString& plate, const QString& notes)
{
    // Parameters go by position in the statement: 0 is the notes in SET, 1 the plate in WHERE.
    update_->setParamText(0, notes);
    update_->setParamText(1, plate);
    update_->execSql();
}

void TestDbBlobMemo::writtenBack_data()
{
    QTest::addColumn<QString>("plate");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("stored"); // AAA-0001's, then AAA-0002's
    QTest::newRow("unchanged") << "AAA-0001"
                               << "notes of one"
                               << "notes of one|notes of two";
    QTest::newRow("changed") << "AAA-0001"
                             << "new notes"
                             << "new notes|notes of two";
    // The text read from AAA-0001 goes into AAA-0002. If both rows ended up naming one blob,
    // removing AAA-0001 would take the notes of AAA-0002 with it.
    QTest::newRow("another row's notes") << "AAA-0002"
                                         << "notes of one"
                                         << "notes of one|notes of one";
}

void TestDbBlobMemo::writtenBack()
{
    QFETCH(QString, plate);
    QFETCH(QString, notes);
    QFETCH(QString, stored);
    // This read is part of the case, not just a check of the setup: it is what makes the text
    // known to the transaction before setNotes() writes it.
    QCOMPARE(notesOf(QStringLiteral("AAA-0001")), QStringLiteral("notes of one"));
    setNotes(plate, notes);
    // Read again in the same transaction, and by everyone once committed.
    const QString mine = notesOf(QStringLiteral("AAA-0001")) + QLatin1Char('|') + notesOf(QStringLiteral("AAA-0002"));
    QCOMPARE(mine, stored);
    transaction_->commit();
    const QString committed = db_->scalar(QStringLiteral("SELECT OBSERVACAO FROM VEICULOS WHERE PLACA = 'AAA-0001'")).toString()
                              + QLatin1Char('|')
                              + db_->scalar(QStringLiteral("SELECT OBSERVACAO FROM VEICULOS WHERE PLACA = 'AAA-0002'")).toString();
    QCOMPARE(committed, stored);
    // The row written back unchanged still has its notes after the other goes.
    db_->execute(QStringLiteral("DELETE FROM VEICULOS WHERE PLACA <> '%1'").arg(plate));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT OBSERVACAO FROM VEICULOS")).toString(), notes);
}

void TestDbBlobMemo::anotherTransactionSeesOthersChanges()
{
    QCOMPARE(notesOf(QStringLiteral("AAA-0001")), QStringLiteral("notes of one"));
    // Ends the transaction that read the old notes, so that the next one has to read the row
    // afresh instead of answering from what the first one knew.
    transaction_->commit();
    db_->execute(QStringLiteral("UPDATE VEICULOS SET OBSERVACAO = 'changed elsewhere' WHERE PLACA = 'AAA-0001'"));
    transaction_->start();
    QCOMPARE(notesOf(QStringLiteral("AAA-0001")), QStringLiteral("changed elsewhere"));
    // Written back by content, the new notes are what is stored.
    setNotes(QStringLiteral("AAA-0001"), QStringLiteral("notes of one"));
    transaction_->commit();
    QCOMPARE(db_->scalar(QStringLiteral("SELECT OBSERVACAO FROM VEICULOS WHERE PLACA = 'AAA-0001'")).toString(),
             QStringLiteral("notes of one"));
}

void TestDbBlobMemo::writtenExactly_data()
{
    QTest::addColumn<QString>("notes");
    // A null QString compares equal to an empty one, so the text comparisons alone would also
    // accept NULL; the count of NULL rows at the end of writtenExactly() is what tells them apart.
    QTest::newRow("empty, not NULL") << QString();
    QTest::newRow("accents and line breaks") << QStringLiteral("Revisão em março\r\nÓleo: R$ 120 — ok ");
    // Around the size that travels in the message, and far past it.
    QTest::newRow("8192 bytes") << QString(8192, QLatin1Char('x'));
    // ASCII letters, so characters and bytes count the same: this is one byte more than the row
    // before. The last row is 10 characters times 10000.
    QTest::newRow("8193 bytes") << QString(8193, QLatin1Char('y'));
    QTest::newRow("100 000 bytes") << QStringLiteral("0123456789").repeated(10000);
}

void TestDbBlobMemo::writtenExactly()
{
    QFETCH(QString, notes);
    setNotes(QStringLiteral("AAA-0001"), notes);
    QCOMPARE(notesOf(QStringLiteral("AAA-0001")), notes);
    transaction_->commit();
    QCOMPARE(db_->scalar(QStringLiteral("SELECT OBSERVACAO FROM VEICULOS WHERE PLACA = 'AAA-0001'")).toString(), notes);
    QCOMPARE(db_->scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS WHERE OBSERVACAO IS NULL")).toInt(), 0);
}

QTEST_GUILESS_MAIN(TestDbBlobMemo)
#include "test_db_blob_memo.moc"
