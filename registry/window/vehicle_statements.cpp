/*
 * Builds the SQL text for the VEICULOS table as lists of lines and loads it into a query. One
 * column array feeds the UPDATE, the INSERT and the SELECT by plate, so their columns and :x
 * parameters stay in step. A list goes to begin, which also starts the transaction, or to
 * setLines, which only replaces the text; neither binds parameters nor opens the query. After a
 * commit, refreshAfterCommit reloads the browse query.
 */
#include "registry/window/vehicle_statements.h"

#include "registry/db/database_error.h"
#include "registry/db/query.h"
#include "registry/db/transaction.h"

#include <array>

namespace {

// The written columns, in parameter order. Each INSERT line takes a run of
// them; the run lengths keep the lines as they have always been broken.
constexpr std::array<const char*, 19> kColumns = {
    "PLACA",
    "DESCRICAO",
    "OBSERVACAO",
    "FOTO",
    "MOTORISTA_RESPONSAVEL",
    "UF_PLACA",
    "RENAVAM",
    "PROPRIETARIO",
    "CHASSI",
    "MARCA_MODELO",
    "ANO_FABRICACAO",
    "ANO_MODELO",
    "COMBUSTIVEL",
    "TANQUE",
    "COR",
    "MES_VENCIMENTO_DOCUMENTO",
    "DATA_COMPRA",
    "VALOR_COMPRA",
    "VALOR_MERCADO",
};
// The runs must add up to the size of kColumns, here 5 + 6 + 6 + 2 = 19. A smaller sum silently
// drops the last columns from the INSERT; a larger one reads past the array.
constexpr std::array<int, 4> kInsertLineRuns = {5, 6, 6, 2};

// The column name filled with blanks to this width, then "=:x".
constexpr int kUpdateNameWidth = 25;

// The INSERT's column or value lines: `prefix` before each name, `open` before
// the first, "," after every line but the last, which ends in ")".
QStringList insertLines(const QString& open, const QString& prefix)
{
    QStringList lines;
    std::size_t column = 0;
    for (std::size_t run = 0; run < kInsertLineRuns.size(); ++run) {
        QStringList names;
        for (int k = 0; k < kInsertLineRuns[run]; ++k)
            names << prefix + QLatin1String(kColumns[column++]);
        QString line = names.join(QStringLiteral(", "));
        if (run == 0)
            line.prepend(open);
        line += run + 1 < kInsertLineRuns.size() ? QStringLiteral(",") : QStringLiteral(")");
        lines << line;
    }
    return lines;
}

} // namespace

namespace VehicleStatements {

QStringList update()
{
    QStringList lines{QStringLiteral("UPDATE VEICULOS SET")};
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        const QString name = QLatin1String(kColumns[i]);
        // The longest name, MES_VENCIMENTO_DOCUMENTO, has 24 characters, so one blank remains
        // before the sign.
        QString line = name.leftJustified(kUpdateNameWidth) + QStringLiteral("=:x") + name;
        if (i + 1 < kColumns.size())
            line += QLatin1Char(',');
        lines << line;
    }
    // The plate to match needs its own parameter because :xPLACA already carries the new value in
    // the SET list; this lets an update change the plate itself.
    lines << QStringLiteral("WHERE PLACA =:yPLACA");
    return lines;
}

QStringList insert()
{
    // Both halves use the same runs, so the nth value belongs to the nth column.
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
    return {QStringLiteral("SELECT ") + writtenColumns().join(QStringLiteral(", ")),
            QStringLiteral("FROM VEICULOS WHERE PLACA =:xPLACA")};
}

QStringList writtenColumns()
{
    QStringList names;
    for (const char* column : kColumns)
        names << QLatin1String(column);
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
    // Close before touching the text, and clear it first, since the lines are added one by one.
    query.close();
    query.clearSql();
    for (const QString& line : lines)
        query.addSql(line);
}

void refreshBrowse(Transaction& transaction, Query& query)
{
    // The restart comes before the reopening so that the rows are read in the renewed transaction.
    transaction.restart();
    query.close();
    query.open();
    query.first();
}

} // namespace VehicleStatements

namespace VehicleStatements {

void refreshAfterCommit(Transaction& transaction, Query& query, const QString& stored)
{
    // A failed reload is rethrown with the caller's text in front, split off by a carriage return.
    // A database error keeps its error code and SQL code; other exceptions have none to pass on.
    try {
        refreshBrowse(transaction, query);
    } catch (const EDatabaseError& error) {
        throw EDatabaseError(stored + QLatin1Char('\r') + error.message(), error.errorCode(), error.sqlCode());
    } catch (const std::exception& error) {
        throw EDatabaseError(stored + QLatin1Char('\r') + QString::fromLocal8Bit(error.what()));
    }
}

} // namespace VehicleStatements
