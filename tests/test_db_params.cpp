/*
 * Checks how Query finds ":name" markers in lines of SQL and how values reach the server by a
 * marker's position. The first tests need no database: addSql() finds the markers by itself, and
 * paramCount() and paramName() show the result. The later ones execute the statement, commit and
 * read the stored row through TempDatabase, since what became of a missing or empty value can be
 * told just from there. Values belong to the current statement and are gone after clearSql().
 */
#include "registry/db/database_error.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "support/temp_database.h"

#include <QLocale>
#include <QtTest>

// Statement lines and their positional parameters.
class TestDbParams : public QObject {
    Q_OBJECT

private slots:
    // The tests run under the Brazilian locale, whatever the machine's own.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void markers_data();
    void markers();
    void clearingLeavesNoParameters();
    void outOfRangeIndexRaises();
    void unsetParameterIsStoredAsNull();
    void nextStatementSharesNoValues();
    void markerInsideQuotesReachesTheServer();
};

void TestDbParams::markers_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("names");
    // The position counts over all lines together: yPLACA, on the fourth line, has index 2.
    QTest::newRow("in order of appearance")
        << QStringList{"UPDATE VEICULOS SET", "COR = :xCOR,", "UF_PLACA = :xUF_PLACA", "WHERE PLACA = :yPLACA"}
        << QStringList{"xCOR", "xUF_PLACA", "yPLACA"};
    QTest::newRow("single-quoted text") << QStringList{"SELECT 'a:b' FROM RDB$DATABASE WHERE 1 = :x"}
                                        << QStringList{"x"};
    // The doubled quote does not end the text, so :no is still inside it; a scan that stopped at
    // the first quote of the pair has to open the text again at the second.
    QTest::newRow("doubled quote inside text") << QStringList{"SELECT 'it''s :no' FROM T WHERE A = :yes"}
                                               << QStringList{"yes"};
    QTest::newRow("quoted identifier") << QStringList{"SELECT \"A:B\" FROM T WHERE C = :c"} << QStringList{"c"};
    // A line comment ends with its line, and the marker on the next line counts.
    QTest::newRow("line comment") << QStringList{"SELECT A -- :not here", "FROM T WHERE B = :b"}
                                  << QStringList{"b"};
    // Being inside a block comment, or inside quoted text as in the row after this one, carries
    // over from one added line to the next.
    QTest::newRow("block comment over lines") << QStringList{"SELECT /* :one", ":two */ A FROM T WHERE B = :b"}
                                              << QStringList{"b"};
    QTest::newRow("text spanning lines") << QStringList{"INSERT INTO T VALUES ('x", ":y', :z)"}
                                         << QStringList{"z"};
    // The name has to follow the colon directly; with a space between them there is no parameter.
    QTest::newRow("colon without a name") << QStringList{"SELECT A FROM T WHERE B = : x"} << QStringList{};
    QTest::newRow("upper-case with digits") << QStringList{"VALUES (:xPLACA, :xANO_2)"}
                                            << QStringList{"xPLACA", "xANO_2"};
}

void TestDbParams::markers()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, names);
    // With neither connection nor transaction, this shows that the markers are found before
    // anything is sent.
    Query query(nullptr, nullptr);
    for (const QString& line : lines)
        query.addSql(line);
    // The lines come back as they were added, with their markers still in place.
    QCOMPARE(query.sql(), lines);
    QStringList found;
    for (int i = 0; i < query.paramCount(); ++i)
        found << query.paramName(i);
    QCOMPARE(found, names);
}

void TestDbParams::clearingLeavesNoParameters()
{
    Query query(nullptr, nullptr);
    query.addSql(QStringLiteral("DELETE FROM VEICULOS WHERE PLACA = :xPLACA"));
    QCOMPARE(query.paramCount(), 1);
    query.clearSql();
    QCOMPARE(query.paramCount(), 0);
    QVERIFY(query.sql().isEmpty());
}

void TestDbParams::outOfRangeIndexRaises()
{
    Query query(nullptr, nullptr);
    query.addSql(QStringLiteral("DELETE FROM VEICULOS WHERE PLACA = :xPLACA"));
    // With one parameter, 0 is the sole valid index: 1 is just past the end and -1 before the
    // start. Reading a name is held to the same range as setting a value.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, query.setParamText(1, QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, query.setParamInteger(-1, 1));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, query.paramName(1));
}

void TestDbParams::unsetParameterIsStoredAsNull()
{
    TempDatabase db;
    TempConnection connection(db);
    Transaction transaction(connection);
    transaction.start();
    Query query(connection, &transaction);
    query.addSql(QStringLiteral("INSERT INTO VEICULOS (PLACA, COR, OBSERVACAO, TANQUE, DATA_COMPRA)"));
    query.addSql(QStringLiteral("VALUES (:xPLACA, :xCOR, :xOBSERVACAO, :xTANQUE, :xDATA_COMPRA)"));
    // The other four parameters are left unset on purpose; execSql() has to send them as NULL
    // instead of refusing the statement.
    query.setParamText(0, QStringLiteral("AAA-0001"));
    query.execSql();
    transaction.commit();
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS WHERE COR IS NULL AND OBSERVACAO IS NULL"
                                      " AND TANQUE IS NULL AND DATA_COMPRA IS NULL"))
                 .toInt(),
             1);
    // An empty text is a value, not NULL.
    transaction.start();
    query.clearSql();
    query.addSql(QStringLiteral("UPDATE VEICULOS SET COR = :xCOR"));
    // Even a null QString counts as a value that was set: the column ends up as '' and is found by
    // the comparison with '', which NULL would not satisfy.
    query.setParamText(0, QString());
    query.execSql();
    transaction.commit();
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS WHERE COR = ''")).toInt(), 1);
}

void TestDbParams::nextStatementSharesNoValues()
{
    TempDatabase db;
    db.insertVehicle({{QStringLiteral("PLACA"), QStringLiteral("AAA-0001")}, {QStringLiteral("COR"), QStringLiteral("AZUL")}});
    TempConnection connection(db);
    Transaction transaction(connection);
    transaction.start();
    Query query(connection, &transaction);
    query.addSql(QStringLiteral("UPDATE VEICULOS SET COR = :xCOR"));
    // This value is never executed. The statement after clearSql() has the same text and the same
    // marker, so a value kept by name or by position would show up as VERDE.
    query.setParamText(0, QStringLiteral("VERDE"));
    query.clearSql();
    query.addSql(QStringLiteral("UPDATE VEICULOS SET COR = :xCOR"));
    query.execSql();
    transaction.commit();
    // NULL also proves that the second statement ran, as the row began with AZUL.
    QVERIFY(db.scalar(QStringLiteral("SELECT COR FROM VEICULOS")).isNull());
}

void TestDbParams::markerInsideQuotesReachesTheServer()
{
    TempDatabase db;
    TempConnection connection(db);
    Transaction transaction(connection);
    transaction.start();
    Query query(connection, &transaction);
    // The line break after this comment has to reach the server too; otherwise the VALUES line
    // would become part of the comment.
    query.addSql(QStringLiteral("INSERT INTO VEICULOS (PLACA, DESCRICAO) -- :comentario"));
    query.addSql(QStringLiteral("VALUES (:xPLACA, 'hora: 10:30 /* :x */')"));
    // Of the four colons followed by a name or digits, just :xPLACA is a marker: one is in a
    // comment, and ":30" and ":x" are in quoted text.
    QCOMPARE(query.paramCount(), 1);
    query.setParamText(0, QStringLiteral("AAA-0001"));
    query.execSql();
    transaction.commit();
    // The quoted text is stored letter by letter, with its colons and what looks like a comment
    // inside it.
    QCOMPARE(db.scalar(QStringLiteral("SELECT DESCRICAO FROM VEICULOS")).toString(), QStringLiteral("hora: 10:30 /* :x */"));
}

QTEST_MAIN(TestDbParams)
#include "test_db_params.moc"
