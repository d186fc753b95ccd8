// The vehicle column table against the table that the schema makes: every
// statement, field and binding comes from it, so a column that drifts from
// the schema would be read or written wrongly everywhere at once.
#include "registry/fleet/vehicle_columns.h"
#include "registry/fleet/vehicle_statements.h"
#include "support/db_session.h"
#include "support/temp_database.h"

#include <QTest>

namespace {

// The schema's type of a column as the engine names it.
QString engineTypeOf(ColumnType type)
{
    switch (type) {
    case ColumnType::Text: return QStringLiteral("VARYING");
    case ColumnType::Blob: return QStringLiteral("BLOB");
    case ColumnType::Integer: return QStringLiteral("LONG");
    case ColumnType::Date: return QStringLiteral("DATE");
    case ColumnType::Double: return QStringLiteral("DOUBLE");
    }
    return QString();
}

} // namespace

class VehicleColumnsTest : public QObject {
    Q_OBJECT

private slots:
    void tableMatchesTheSchema();
    void fieldsAndParametersFollowTheTable();
};

void VehicleColumnsTest::tableMatchesTheSchema()
{
    TempDatabase database; // made by createFleetDatabase
    DbSession session(database.path(), database.user());
    session.query.addSql(QStringLiteral(
        "SELECT TRIM(RF.RDB$FIELD_NAME), TRIM(T.RDB$TYPE_NAME), F.RDB$CHARACTER_LENGTH, TRIM(S.RDB$TYPE_NAME) "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "JOIN RDB$TYPES T ON T.RDB$FIELD_NAME = 'RDB$FIELD_TYPE' AND T.RDB$TYPE = F.RDB$FIELD_TYPE "
        "LEFT JOIN RDB$TYPES S ON S.RDB$FIELD_NAME = 'RDB$FIELD_SUB_TYPE' AND S.RDB$TYPE = F.RDB$FIELD_SUB_TYPE "
        "WHERE RF.RDB$RELATION_NAME = 'VEICULOS' ORDER BY RF.RDB$FIELD_POSITION"));
    session.query.open();
    QStringList stored;
    for (; !session.query.eof(); session.query.next()) {
        const QString name = session.query.field(0).asString();
        stored << name;
        const auto column = columnNamed(name);
        QVERIFY2(column, qPrintable(name + QStringLiteral(" is not in the column table")));
        const VehicleColumnDefinition& definition = columnDefinition(*column);
        QCOMPARE(session.query.field(1).asString(), engineTypeOf(definition.type));
        if (definition.type == ColumnType::Text)
            QCOMPARE(session.query.field(2).asInteger(), definition.size);
        if (definition.type == ColumnType::Blob)
            QCOMPARE(session.query.field(3).asString(), QStringLiteral("TEXT"));
    }
    // The same columns in the same order: the browse query's fields are the
    // table's, and `SELECT *` gives them in the schema's order.
    QCOMPARE(stored, VehicleStatements::writtenColumns());
}

void VehicleColumnsTest::fieldsAndParametersFollowTheTable()
{
    const QList<FieldDef> defs = vehicleFieldDefs();
    QCOMPARE(defs.size(), qsizetype(kVehicleColumnCount));
    for (const VehicleColumnDefinition& definition : vehicleColumns()) {
        const FieldDef& def = defs[parameterOf(definition.column)];
        QCOMPARE(def.name, QString::fromLatin1(definition.name));
        QCOMPARE(def.displayLabel, QString::fromUtf8(definition.label));
        // Parameter n of both statements is column n: its marker is the
        // n-th of the UPDATE's and of the INSERT's value lines.
        const QString marker = QStringLiteral(":x") + def.name;
        QVERIFY(VehicleStatements::update().at(1 + parameterOf(definition.column)).contains(marker + QLatin1Char(',')) || definition.column == VehicleColumn::MarketValue);
    }
    QStringList markers;
    for (const QString& line : VehicleStatements::insert().mid(4))
        for (const QString& part : line.split(QLatin1Char(':')).mid(1))
            markers << part.section(QLatin1Char(','), 0, 0).section(QLatin1Char(')'), 0, 0).mid(1);
    QCOMPARE(markers, VehicleStatements::writtenColumns());
}

QTEST_GUILESS_MAIN(VehicleColumnsTest)
#include "test_vehicle_columns.moc"
