/*
 * Drives QueryGridModel over a query that fetches its 2000 rows little by little, and checks that
 * the model's row count follows what has been fetched, not what the table holds. Rows arrive along
 * two paths: the view asks the model through fetchMore(), or code moves the query and the model
 * announces the rows that came with it. The database is filled once and the tests just read it;
 * connection, transaction, query and model are new for each test. The model needs the query open
 * to have rows, and is released before it.
 */
#include "platform/guarded_event.h"
#include "registry/db/grid_model.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/fleet/vehicle_fields.h"
#include "support/temp_database.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>
#include <memory>

// The grid's model over the browse query.
class TestDbGridModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showsFetchedRowsOnly();
    void followsRowsTheQueryFetches();
    void resetsWhenTheQueryClosesAndOpens();
    void rowsFetchedWhileAnnouncingAreCaughtUp();
    void titlesAndReadOnlyCells();
    void viewScrollsInBatches();
    void failedFetchWhileScrollingIsReported();

private:
    std::unique_ptr<TempDatabase> db_;
    std::unique_ptr<TempConnection> connection_;
    std::unique_ptr<Transaction> transaction_;
    std::unique_ptr<Query> query_;
    std::unique_ptr<QueryGridModel> model_;
};

void TestDbGridModel::initTestCase()
{
    // A fixed locale keeps the formatted cells the same on each machine.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    db_ = std::make_unique<TempDatabase>();
    // Enough rows that the view cannot want them all at once.
    db_->execute(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN"
        " WHILE (I < 2000) DO BEGIN"
        "  INSERT INTO VEICULOS (PLACA, MARCA_MODELO, ANO_FABRICACAO, FOTO)"
        "  VALUES ('P' || LPAD(:I, 7, '0'), 'Modelo ' || :I, 1990 + MOD(:I, 30), 'foto');"
        "  I = I + 1; END END"));
}

void TestDbGridModel::init()
{
    connection_ = std::make_unique<TempConnection>(*db_);
    transaction_ = std::make_unique<Transaction>(connection_->get());
    transaction_->start();
    query_ = std::make_unique<Query>(connection_->get(), transaction_.get());
    query_->setFieldDefs(vehicleFieldDefs());
    query_->addSql(QStringLiteral("SELECT * FROM VEICULOS ORDER BY PLACA"));
    model_ = std::make_unique<QueryGridModel>(
        query_.get(),
        QList<QueryGridModel::Column>{{QStringLiteral("PLACA"), QStringLiteral("Placa"), 8},
                                      {QStringLiteral("MARCA_MODELO"), QStringLiteral("Marca/Modelo"), 20},
                                      {QStringLiteral("ANO_FABRICACAO"), QStringLiteral("Ano Fabricação"), 10}});
}

void TestDbGridModel::cleanup()
{
    // The model goes first, as it was given a raw pointer to the query; the query in turn was
    // given the transaction and the connection.
    model_.reset();
    query_.reset();
    transaction_.reset();
    connection_.reset();
}

void TestDbGridModel::showsFetchedRowsOnly()
{
    // The tester follows the model's signals and fails the test when they do not match its row
    // counts, which covers steps that are not compared here.
    QAbstractItemModelTester tester(model_.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model_->rowCount(), 0);
    QVERIFY(!model_->canFetchMore(QModelIndex()));
    query_->open();
    // open() fetches just the first row; a batch comes with fetchMore(). The batch size is not
    // fixed here, only that it is more than one row and less than the table.
    QCOMPARE(model_->rowCount(), 1);
    QVERIFY(model_->canFetchMore(QModelIndex()));
    model_->fetchMore(QModelIndex());
    QVERIFY(model_->rowCount() > 1);
    QVERIFY(model_->rowCount() < 2000);
    QCOMPARE(model_->rowCount(), query_->recordCount());
    QCOMPARE(model_->index(1, 0).data().toString(), QStringLiteral("P0000001"));
    // The year shows as plain digits: the Brazilian locale set in initTestCase() would write the
    // number 1991 as "1.991".
    QCOMPARE(model_->index(1, 2).data().toString(), QStringLiteral("1991"));
}

void TestDbGridModel::followsRowsTheQueryFetches()
{
    query_->open();
    // Attached after open(), so it counts two announcements: one row for next(), then the
    // remaining 1998 together for last().
    QSignalSpy inserted(model_.get(), &QAbstractItemModel::rowsInserted);
    query_->next();
    QCOMPARE(model_->rowCount(), 2);
    query_->last();
    QCOMPARE(model_->rowCount(), 2000);
    QVERIFY(!model_->canFetchMore(QModelIndex()));
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(model_->index(1999, 1).data().toString(), QStringLiteral("Modelo 1999"));
}

void TestDbGridModel::resetsWhenTheQueryClosesAndOpens()
{
    query_->open();
    // Fetches several rows, so that the reset has more than the first one to drop.
    query_->setRecNo(10);
    QAbstractItemModelTester tester(model_.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy reset(model_.get(), &QAbstractItemModel::modelReset);
    transaction_->restart(); // closes the query
    QCOMPARE(model_->rowCount(), 0);
    QVERIFY(!model_->index(0, 0).data().isValid());
    query_->open();
    QCOMPARE(model_->rowCount(), 1);
    // One reset when the restart closes the query, one when it opens again.
    QCOMPARE(reset.count(), 2);
}

void TestDbGridModel::rowsFetchedWhileAnnouncingAreCaughtUp()
{
    // A view that moves the query as rows arrive makes the query fetch again
    // before the first insertion is over.
    query_->open();
    QAbstractItemModelTester tester(model_.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    int moves = 0;
    const auto mover = connect(model_.get(), &QAbstractItemModel::rowsInserted, query_.get(), [&] {
        // The limit ends the chain: each move brings rows, whose insertion calls this handler
        // again, and without it the table would be fetched to its end.
        if (++moves < 3)
            query_->setRecNo(query_->recordCount());
    });
    query_->next();
    QCOMPARE(model_->rowCount(), query_->recordCount());
    // The model row with the query's number must be the query's current row, so nothing was
    // skipped or announced twice.
    QCOMPARE(model_->index(query_->recNo(), 0).data().toString(), query_->fieldByName(QStringLiteral("PLACA")).asString());
    // The second part needs its own handler alone; this one would move a query that has been
    // closed.
    disconnect(mover);
    // Closing the query from there used to leave last() on a freed cursor.
    connect(model_.get(), &QAbstractItemModel::rowsInserted, transaction_.get(), [&] { transaction_->rollback(); });
    query_->last();
    // The rollback closes the query in the middle of last(), which has to notice and return,
    // leaving the model empty.
    QVERIFY(!query_->isOpen());
    QCOMPARE(model_->rowCount(), 0);
}

void TestDbGridModel::titlesAndReadOnlyCells()
{
    query_->open();
    QCOMPARE(model_->columnCount(), 3);
    QCOMPARE(model_->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Ano Fabricação"));
    const Qt::ItemFlags flags = model_->index(0, 0).flags();
    QVERIFY(flags & Qt::ItemIsSelectable);
    QVERIFY(!(flags & Qt::ItemIsEditable));
    QVERIFY(!model_->setData(model_->index(0, 0), QStringLiteral("x")));
    QCOMPARE(model_->query(), query_.get());
}

void TestDbGridModel::viewScrollsInBatches()
{
    query_->open();
    QTableView view;
    view.setModel(model_.get());
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Taken after the window is up, since the view may have asked for more rows while laying
    // itself out.
    const int shown = model_->rowCount();
    QVERIFY(shown < 2000);
    // Twenty rounds bound the loop. Each scrolls to the current end and lets the events run in
    // which the view asks for the next rows.
    for (int i = 0; i < 20 && model_->canFetchMore(QModelIndex()); ++i) {
        view.scrollToBottom();
        QCoreApplication::processEvents();
    }
    QVERIFY(model_->rowCount() > shown);
    QCOMPARE(model_->rowCount(), query_->recordCount());
}

void TestDbGridModel::failedFetchWhileScrollingIsReported()
{
    // Row 300 cannot be computed: the server refuses it when it is fetched,
    // long after the open, from inside the view's scrolling.
    query_->setFieldDefs({});
    query_->clearSql();
    query_->addSql(QStringLiteral("SELECT PLACA, MARCA_MODELO,"
                                  " 1 / (2 - IIF(PLACA = 'P0000300', 2, 1)) AS ANO_FABRICACAO"
                                  " FROM VEICULOS ORDER BY PLACA"));
    query_->open();

    QObject window;
    QStringList errors;
    // The fetch happens inside event handling, where no caller of ours could catch the exception,
    // so it arrives at this handler and is collected.
    setApplicationExceptionHandler(&window, [&](QObject*, const std::exception& error) { errors << error.what(); });

    QTableView view;
    view.setModel(model_.get());
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (int i = 0; i < 20 && model_->canFetchMore(QModelIndex()); ++i) {
        view.scrollToBottom();
        QCoreApplication::processEvents();
    }

    // Reported once; the rows before the bad one are shown, and the grid
    // stops asking a cursor that can give no more.
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(QLatin1String("divide by zero"), Qt::CaseInsensitive), qPrintable(errors.first()));
    QVERIFY(!model_->canFetchMore(QModelIndex()));
    // Rows 0 to 299 come before the refused one, which makes 300.
    QCOMPARE(model_->rowCount(), 300);
    QCOMPARE(model_->rowCount(), query_->recordCount());
    QCOMPARE(model_->index(299, 0).data().toString(), QStringLiteral("P0000299"));
}

QTEST_MAIN(TestDbGridModel)
#include "test_db_grid_model.moc"
