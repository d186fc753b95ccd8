#pragma once

#include <QStringList>

class Query;
class Transaction;

// The statement lines that the save, the delete and the expiry notice append
// to the general query, one entry per line. Parameters are set by position,
// so the order of the markers here is the order of the setters.
namespace VehicleStatements {

// "UPDATE VEICULOS SET", one "COLUMN =:xCOLUMN," line per column, then
// "WHERE PLACA =:yPLACA": parameters 0 to 18 are the values, 19 the key.
QStringList update();
// Eight lines; parameters 0 to 18 as in update().
QStringList insert();
// One line; parameter 0 is the plate.
QStringList remove();
// Two lines; parameter 0 (XMES) is a month name.
QStringList expiryNotice();
// The written columns of the vehicle with one plate (parameter 0), then
// RDB$RECORD_VERSION, which names the row's stored version, and
// CURRENT_TRANSACTION, the one a write in this transaction gives it; PLACA
// is the key, so this is an indexed read of at most one row.
QStringList selectByPlate();
// The plates stored among `count` texts (parameters 0 to count - 1), in
// plate order: an index read of each on the key.
QStringList platesAmong(int count);
// The columns that UPDATE and INSERT write, in parameter order.
QStringList writtenColumns();

// Readies the general query for a statement: restarts its transaction (a
// failed earlier run may have left it open), closes the query and appends the
// lines. Every parameter is unset afterwards, so an unset one goes as NULL.
void begin(Transaction& transaction, Query& query, const QStringList& lines);
// The same without the restart: the next statement of a transaction already
// under way.
void setLines(Query& query, const QStringList& lines);

// After a change: reopens the browse query on a fresh transaction, so it shows
// the committed rows, and makes its first row current.
void refreshBrowse(Transaction& transaction, Query& query);

// The refresh after a committed change: when it fails, the box says that the
// change was stored and only the list could not be read again, so it does
// not look like a failed save.
void refreshAfterCommit(Transaction& transaction, Query& query, const QString& stored);
inline constexpr const char* vehicleStoredMessage = "O veículo foi gravado, mas a lista de veículos não pôde "
                                                    "ser lida novamente.";

} // namespace VehicleStatements
