/*
 * Compares the schema of a temporary Firebird database with the field definitions declared in
 * code, and checks how createFleetDatabase() treats the path it is given. The embedded statements
 * are inspected as text, while tables and settings are read back from the server through an
 * undeclared Query or the system tables. A change to a column therefore has to be made both in the
 * schema and in the field definitions, in the same position.
 */
#include "registry/fleet/fleet_database.h"
#include "registry/db/database_error.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/fleet/vehicle_fields.h"
#include "support/temp_database.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>

// The database that createFleetDatabase() makes, against the fields the window declares.
class TestDbSchema : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void statementsAreEmbedded();
    void tablesHoldTheDeclaredFields_data();
    void tablesHoldTheDeclaredFields();
    void databaseSettings();
    void pathWithQuoteIsCreated();
    void existingFileIsNotOverwritten();
};

void TestDbSchema::statementsAreEmbedded()
{
    // The list is in running order: the tables come before the index and the grants that name
    // them.
    const QStringList statements = schemaStatements();
    QCOMPARE(statements.size(), 6);
    QVERIFY(statements[0].startsWith(QLatin1String("CREATE TABLE VEICULOS")));
    QVERIFY(statements[1].startsWith(QLatin1String("CREATE TABLE MOTORISTA")));
    QVERIFY(statements[2].startsWith(QLatin1String("CREATE INDEX IDX_VEICULOS_MES_VENCIMENTO")));
    QVERIFY(statements[3].startsWith(QLatin1String("CREATE ROLE FROTA_USUARIO")));
    QVERIFY(statements[4].startsWith(QLatin1String("GRANT SELECT, INSERT, UPDATE, DELETE ON VEICULOS")));
    QVERIFY(statements[5].startsWith(QLatin1String("GRANT SELECT, INSERT, UPDATE, DELETE ON MOTORISTA")));
    // The semicolon only separates statements in a script, so none may remain at the end of one.
    for (const QString& statement : statements)
        QVERIFY(!statement.endsWith(QLatin1Char(';')));
}

void TestDbSchema::tablesHoldTheDeclaredFields_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QList<FieldDef>>("defs");
    QTest::newRow("VEICULOS") << QStringLiteral("VEICULOS") << vehicleFieldDefs();
    QTest::newRow("MOTORISTA") << QStringLiteral("MOTORISTA") << driverFieldDefs();
}

void TestDbSchema::tablesHoldTheDeclaredFields()
{
    QFETCH(QString, table);
    QFETCH(QList<FieldDef>, defs);
    TempDatabase db;
    TempConnection connection(db);
    Transaction transaction(connection);
    transaction.start();
    // No fields are declared, so fieldDefs() returns what the server describes and not the list
    // under test.
    Query query(connection, &transaction);
    query.addSql(QStringLiteral("SELECT * FROM %1").arg(table));
    query.open();
    const QList<FieldDef> actual = query.fieldDefs();
    // Compared first, since a failed QCOMPARE leaves the function: the loop can then index both
    // lists by i. Columns must also agree in order, as they are matched by position.
    QCOMPARE(actual.size(), defs.size());
    for (int i = 0; i < defs.size(); ++i) {
        QCOMPARE(actual[i].name, defs[i].name);
        QCOMPARE(actual[i].kind, defs[i].kind);
        QCOMPARE(actual[i].size, defs[i].size);
    }
    // Text columns, blobs included, are Windows-1252.
    const QVariant others = db.scalar(QStringLiteral(
                                          "SELECT COUNT(*) FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE"
                                          " JOIN RDB$CHARACTER_SETS C ON C.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID"
                                          " WHERE R.RDB$RELATION_NAME = '%1' AND C.RDB$CHARACTER_SET_NAME <> 'WIN1252'")
                                          .arg(table));
    QCOMPARE(others.toInt(), 0);
}

void TestDbSchema::databaseSettings()
{
    TempDatabase db;
    QCOMPARE(db.scalar(QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE")).toInt(), 8192);
    // The system column is fixed-length and padded with blanks, hence the TRIM before comparing.
    QCOMPARE(db.scalar(QStringLiteral("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE")).toString(),
             QStringLiteral("WIN1252"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT MON$SQL_DIALECT FROM MON$DATABASE")).toInt(), 3);
    db.insertVehicle({{QStringLiteral("PLACA"), QStringLiteral("AAA-0001")}});
    // The same plate a second time must be refused by the database itself.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.insertVehicle({{QStringLiteral("PLACA"), QStringLiteral("AAA-0001")}}));
    // A driver row that gives only HABILITACAO must be refused too.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, db.execute(QStringLiteral("INSERT INTO MOTORISTA (HABILITACAO) VALUES ('B')")));
}

void TestDbSchema::pathWithQuoteIsCreated()
{
    QTemporaryDir dir;
    // The apostrophe would end a quoted path inside an SQL statement unless it is doubled, and the
    // accented letter tests the encoding of the path.
    const QString path = dir.filePath(QStringLiteral("frota d'água.fdb"));
    createFleetDatabase(path, QStringLiteral("SYSDBA"), QString());
    QVERIFY(QFile::exists(path));
}

void TestDbSchema::existingFileIsNotOverwritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("frota.fdb"));
    {
        // The inner block closes the file, so its content is on disk before createFleetDatabase()
        // looks at the path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("dados que ficam");
    }
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, createFleetDatabase(path, QStringLiteral("SYSDBA"), QString()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The exception alone would not show that the file was left untouched, so its bytes are
    // compared as well.
    QCOMPARE(file.readAll(), QByteArray("dados que ficam"));
}

QTEST_MAIN(TestDbSchema)
#include "test_db_schema.moc"
