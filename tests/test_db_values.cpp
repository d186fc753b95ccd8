/*
 * Sends values to a Firebird database and checks how they read back as text, number or date, and
 * how the server's refusals arrive as EDatabaseError. For each test, and each row of a test's
 * data, init builds a new database, connection, transaction and query, and cleanup takes them down
 * in reverse. write stores one row and commits it; run restarts the same transaction and reopens
 * the same query, so what it returns shows a new result after the next call. Checks through
 * db_->scalar ask the database without going through query_.
 */
#include "registry/db/database_error.h"
#include "registry/db/date_time.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/db/value.h"
#include "registry/fleet/vehicle_fields.h"
#include "support/temp_database.h"

#include <QLocale>
#include <QtTest>
#include <memory>

// A cell's text as the row numbered n (from 1) must read.
using ExpectedText = QString (*)(int n);
Q_DECLARE_METATYPE(ExpectedText)

// Values on their way to the database and back, and the server's refusals.
class TestDbValues : public QObject {
    Q_OBJECT

private slots:
    // The expected texts depend on this default: 1234.5 reads "1234,5" and 5 March 2024 reads
    // "05/03/2024".
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void init();
    void cleanup();

    void textRoundTrip_data();
    void textRoundTrip();
    void readings_data();
    void readings();
    void dateTimeToDateKeepsTheDate();
    void largeTextIntoBlob();
    void fieldParameterKeepsTheBlob();
    void fieldParameterCarriesEveryKind();
    void notNullRefusalCarriesServerMessage();
    void multiLineServerMessage();
    void refusedConnection();
    void dateTimeHelpers_data();
    void dateTimeHelpers();
    void cellTextAsTheLocaleWritesIt_data();
    void cellTextAsTheLocaleWritesIt();
    void everyRowReadsBackAsSent_data();
    void everyRowReadsBackAsSent();
    void moreRowsThanOneIndexChunk();

private:
    Query* run(const QStringList& lines);
    void write(const QString& column, const QString& text);

    // Each member is built on the ones above it, so this order also makes destruction run from the
    // query back to the database.
    std::unique_ptr<TempDatabase> db_;
    std::unique_ptr<TempConnection> connection_;
    std::unique_ptr<Transaction> transaction_;
    std::unique_ptr<Query> query_;
};

// The transaction is built but not started: a test starts it itself or goes through run or write,
// which restart it.
void TestDbValues::init()
{
    db_ = std::make_unique<TempDatabase>();
    connection_ = std::make_unique<TempConnection>(*db_);
    transaction_ = std::make_unique<Transaction>(connection_->get());
    query_ = std::make_unique<Query>(connection_->get(), transaction_.get());
}

void TestDbValues::cleanup()
{
    query_.reset();
    transaction_.reset();
    connection_.reset();
    db_.reset();
}

// Restarts the transaction and opens the lines as a SELECT.
Query* TestDbValues::run(const QStringList& lines)
{
    // In readings this is the first call on a transaction that was never started, so restart has
    // to work from that state too.
    transaction_->restart();
    query_->clearSql();
    for (const QString& line : lines)
        query_->addSql(line);
    query_->open();
    return query_.get();
}

// COR gives INSERT INTO VEICULOS (PLACA, COR) VALUES (:xPLACA, :xCOR). The values are set by
// position, 0 for the plate and 1 for the text.
void TestDbValues::write(const QString& column, const QString& text)
{
    transaction_->restart();
    query_->clearSql();
    query_->addSql(QStringLiteral("INSERT INTO VEICULOS (PLACA, %1) VALUES (:xPLACA, :x%1)").arg(column));
    query_->setParamText(0, QStringLiteral("AAA-0001"));
    query_->setParamText(1, text);
    query_->execSql();
    transaction_->commit();
}

void TestDbValues::textRoundTrip_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    // The euro sign is byte 0x80 in Windows-1252 and has no place in Latin-1, so this text tells
    // the two apart.
    QTest::newRow("varchar") << QStringLiteral("PROPRIETARIO") << QStringLiteral("AÇÃO Íris São João €");
    QTest::newRow("varchar at its size") << QStringLiteral("COR") << QStringLiteral("ÇÇÇÇÇÇÇÇÇÇ");
    QTest::newRow("blob text") << QStringLiteral("OBSERVACAO") << QStringLiteral("Linha 1 ç\r\nLinha 2 í ã");
}

void TestDbValues::textRoundTrip()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    write(column, text);
    QCOMPARE(run({QStringLiteral("SELECT * FROM VEICULOS")})->fieldByName(column).asString(), text);
    // One byte per character in the database: the bytes are Windows-1252.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT OCTET_LENGTH(%1) FROM VEICULOS").arg(column)).toInt(), text.size());
    // Here the server has to find the letters itself. Each of the three texts has a Ç or an ã, so
    // its one row counts 1. arg leaves the doubled percent signs alone, and LIKE takes two
    // wildcards as one.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS WHERE %1 LIKE '%%Ç%%' OR %1 LIKE '%%ã%%'").arg(column)).toInt(), 1);
}

void TestDbValues::readings_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("integer");
    QTest::addColumn<double>("number");
    QTest::newRow("negative integer") << QStringLiteral("CAST(-2019 AS INTEGER)") << QStringLiteral("-2019") << -2019 << -2019.0;
    QTest::newRow("count is bigint") << QStringLiteral("COUNT(*)") << QStringLiteral("1") << 1 << 1.0;
    QTest::newRow("smallint") << QStringLiteral("CAST(7 AS SMALLINT)") << QStringLiteral("7") << 7 << 7.0;
    // The integer is the nearest one, and here the half goes to the even side: 1234, not 1235.
    QTest::newRow("double") << QStringLiteral("CAST(1234.5 AS DOUBLE PRECISION)") << QStringLiteral("1234,5") << 1234 << 1234.5;
    // Cutting off the fraction would give -12; the nearest integer is -13.
    QTest::newRow("numeric") << QStringLiteral("CAST(-12.75 AS NUMERIC(9,2))") << QStringLiteral("-12,75") << -13 << -12.75;
    // A date's number is its days since 30 December 1899: 1 January 2024 is 45292, and 5 March
    // comes 64 days later, 45356.
    QTest::newRow("date") << QStringLiteral("DATE '2024-03-05'") << QStringLiteral("05/03/2024") << 45356 << 45356.0;
    // 31 December 1899 is day 1 and 18:00 is three quarters of a day, which makes 1.75 and rounds
    // to 2.
    QTest::newRow("timestamp") << QStringLiteral("TIMESTAMP '1899-12-31 18:00:00'") << QStringLiteral("31/12/1899 18:00:00") << 2 << 1.75;
    // CHAR(4) pads '12' to four characters; the text keeps the two blanks while the numeric
    // readings pass over them.
    QTest::newRow("char keeps its blanks") << QStringLiteral("CAST('12' AS CHAR(4))") << QStringLiteral("12  ") << 12 << 12.0;
}

void TestDbValues::readings()
{
    QFETCH(QString, expression);
    QFETCH(QString, text);
    QFETCH(int, integer);
    QFETCH(double, number);
    const Field field = run({QStringLiteral("SELECT %1 AS V FROM RDB$DATABASE").arg(expression)})->field(0);
    QVERIFY(!field.isNull());
    QCOMPARE(field.asString(), text);
    QCOMPARE(field.asInteger(), integer);
    QCOMPARE(field.asFloat(), number);
}

void TestDbValues::dateTimeToDateKeepsTheDate()
{
    // The hour is late enough to catch rounding: the stamp is about 45121.74, and the nearest
    // whole day would be 15 July.
    const double stamp = DateTime::fromQDateTime(QDateTime(QDate(2023, 7, 14), QTime(17, 45, 30)));
    transaction_->start();
    query_->addSql(QStringLiteral("INSERT INTO VEICULOS (PLACA, DATA_COMPRA) VALUES (:xPLACA, :xDATA_COMPRA)"));
    query_->setParamText(0, QStringLiteral("AAA-0001"));
    query_->setParamDateTime(1, stamp);
    query_->execSql();
    transaction_->commit();
    const Field date = run({QStringLiteral("SELECT DATA_COMPRA FROM VEICULOS")})->field(0);
    QCOMPARE(date.asDateTime(), DateTime::fromQDate(QDate(2023, 7, 14)));
    QCOMPARE(date.asString(), QStringLiteral("14/07/2023"));
}

void TestDbValues::largeTextIntoBlob()
{
    QString text;
    text.reserve(10 * 1024 * 1024);
    // The piece is 14 characters long, so the loop ends after 748 983 pieces with 10 485 762
    // characters, two past the limit.
    while (text.size() < 10 * 1024 * 1024)
        text += QStringLiteral("ABCDEFGHIJ/+=ç");
    write(QStringLiteral("FOTO"), text);
    QCOMPARE(db_->scalar(QStringLiteral("SELECT OCTET_LENGTH(FOTO) FROM VEICULOS")).toInt(), text.size());
    Query* query = run({QStringLiteral("SELECT * FROM VEICULOS")});
    QVERIFY(query->fieldByName(QStringLiteral("FOTO")).asString() == text);
    // The grid never shows a blob's content.
    QCOMPARE(query->textAt(0, 0), QStringLiteral("AAA-0001"));
}

void TestDbValues::fieldParameterKeepsTheBlob()
{
    // The text is longer than the 65 535 bytes one blob segment can hold, so it has to be put
    // together from several; the ending "fim" goes missing if reading stops early.
    const QString photo = QString(200000, QLatin1Char('Q')) + QStringLiteral("fim");
    write(QStringLiteral("FOTO"), photo);
    // The browse query reads under its own transaction, as the window's does.
    Transaction browseTransaction(connection_->get());
    browseTransaction.start();
    Query browse(connection_->get(), &browseTransaction);
    browse.setFieldDefs(vehicleFieldDefs());
    browse.addSql(QStringLiteral("SELECT * FROM VEICULOS"));
    browse.open();

    transaction_->restart();
    query_->clearSql();
    query_->addSql(QStringLiteral("UPDATE VEICULOS SET FOTO = :xFOTO, OBSERVACAO = :xOBSERVACAO WHERE PLACA = :yPLACA"));
    // Both parameters take the same field, so its content must be there for a second reading, and
    // the row is updated while browse still has it open.
    query_->setParamFromField(0, browse.fieldByName(QStringLiteral("FOTO")));
    query_->setParamFromField(1, browse.fieldByName(QStringLiteral("FOTO")));
    query_->setParamText(2, QStringLiteral("AAA-0001"));
    query_->execSql();
    transaction_->commit();

    QCOMPARE(db_->scalar(QStringLiteral("SELECT FOTO FROM VEICULOS")).toString(), photo);
    QCOMPARE(db_->scalar(QStringLiteral("SELECT OBSERVACAO FROM VEICULOS")).toString(), photo);
}

void TestDbValues::fieldParameterCarriesEveryKind()
{
    db_->insertVehicle({{QStringLiteral("PLACA"), QStringLiteral("AAA-0001")},
                        {QStringLiteral("COR"), QStringLiteral("Açaí")},
                        {QStringLiteral("TANQUE"), -50},
                        {QStringLiteral("VALOR_COMPRA"), 1234.5678},
                        {QStringLiteral("DATA_COMPRA"), QDate(2020, 2, 29)}});
    Transaction source(connection_->get());
    source.start();
    Query from(connection_->get(), &source);
    from.setFieldDefs(vehicleFieldDefs());
    from.addSql(QStringLiteral("SELECT * FROM VEICULOS"));
    from.open();

    transaction_->start();
    query_->addSql(QStringLiteral("INSERT INTO VEICULOS (PLACA, COR, TANQUE, VALOR_COMPRA, DATA_COMPRA, RENAVAM)"));
    query_->addSql(QStringLiteral("VALUES (:xPLACA, :xCOR, :xTANQUE, :xVALOR_COMPRA, :xDATA_COMPRA, :xRENAVAM)"));
    query_->setParamText(0, QStringLiteral("BBB-0002"));
    const QStringList columns{"COR", "TANQUE", "VALOR_COMPRA", "DATA_COMPRA", "RENAVAM"};
    for (int i = 0; i < columns.size(); ++i)
        query_->setParamFromField(i + 1, from.fieldByName(columns[i]));
    query_->execSql();
    transaction_->commit();

    // The server compares the stored values, not their texts, and a column that differs makes the
    // count 0. RENAVAM, which the source row never got, is asked for with IS NULL because an
    // equality with NULL is never true.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS A JOIN VEICULOS B ON B.PLACA = 'BBB-0002'"
                                        " WHERE A.PLACA = 'AAA-0001' AND A.COR = B.COR AND A.TANQUE = B.TANQUE"
                                        " AND A.VALOR_COMPRA = B.VALOR_COMPRA AND A.DATA_COMPRA = B.DATA_COMPRA"
                                        " AND B.RENAVAM IS NULL"))
                 .toInt(),
             1);
}

void TestDbValues::notNullRefusalCarriesServerMessage()
{
    transaction_->start();
    query_->addSql(QStringLiteral("INSERT INTO VEICULOS (PLACA) VALUES (:xPLACA)"));
    try {
        query_->execSql();
        QFAIL("the server took a NULL plate");
    } catch (const EDatabaseError& error) {
        QVERIFY2(error.message().contains(QLatin1String("validation error for column \"VEICULOS\".\"PLACA\", value \"*** null ***\"")),
                 qPrintable(error.message()));
        QCOMPARE(error.errorCode(), 335544347L); // isc_not_valid
        QCOMPARE(error.sqlCode(), -625L);
        QCOMPARE(QString::fromLatin1(error.className()), QStringLiteral("EDatabaseError"));
    }
}

void TestDbValues::multiLineServerMessage()
{
    transaction_->start();
    query_->addSql(QStringLiteral("SELECT * FROM VEICULO"));
    try {
        query_->open();
        QFAIL("an unknown table was opened");
    } catch (const EDatabaseError& error) {
        const QStringList lines = error.message().split(QLatin1Char('\n'));
        QVERIFY2(lines.size() >= 3, qPrintable(error.message()));
        QCOMPARE(lines.first(), QStringLiteral("Dynamic SQL Error"));
        // contains on a list compares whole lines, so a leading hyphen, as in "-Table unknown",
        // would fail here.
        QVERIFY(lines.contains(QStringLiteral("Table unknown")));
        QVERIFY(lines.contains(QStringLiteral("VEICULO")));
        QCOMPARE(error.sqlCode(), -204L);
    }
    QVERIFY(!query_->isOpen());
}

void TestDbValues::refusedConnection()
{
    Connection connection;
    // No database has this name, and the odd ending can be searched for in the message, which must
    // name the file but not the password.
    connection.setDatabaseName(db_->path() + QStringLiteral(".nenhum"));
    connection.params() << QStringLiteral("user_name=SYSDBA") << QStringLiteral("password=segredo123");
    try {
        connection.open();
        QFAIL("attached to a missing database");
    } catch (const EDatabaseError& error) {
        QVERIFY(error.errorCode() != 0);
        QVERIFY(error.message().contains(QLatin1String(".nenhum")));
        QVERIFY(!error.message().contains(QLatin1String("segredo123")));
    }
    QVERIFY(!connection.connected());
    connection.params().append(QStringLiteral("lc_ctype=UTF8"));
    connection.setDatabaseName(db_->path());
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, connection.open());
}

void TestDbValues::dateTimeHelpers_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<double>("days");
    QTest::newRow("epoch") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
    QTest::newRow("noon next day") << QDateTime(QDate(1899, 12, 31), QTime(12, 0)) << 1.5;
    // Before the epoch the day is negative but the time still counts as a positive fraction: day
    // -1 and a quarter of a day are written -1.25, where a plain sum would give -0.75.
    QTest::newRow("before the epoch") << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
    QTest::newRow("recent") << QDateTime(QDate(2024, 1, 1), QTime(18, 0)) << 45292.75;
}

void TestDbValues::dateTimeHelpers()
{
    QFETCH(QDateTime, moment);
    QFETCH(double, days);
    QCOMPARE(DateTime::fromQDateTime(moment), days);
    QCOMPARE(DateTime::toQDateTime(days), moment);
    // For -1.25 the day is the part before the point, -1, which is 29 December; rounding down
    // would give -2, the 28th.
    QCOMPARE(DateTime::toQDate(days), moment.date());
}

// The grid's text of a number or a date is written without the locale's
// formatter where it can be; it must read as the locale writes it, in any
// locale.
void TestDbValues::cellTextAsTheLocaleWritesIt_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("number");
    // The numbers stand on both sides of where 15 significant digits turn to an exponent:
    // 123456789012345 is written out but 1e15 is not, and 1e-4 is written out but 1e-5 is not.
    const QList<double> numbers{0.0, -0.0, 0.1, 1.0 / 3, -1234.5, 47551.5, 123456789012345.0, 1234567890123456.0,
                                1e15, 1e16, 1e-4, 1e-5, 2.5e-7, 1e21, -9.87654321e-3, 35000.0 + 999 * 125.5};
    const QList<QLocale> locales{QLocale(QLocale::Portuguese, QLocale::Brazil), QLocale(QLocale::English),
                                 QLocale(QLocale::German), QLocale(QLocale::Arabic, QLocale::Egypt)};
    for (const QLocale& locale : locales)
        for (double number : numbers)
            QTest::addRow("%s %.17g", qPrintable(locale.name()), number) << locale << number;
}

void TestDbValues::cellTextAsTheLocaleWritesIt()
{
    QFETCH(QLocale, locale);
    QFETCH(double, number);
    const QLocale before;
    QLocale::setDefault(locale);
    // The grid's numbers have no group separators: -1234.5 reads "-1234,5" in Brazil, not
    // "-1.234,5".
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString text = fbdb::valueToString(fbdb::Value::fromFloat(number));
    const QDate day(2024, 2, 29);
    const QString date = fbdb::valueToString(
        [&] { fbdb::Value v = fbdb::Value::fromTimestamp(DateTime::fromQDate(day)); v.type = fbdb::Value::Type::Date; return v; }());
    // The locale is put back before the comparisons, because a failed QCOMPARE returns at once and
    // would leave the next tests in another locale.
    QLocale::setDefault(before);
    QCOMPARE(text, plain.toString(number, 'g', 15));
    QCOMPARE(date, locale.toString(day, QLocale::ShortFormat));
}

void TestDbValues::everyRowReadsBackAsSent_data()
{
    QTest::addColumn<QString>("expression"); // of N, the row's number
    QTest::addColumn<ExpectedText>("expected");
    // It is static so that the lambda can use it without a capture: only a lambda with no captures
    // converts to a function pointer. Its 41 characters cover the longest piece, 40; row 41 gives
    // an empty text, which is not null.
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCDE");
    QTest::newRow("varchar of every length to 40")
        << QStringLiteral("SUBSTRING('%1' FROM 1 FOR MOD(N, 41))").arg(letters)
        << ExpectedText([](int n) { return letters.left(n % 41); });
    QTest::newRow("integer, null every third row")
        << QStringLiteral("CASE WHEN MOD(N, 3) = 0 THEN NULL ELSE CAST(N AS INTEGER) END")
        << ExpectedText([](int n) { return n % 3 == 0 ? QString() : QString::number(n); });
    QTest::newRow("char of 5") << QStringLiteral("CAST(MOD(N, 1000) AS CHAR(5))")
                               << ExpectedText([](int n) { return QString::number(n % 1000).leftJustified(5); });
    QTest::newRow("char of 17") << QStringLiteral("CAST(N AS CHAR(17))")
                                << ExpectedText([](int n) { return QString::number(n).leftJustified(17); });
    QTest::newRow("smallint") << QStringLiteral("CAST(MOD(N, 300) - 150 AS SMALLINT)")
                              << ExpectedText([](int n) { return QString::number(n % 300 - 150); });
    QTest::newRow("bigint") << QStringLiteral("CAST(N AS BIGINT) * 1000000007")
                            << ExpectedText([](int n) { return QString::number(qint64(n) * 1000000007); });
    // QString::number writes a point in any locale and six significant digits. With 5000 rows
    // 1249,75 still fits; from 10000,25 on, digits would be lost.
    QTest::newRow("double") << QStringLiteral("CAST(N AS DOUBLE PRECISION) / 4")
                            << ExpectedText([](int n) { return QString::number(n / 4.0).replace('.', ','); });
    QTest::newRow("date") << QStringLiteral("DATEADD(N DAY TO DATE '2000-01-01')")
                          << ExpectedText([](int n) { return QDate(2000, 1, 1).addDays(n).toString(u"dd/MM/yyyy"); });
}

// Each row is packed once as it comes and read back later: the column
// stands before and after a text of up to 3000 characters, so rows of
// every length cross the store's blocks. The rows are written into the
// blocks that the same result, padded with another letter, left behind.
void TestDbValues::everyRowReadsBackAsSent()
{
    QFETCH(QString, expression);
    QFETCH(ExpectedText, expected);
    // Closes the result and opens it again with the given padding letter. Crossing A, 0 to 99,
    // with B, 0 to 49, numbers 5000 rows from 1 and keeps each recursion far below Firebird's
    // limit of 1024 levels.
    auto open = [&](char pad) {
        query_->close();
        return run({QStringLiteral("WITH RECURSIVE A (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL "
                                   "SELECT I + 1 FROM A WHERE I < 99),"),
                    QStringLiteral("B (J) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT J + 1 FROM B WHERE J < 49),"),
                    QStringLiteral("R (N) AS (SELECT I * 50 + J + 1 FROM A CROSS JOIN B)"),
                    QStringLiteral("SELECT %1 AS V1, CAST(LPAD('', MOD(N * 7919, 3001), '%2') AS VARCHAR(3000)) AS W, "
                                   "N, %1 AS V2 FROM R ORDER BY N")
                        .arg(expression, QString(QLatin1Char(pad)))});
    };
    // last goes through the whole result, so blocks full of y are left behind before the second
    // result is read.
    open('y')->last();
    Query* query = open('z');
    const int rows = 5000;
    for (int n = 1; !query->eof(); query->next(), ++n)
        QCOMPARE(query->fieldByName(QStringLiteral("N")).asInteger(), n);
    QCOMPARE(query->recordCount(), rows);
    for (int row = 0; row < rows; ++row) {
        const int n = row + 1;
        const QString wide = query->textAt(row, 1);
        // The first three rows have 1917, 833 and 2750 characters. As 3001 is prime and does not
        // divide 7919, the first 3001 rows take every length from 0 to 3000 once.
        QCOMPARE(wide.size(), n * 7919 % 3001);
        QCOMPARE(wide.count(QLatin1Char('z')), wide.size());
        QCOMPARE(query->textAt(row, 0), expected(n));
        QCOMPARE(query->textAt(row, 2), QString::number(n));
        QCOMPARE(query->textAt(row, 3), expected(n));
        // QCOMPARE takes a null QString and an empty one as equal, so null is checked on its own.
        QCOMPARE(query->textAt(row, 3).isNull(), expected(n).isNull());
    }
}

// The store's index of rows grows in chunks of 32 768 rows; a result of
// several chunks finds every row where it was put.
void TestDbValues::moreRowsThanOneIndexChunk()
{
    // 300 times 250 gives 75 000 rows, numbered from 0 like the grid's rows; two chunks hold 65
    // 536, so a third is in use.
    Query* query = run({QStringLiteral("WITH RECURSIVE A (I) AS (SELECT 0 FROM RDB$DATABASE UNION ALL "
                                       "SELECT I + 1 FROM A WHERE I < 299),"),
                        QStringLiteral("B (J) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT J + 1 FROM B WHERE J < 249)"),
                        QStringLiteral("SELECT I * 250 + J AS N FROM A CROSS JOIN B ORDER BY 1")});
    query->last();
    const int rows = 300 * 250;
    QCOMPARE(query->recordCount(), rows);
    for (int row = 0; row < rows; ++row)
        if (query->textAt(row, 0) != QString::number(row))
            QFAIL(qPrintable(QStringLiteral("row %1 reads %2").arg(row).arg(query->textAt(row, 0))));
}

QTEST_MAIN(TestDbValues)
#include "test_db_values.moc"
