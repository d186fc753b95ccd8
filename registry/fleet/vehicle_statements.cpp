/*
 * Builds the SQL for the VEICULOS table as lists of lines and puts such lists into a query. The
 * table behind vehicleColumns() drives the UPDATE, the INSERT and the column list of
 * selectByPlate(), so its order fixes both the parameter positions and the result columns. A first
 * statement goes through begin(), which hands its lines to setLines(); a committed change ends in
 * refreshAfterCommit(), which runs refreshBrowse() and rewords its errors.
 */
#include "registry/fleet/vehicle_statements.h"

#include "registry/db/database_error.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"
#include "registry/fleet/vehicle_columns.h"

namespace {

// The column name filled with blanks to this width, then "=:x".
constexpr int kUpdateNameWidth = 25;

// The INSERT's column or value lines: `prefix` before each name, `open` before
// the first, "," after every line but the last, which ends in ")". The table
// says where a line breaks.
QStringList insertLines(const QString& open, const QString& prefix)
{
    QStringList lines;
    QStringList names;
    for (const VehicleColumnDefinition& definition : vehicleColumns()) {
        names << prefix + QLatin1String(definition.name);
        // Names gather until the table marks a line's end, so the last column must carry the mark
        // too; without it the names still held would be dropped and the ")" never written.
        if (!definition.endsInsertLine)
            continue;
        QString line = names.join(QStringLiteral(", "));
        if (lines.isEmpty())
            line.prepend(open);
        // The last column is known by its address, so the loop must bind by reference and
        // vehicleColumns() must give the same storage at each call.
        line += &definition == &vehicleColumns().back() ? QStringLiteral(")") : QStringLiteral(",");
        lines << line;
        names.clear();
    }
    return lines;
}

} // namespace

namespace VehicleStatements {

QStringList update()
{
    QStringList lines{QStringLiteral("UPDATE VEICULOS SET")};
    for (const VehicleColumnDefinition& definition : vehicleColumns()) {
        const QString name = QLatin1String(definition.name);
        // Padding never cuts a longer name. PLACA gets 20 blanks, then "=:xPLACA".
        QString line = name.leftJustified(kUpdateNameWidth) + QStringLiteral("=:x") + name;
        if (&definition != &vehicleColumns().back())
            line += QLatin1Char(',');
        lines << line;
    }
    lines << QStringLiteral("WHERE PLACA =:yPLACA");
    return lines;
}

QStringList insert()
{
    // Both calls walk the same table, so the nth marker stands for the nth column.
    return insertLines(QStringLiteral("INSERT INTO VEICULOS("), QString())
           + insertLines(QStringLiteral("VALUES("), QStringLiteral(":x"));
}

QStringList remove()
{
    return {QStringLiteral("DELETE FROM VEICULOS WHERE PLACA =:xPLACA")};
}

QStringList expiryNotice()
{
    return {
        QStringLiteral("SELECT PLACA, DESCRICAO, MOTORISTA_RESPONSAVEL, MES_VENCIMENTO_DOCUMENTO FROM VEICULOS"),
        QStringLiteral("WHERE MES_VENCIMENTO_DOCUMENTO =:XMES"),
    };
}

QStringList selectByPlate()
{
    return {QStringLiteral("SELECT ") + writtenColumns().join(QStringLiteral(", "))
                + QStringLiteral(", RDB$RECORD_VERSION, CURRENT_TRANSACTION"),
            QStringLiteral("FROM VEICULOS WHERE PLACA =:xPLACA")};
}

QStringList platesAmong(int count)
{
    // A count of 2 gives ":xPLACA0, :xPLACA1". The count must be at least 1, since Firebird does
    // not accept an empty "IN ()".
    QStringList markers;
    for (int i = 0; i < count; ++i)
        markers << QStringLiteral(":xPLACA%1").arg(i);
    return {QStringLiteral("SELECT PLACA FROM VEICULOS"),
            QStringLiteral("WHERE PLACA IN (") + markers.join(QStringLiteral(", ")) + QLatin1Char(')'),
            QStringLiteral("ORDER BY PLACA")};
}

QStringList writtenColumns()
{
    QStringList names;
    for (const VehicleColumnDefinition& definition : vehicleColumns())
        names << QLatin1String(definition.name);
    return names;
}

void begin(Transaction& transaction, Query& query, const QStringList& lines)
{
    transaction.setActive(false);
    transaction.start();
    setLines(query, lines);
}

void setLines(Query& query, const QStringList& lines)
{
    query.close();
    // addSql() appends, so the previous statement has to go first.
    query.clearSql();
    for (const QString& line : lines)
        query.addSql(line);
}

void refreshBrowse(Transaction& transaction, Query& query)
{
    transaction.restart();
    query.close();
    query.open();
    query.first();
}

} // namespace VehicleStatements

namespace VehicleStatements {

void refreshAfterCommit(Transaction& transaction, Query& query, const QString& stored)
{
    // Either handler puts `stored` first, then a carriage return and the reason.
    try {
        refreshBrowse(transaction, query);
    } catch (const EDatabaseError& error) {
        throw error.reworded(stored + QLatin1Char('\r') + error.message());
    } catch (const std::exception& error) {
        throw EDatabaseError(stored + QLatin1Char('\r') + QString::fromLocal8Bit(error.what()));
    }
}

} // namespace VehicleStatements
