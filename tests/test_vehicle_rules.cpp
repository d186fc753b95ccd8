// The vehicle rules on a real database, without a window: what a save
// writes, when it writes nothing, and that no transaction is left open for
// the window's questions.
#include "registry/db/database_error.h"
#include "registry/db/field.h"
#include "registry/db/value.h"
#include "registry/fleet/concurrent_change.h"
#include "registry/fleet/vehicle_rules.h"
#include "support/db_session.h"
#include "support/temp_database.h"

#include <QTest>

namespace {

// The INSERT text in commitBetweenCheckAndWriteIsCaught_data() spells this plate out again, so the
// two have to change together.
const QString kPlate = QStringLiteral("ABC-1234");
using C = VehicleColumn;

// A row with the values a window cannot show: NULLs, a lone line feed in the
// notes, a text outside the lists, an amount far below a ten-thousandth.
QMap<QString, QVariant> awkwardRow()
{
    // PROPRIETARIO is not set here, and rowChangedSinceTheLookUpIsNotWritten() depends on that: a
    // valid owner in the row afterwards can only come from a save that should have been refused.
    return {{"PLACA", kPlate},
            {"DESCRICAO", QVariant()},
            {"OBSERVACAO", QStringLiteral("um\ndois\r\rtres")},
            {"FOTO", QStringLiteral("AAAA")},
            {"MOTORISTA_RESPONSAVEL", QStringLiteral("Ex-motorista demitido")},
            {"COMBUSTIVEL", QStringLiteral("FLEX")},
            {"MES_VENCIMENTO_DOCUMENTO", QStringLiteral("Marco")},
            {"ANO_FABRICACAO", QVariant()},
            {"TANQUE", QVariant()},
            {"COR", QStringLiteral("BRANCA")},
            {"VALOR_COMPRA", 1e-300},
            {"VALOR_MERCADO", QVariant()}};
}

// Every column of the stored row, by name; NULL as an invalid QVariant and
// doubles with every bit.
QMap<QString, QVariant> storedRow(TempDatabase& db, const QString& plate = kPlate)
{
    // The row is read through a session of its own, so a test sees what was committed and not what
    // the session under test still has open.
    DbSession session(db.path(), db.user());
    session.query.addSql(QStringLiteral("SELECT * FROM VEICULOS WHERE PLACA = '%1'").arg(plate));
    session.query.open();
    QMap<QString, QVariant> row;
    // No row gives an empty map. QMap::value() answers an invalid QVariant for a missing key as
    // well as for a stored NULL, so a test that needs to tell the two apart has to ask isEmpty().
    if (session.query.eof())
        return row;
    for (int i = 0; i < session.query.fieldCount(); ++i) {
        const Field field = session.query.field(i);
        // NULL is sorted out first and still inserts its key, so comparing two whole maps compares
        // every column, the NULL ones included.
        if (field.isNull())
            row.insert(field.name(), QVariant());
        else if (field.kind() == FieldKind::Float)
            row.insert(field.name(), field.asFloat());
        else if (field.kind() == FieldKind::Date)
            row.insert(field.name(), field.asDateTime());
        else
            row.insert(field.name(), field.asString());
    }
    return row;
}

// The row as check() read it, its transaction still open for write().
struct Checked {
    // The members are initialised before this body runs, so the database and session are ready
    // here. With storedBefore false the table stays empty, and check() leaves `stored` without a
    // value. The empty KnownPhoto names no photo, so the check has to read the stored one.
    explicit Checked(bool storedBefore = true)
    {
        if (storedBefore)
            db.insertVehicle(awkwardRow());
        check({});
    }
    void check(const VehicleRules::KnownPhoto& photo)
    {
        // `read` is filled by the call while `photo` is still only a reference to the caller's
        // object. To check again with the photo found last time, pass a copy of `read`, as
        // knownPhoto() does.
        stored = VehicleRules::check(session.transaction, session.query, kPlate, photo, read);
    }
    // The checked row with one column changed (a new one with its plate),
    // written.
    VehicleRules::SaveResult write(VehicleColumn column, const QVariant& entered, bool photoFromRow = false,
                                   bool lastAttempt = false)
    {
        // Without a stored row the values start from an empty Vehicle, which makes the request an
        // insert. The plate is set in both cases, because an empty Vehicle has none.
        Vehicle values = stored ? *stored : Vehicle();
        values.change(C::Plate, kPlate);
        values.change(column, entered);
        // The version says which row the values were based on. No version means that no row was
        // found, and write() must then meet none.
        VehicleRules::SaveRequest request{kPlate, values, stored ? std::optional(stored->version()) : std::nullopt};
        request.photoFromRow = photoFromRow;
        request.lastAttempt = lastAttempt;
        VehicleRules::SaveResult result;
        // write() relies on the transaction that check() left open and on the `stored` it
        // returned, so each call needs a check() before it. When write() throws, this local result
        // is lost with it.
        VehicleRules::write(session.transaction, session.query, request, stored, result);
        return result;
    }

    // The order of these two matters: the session is built from the database's path and user, and
    // members are destroyed in reverse, so the session is gone before its database.
    TempDatabase db;
    DbSession session{db.path(), db.user()};
    std::optional<Vehicle> stored;
    VehicleRules::KnownPhoto read;
};

} // namespace

// Qt Test runs each private slot as a test and first calls the slot of the same name ending in
// _data, whose rows QFETCH then reads. Each test makes its own temporary database, so none depends
// on what another left behind.
class VehicleRulesTest : public QObject {
    Q_OBJECT

private slots:
    void lookUpLeavesNoTransactionOpen();
    void unchangedValuesGoBackAsStored();
    void changedValuesAreWritten_data();
    void changedValuesAreWritten();
    void rowChangedSinceTheLookUpIsNotWritten();
    void insertWhenNoRowIsStored();
    void checkedRowIsWrittenInTheSameTransaction();
    void commitBetweenCheckAndWriteIsCaught_data();
    void commitBetweenCheckAndWriteIsCaught();
    void writtenIsWhatTheRowHolds_data();
    void writtenIsWhatTheRowHolds();
    void knownPhoto_data();
    void knownPhoto();
    void unchangedBlobsGoBackByTheirIds_data();
    void unchangedBlobsGoBackByTheirIds();
    void removeSaysWhetherARowWent();
    void similarPlate_data();
    void similarPlate();
    void expiryListsByMonth();
};

void VehicleRulesTest::lookUpLeavesNoTransactionOpen()
{
    TempDatabase db;
    db.insertVehicle(awkwardRow());
    DbSession session(db.path(), db.user());
    // lookUp() begins and ends its own transaction, unlike check(), which leaves one open for
    // write(). The test asks for both outcomes, since a plate that is not found leaves the
    // function by another path.
    const std::optional<Vehicle> stored = VehicleRules::lookUp(session.transaction, session.query, kPlate);
    QVERIFY(stored);
    QVERIFY(!session.transaction.active());
    QCOMPARE(stored->stored(C::Fuel).toString(), QStringLiteral("FLEX"));
    QVERIFY(!stored->stored(C::YearMade).isValid());
    // 1e-300 is zero at any number of decimals a window would show, so getting it back exactly
    // proves that the stored double was kept and not a rounded amount.
    QCOMPARE(stored->stored(C::PurchaseValue).toDouble(), 1e-300);
    QVERIFY(!VehicleRules::lookUp(session.transaction, session.query, QStringLiteral("ZZZ-9999")));
    QVERIFY(!session.transaction.active());
}

void VehicleRulesTest::unchangedValuesGoBackAsStored()
{
    TempDatabase db;
    db.insertVehicle(awkwardRow());
    // Taken before the save, as the full picture the row has to match afterwards. A NULL turned
    // into empty text or a lone line feed turned into a CR LF pair would show up as a difference.
    const QMap<QString, QVariant> before = storedRow(db);
    DbSession session(db.path(), db.user());
    const std::optional<Vehicle> stored = VehicleRules::lookUp(session.transaction, session.query, kPlate);
    QVERIFY(stored);

    VehicleRules::SaveRequest request{kPlate, *stored, stored->version()};
    VehicleRules::SaveResult result;
    VehicleRules::save(session.transaction, session.query, request, result);
    QCOMPARE(result.outcome, VehicleRules::SaveOutcome::Written);
    QVERIFY(result.updated && result.committed);
    QVERIFY(!session.transaction.active());
    QCOMPARE(storedRow(db), before);
    // The row was written again, yet its version has to come out equal, because the values are the
    // same. Otherwise a save that changed nothing would make the next one look like a conflict.
    QCOMPARE(result.written.version(), stored->version());
}

void VehicleRulesTest::changedValuesAreWritten_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("entered");
    QTest::newRow("a text") << int(C::Colour) << QVariant(QStringLiteral("PRETA"));
    QTest::newRow("a text emptied") << int(C::Colour) << QVariant(QStringLiteral(""));
    QTest::newRow("a list's text") << int(C::Fuel) << QVariant(QStringLiteral("DIESEL"));
    QTest::newRow("notes") << int(C::Notes) << QVariant(QStringLiteral("um\r\ndois"));
    QTest::newRow("a whole number") << int(C::Tank) << QVariant(qint32(55));
    QTest::newRow("an amount") << int(C::MarketValue) << QVariant(1.2345);
    // A date is entered as a count of days. Without a fraction it survives the DATE column
    // unchanged and can be compared as a plain number.
    QTest::newRow("a date") << int(C::PurchaseDate) << QVariant(45000.0);
    QTest::newRow("the photo") << int(C::Photo) << QVariant(QStringLiteral("QUJD"));
}

void VehicleRulesTest::changedValuesAreWritten()
{
    QFETCH(int, column);
    QFETCH(QVariant, entered);
    const auto changed = VehicleColumn(column);

    TempDatabase db;
    db.insertVehicle(awkwardRow());
    QMap<QString, QVariant> expected = storedRow(db);
    DbSession session(db.path(), db.user());
    std::optional<Vehicle> stored = VehicleRules::lookUp(session.transaction, session.query, kPlate);
    QVERIFY(stored);

    Vehicle values = *stored;
    // Only the copy changes. `stored` stays as looked up, and its version goes into the request,
    // because the save compares the database with the row before the edit.
    values.change(changed, entered);
    VehicleRules::SaveRequest request{kPlate, values, stored->version()};
    VehicleRules::SaveResult result;
    VehicleRules::save(session.transaction, session.query, request, result);
    QCOMPARE(result.outcome, VehicleRules::SaveOutcome::Written);

    // The one column as entered, every other as it was.
    const QMap<QString, QVariant> after = storedRow(db);
    const QString name = columnName(changed);
    const ColumnType type = columnDefinition(changed).type;
    // storedRow() gives amounts and dates as doubles but whole numbers as text. Tank 55 is
    // therefore compared as "55", while 1.2345 is compared as a number and does not depend on how
    // a double is printed.
    if (type == ColumnType::Double || type == ColumnType::Date)
        QCOMPARE(after.value(name).toDouble(), entered.toDouble());
    else
        QCOMPARE(after.value(name).toString(), entered.toString());
    // With the changed column taken out of both maps, the rest must be equal. That catches a save
    // that also touches a column nobody edited.
    expected.remove(name);
    QMap<QString, QVariant> rest = after;
    rest.remove(name);
    QCOMPARE(rest, expected);
}

void VehicleRulesTest::rowChangedSinceTheLookUpIsNotWritten()
{
    TempDatabase db;
    db.insertVehicle(awkwardRow());
    DbSession session(db.path(), db.user());
    const std::optional<Vehicle> stored = VehicleRules::lookUp(session.transaction, session.query, kPlate);
    QVERIFY(stored);
    // Another user, while the window's question is up.
    db.execute(QStringLiteral("UPDATE VEICULOS SET COR = 'AZUL'"));

    Vehicle values = *stored;
    values.change(C::Owner, QStringLiteral("ESTE USUARIO"));
    // The version still describes the row with COR 'BRANCA', while the table now holds 'AZUL'.
    // That difference is what the save has to notice.
    VehicleRules::SaveRequest request{kPlate, values, stored->version()};
    VehicleRules::SaveResult result;
    VehicleRules::save(session.transaction, session.query, request, result);
    // LookAgain is an answer and not an error: nothing was written, and the caller has to look the
    // row up again before it decides. The transaction is over by then, so no lock is held while a
    // user thinks.
    QCOMPARE(result.outcome, VehicleRules::SaveOutcome::LookAgain);
    QVERIFY(!result.committed);
    QVERIFY(!session.transaction.active());
    QCOMPARE(storedRow(db).value("COR").toString(), QStringLiteral("AZUL"));
    QVERIFY(!storedRow(db).value("PROPRIETARIO").isValid());

    // A row that came after a look-up that found none is not written over.
    VehicleRules::SaveRequest asNew{kPlate, values, std::nullopt};
    // The same result object is passed again, so it must be filled anew. The request carries no
    // version, which claims that no row exists, and the stored row contradicts it.
    VehicleRules::save(session.transaction, session.query, asNew, result);
    QCOMPARE(result.outcome, VehicleRules::SaveOutcome::LookAgain);
    QVERIFY(!storedRow(db).value("PROPRIETARIO").isValid());
}

void VehicleRulesTest::insertWhenNoRowIsStored()
{
    TempDatabase db;
    DbSession session(db.path(), db.user());
    Vehicle values;
    values.change(C::Plate, kPlate);
    values.change(C::MakeModel, QStringLiteral("GOL"));
    // A year of 0 is a value that was set and is stored as 0. COR is never set and goes in as
    // NULL, so the two must not be confused.
    values.change(C::YearMade, qint32(0));
    VehicleRules::SaveRequest request{kPlate, values, std::nullopt};
    VehicleRules::SaveResult result;
    VehicleRules::save(session.transaction, session.query, request, result);
    QCOMPARE(result.outcome, VehicleRules::SaveOutcome::Written);
    QVERIFY(!result.updated);
    const QMap<QString, QVariant> row = storedRow(db);
    QCOMPARE(row.value("MARCA_MODELO").toString(), QStringLiteral("GOL"));
    QCOMPARE(row.value("ANO_FABRICACAO").toString(), QStringLiteral("0"));
    // A value never set goes as NULL.
    QVERIFY(!row.value("COR").isValid());
    QCOMPARE(result.written.stored(C::MakeModel).toString(), QStringLiteral("GOL"));
}

void VehicleRulesTest::checkedRowIsWrittenInTheSameTransaction()
{
    Checked saved;
    // storedRow() reads through a second session while the check's transaction is still open, so
    // the check must not keep other readers out.
    const QMap<QString, QVariant> before = storedRow(saved.db);
    QVERIFY(saved.stored);
    QVERIFY(saved.session.transaction.active());
    // The first check was given no known photo, so it had to read the text from the row. The name
    // it returns lets a later check recognise the same photo without reading it.
    QCOMPARE(saved.read.text, QStringLiteral("AAAA"));
    QVERIFY(!saved.read.name.isEmpty());

    const VehicleRules::SaveResult result = saved.write(C::Colour, QStringLiteral("PRETA"));
    QCOMPARE(result.outcome, VehicleRules::SaveOutcome::Written);
    QVERIFY(result.updated && result.committed);
    QVERIFY(!saved.session.transaction.active());
    QMap<QString, QVariant> expected = before;
    expected.insert("COR", QStringLiteral("PRETA"));
    QCOMPARE(storedRow(saved.db), expected);

    // The photo went back by its id: the name the check gave it for after
    // the write is the one the row now has.
    const VehicleRules::KnownPhoto written = saved.read;
    // check() overwrites `read`, which is why the old one was copied first. The write has ended
    // its transaction, so this check starts a new one and sees the row as committed.
    saved.check({});
    QCOMPARE(saved.read.name, written.nameOnceWritten);
    // A write gives the photo a new name even when its text is the same. A name kept from before
    // the write therefore no longer matches, and nameOnceWritten is the one to keep.
    QVERIFY(saved.read.name != written.name);
}

void VehicleRulesTest::commitBetweenCheckAndWriteIsCaught_data()
{
    QTest::addColumn<bool>("storedAtCheck");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("colourAfter"); // "-": no row
    QTest::addColumn<bool>("lastAttempt");
    const struct {
        const char* name;
        bool storedAtCheck;
        const char* other;
        const char* colourAfter;
    } cases[] = {
        {"changed", true, "UPDATE VEICULOS SET COR = 'AZUL'", "AZUL"},
        {"deleted", true, "DELETE FROM VEICULOS", "-"},
        {"stored by another", false, "INSERT INTO VEICULOS (PLACA, COR) VALUES ('ABC-1234', 'AZUL')", "AZUL"},
    };
    // Each case is run twice, which makes six rows. Before the last attempt a conflict is reported
    // as LookAgain, so the caller can retry; on the last attempt it is thrown as an error with a
    // text of the program's own.
    for (const auto& c : cases) {
        QTest::addRow("%s", c.name) << c.storedAtCheck << c.other << c.colourAfter << false;
        // Used to show the engine's English text ("deadlock", "update
        // conflicts with concurrent update").
        QTest::addRow("%s, last attempt", c.name) << c.storedAtCheck << c.other << c.colourAfter << true;
    }
}

void VehicleRulesTest::commitBetweenCheckAndWriteIsCaught()
{
    QFETCH(bool, storedAtCheck);
    QFETCH(QString, other);
    QFETCH(QString, colourAfter);
    QFETCH(bool, lastAttempt);
    Checked saved(storedAtCheck);
    QCOMPARE(saved.stored.has_value(), storedAtCheck);
    // Another user commits after the check found nothing to ask about.
    saved.db.execute(other);

    // Declared outside the try block, so that it can be read after a throw. The assignment then
    // never happens and `committed` keeps its initial value, which lets the checks below serve
    // both outcomes.
    VehicleRules::SaveResult result;
    try {
        result = saved.write(C::Colour, QStringLiteral("PRETA"), false, lastAttempt);
        QVERIFY(!lastAttempt);
        QCOMPARE(result.outcome, VehicleRules::SaveOutcome::LookAgain);
    } catch (const EDatabaseError& error) {
        // An exception before the last attempt fails here and prints the message, so the server's
        // reason is in the test log.
        QVERIFY2(lastAttempt, qPrintable(error.message()));
        QCOMPARE(error.message(), QString::fromUtf8(ConcurrentChange::kHeldRowMessage));
    }
    QVERIFY(!result.committed);
    QVERIFY(!saved.session.transaction.active());
    const QMap<QString, QVariant> row = storedRow(saved.db);
    // "PRETA" must not appear in any case. A row deleted by the other user has to stay deleted
    // too, which the "-" stands for.
    QCOMPARE(row.isEmpty() ? QStringLiteral("-") : row.value("COR").toString(), colourAfter);
}

void VehicleRulesTest::writtenIsWhatTheRowHolds_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("entered");
    // Windows-1252 has the ó and the euro sign but not Ł or ź. The server therefore stores
    // something other than what was typed, and the returned row has to hold that stored text.
    QTest::newRow("a text Windows-1252 cannot hold") << int(C::Owner) << QVariant(QStringLiteral("Łódź €"));
    QTest::newRow("notes emptied") << int(C::Notes) << QVariant(QStringLiteral(""));
    QTest::newRow("notes Windows-1252 cannot hold") << int(C::Notes) << QVariant(QStringLiteral("um ☃\r\ndois"));
    QTest::newRow("notes to NULL") << int(C::Notes) << QVariant();
    QTest::newRow("a date with a time of day") << int(C::PurchaseDate) << QVariant(45000.75);
    // Below zero the ways to drop the time of day part: -700.25 cut off is -700, rounded down it
    // is -701. The returned row has to name the day the server stored.
    QTest::newRow("a date before 1899 with a time of day") << int(C::PurchaseDate) << QVariant(-700.25);
    // This lies 1e-10 of a day, under a hundredth of a millisecond, before midnight. Rounding to a
    // coarser unit first would carry it over to day 45001.
    QTest::newRow("a date at the end of its day") << int(C::PurchaseDate) << QVariant(45000.9999999999);
    // As doubles, 0.1 + 0.2 is slightly more than 0.3. An amount that passes through a shortened
    // text on its way comes back different.
    QTest::newRow("an amount") << int(C::MarketValue) << QVariant(0.1 + 0.2);
    QTest::newRow("a whole number") << int(C::YearMade) << QVariant(qint32(-1));
    QTest::newRow("the photo") << int(C::Photo) << QVariant(QStringLiteral("QUJD"));
}

void VehicleRulesTest::writtenIsWhatTheRowHolds()
{
    // The row as written is what the next save compares with: when it is
    // not what the server stored, that save asks about a change nobody made.
    QFETCH(int, column);
    QFETCH(QVariant, entered);
    Checked saved;
    const VehicleRules::SaveResult result = saved.write(VehicleColumn(column), entered);
    QCOMPARE(result.outcome, VehicleRules::SaveOutcome::Written);

    // This second look-up is the reference: it reads in a new transaction what was committed,
    // while result.written was put together by the save itself.
    const std::optional<Vehicle> again = VehicleRules::lookUp(saved.session.transaction, saved.session.query, kPlate);
    QVERIFY(again);
    // The columns are compared one at a time before the version, so that a failure names the
    // column.
    for (const VehicleColumnDefinition& definition : vehicleColumns())
        QVERIFY2(result.written.stored(definition.column) == again->stored(definition.column), definition.name);
    QVERIFY(result.written.version() == again->version());
}

void VehicleRulesTest::knownPhoto_data()
{
    QTest::addColumn<QString>("otherUser");
    QTest::addColumn<QString>("photoInTheCheck");
    // The known text stands for the stored one; the test gives another, to
    // show which of the two the check took.
    QTest::newRow("row as it was named: taken unread, bound back by its id") << ""
                                                                             << "known";
    // The name follows the row and not the photo's text. Any rewrite of the row makes the known
    // name stale, and the photo is read again although it still says "AAAA".
    QTest::newRow("row rewritten since, photo alike: read") << "UPDATE VEICULOS SET COR = 'AZUL'"
                                                            << "AAAA";
    QTest::newRow("photo rewritten since: read") << "UPDATE VEICULOS SET FOTO = 'QUJD'"
                                                 << "QUJD";
}

void VehicleRulesTest::knownPhoto()
{
    QFETCH(QString, otherUser);
    QFETCH(QString, photoInTheCheck);
    Checked saved;
    VehicleRules::KnownPhoto named = saved.read;
    // Ends the first check without a write. The second check() then works in a fresh transaction
    // and can see what the other user commits in between.
    VehicleRules::endCheck(saved.session.transaction, saved.session.query);
    if (!otherUser.isEmpty())
        saved.db.execute(otherUser);
    const QString storedPhoto = storedRow(saved.db).value("FOTO").toString();

    named.text = QStringLiteral("known");
    saved.check(named);
    QVERIFY(saved.stored);
    QCOMPARE(saved.stored->storedText(C::Photo), photoInTheCheck);
    QCOMPARE(saved.read.text, photoInTheCheck);

    // Kept from the row: the stored blob goes back by its id, whatever
    // text stood for it.
    const VehicleRules::SaveResult result = saved.write(C::Colour, QStringLiteral("PRETA"), true);
    QCOMPARE(result.outcome, VehicleRules::SaveOutcome::Written);
    // In the first case the Vehicle being saved carries "known" as its photo, and the column must
    // still hold "AAAA". photoFromRow tells write() to keep the stored blob instead of sending
    // that text.
    QCOMPARE(storedRow(saved.db).value("FOTO").toString(), storedPhoto);
}

// The blob ids of the stored notes and photo.
QList<quint64> storedBlobIds(TempDatabase& db)
{
    DbSession session(db.path(), db.user());
    session.query.addSql(QStringLiteral("SELECT OBSERVACAO, FOTO FROM VEICULOS WHERE PLACA = '%1'").arg(kPlate));
    session.query.open();
    // The order follows the SELECT, notes first and photo second, and
    // unchangedBlobsGoBackByTheirIds() uses the same positions 0 and 1. The row has to exist,
    // since no end of data is tested here.
    return {session.query.field(0).storedValue().blob, session.query.field(1).storedValue().blob};
}

void VehicleRulesTest::unchangedBlobsGoBackByTheirIds_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("entered");
    QTest::newRow("neither changed") << int(C::Colour) << QVariant(QStringLiteral("PRETA"));
    QTest::newRow("the photo changed") << int(C::Photo) << QVariant(QString(4 * 1024, u'B'));
    QTest::newRow("the notes changed") << int(C::Notes) << QVariant(QStringLiteral("pneus"));
}

void VehicleRulesTest::unchangedBlobsGoBackByTheirIds()
{
    QFETCH(int, column);
    QFETCH(QVariant, entered);
    // Started without a row, because the constructor would insert awkwardRow() under the same
    // plate. The empty check is ended, the long row is inserted, and a second check then finds it.
    Checked saved(false);
    VehicleRules::endCheck(saved.session.transaction, saved.session.query);
    QMap<QString, QVariant> row = awkwardRow();
    // Too long to travel inside the statement's message.
    row.insert("FOTO", QString(356 * 1024, u'A') + QStringLiteral("/+9="));
    // The text is 65536 characters plus a line break and a ç, so a cut at 64 Ki would lose exactly
    // the end. The photo above has 364548 characters and an ending of its own for the same reason.
    row.insert("OBSERVACAO", QString(64 * 1024, u'n') + QStringLiteral("\r\n\u00e7"));
    saved.db.insertVehicle(row);
    const QMap<QString, QVariant> before = storedRow(saved.db);
    const QList<quint64> idsBefore = storedBlobIds(saved.db);

    saved.check({});
    QVERIFY(saved.stored);
    QCOMPARE(saved.write(VehicleColumn(column), entered).outcome, VehicleRules::SaveOutcome::Written);

    // A blob sent as text is a new blob: an unchanged one keeps its id.
    const QMap<QString, QVariant> after = storedRow(saved.db);
    const QList<quint64> idsAfter = storedBlobIds(saved.db);
    const std::pair<VehicleColumn, qsizetype> blobs[] = {{C::Notes, 0}, {C::Photo, 1}};
    for (const auto& [blob, i] : blobs) {
        const QString name = columnName(blob);
        // When the changed column is the colour, neither blob matches and both must keep their
        // ids. When a blob was edited, it must have a new id and the other one its old id.
        if (blob == VehicleColumn(column)) {
            QCOMPARE(after.value(name).toString(), entered.toString());
            QVERIFY2(idsAfter[i] != idsBefore[i], qPrintable(name));
        } else {
            QCOMPARE(after.value(name).toString(), before.value(name).toString());
            QCOMPARE(idsAfter[i], idsBefore[i]);
        }
    }
}

void VehicleRulesTest::removeSaysWhetherARowWent()
{
    TempDatabase db;
    db.insertVehicle(awkwardRow());
    DbSession session(db.path(), db.user());
    QCOMPARE(VehicleRules::remove(session.transaction, session.query, kPlate), VehicleRules::RemoveOutcome::Removed);
    // The row is gone for another session too, so the removal was committed and not merely carried
    // out in this transaction.
    QVERIFY(storedRow(db).isEmpty());
    QCOMPARE(VehicleRules::remove(session.transaction, session.query, kPlate), VehicleRules::RemoveOutcome::NotStored);
    QVERIFY(!session.transaction.active());
}

void VehicleRulesTest::similarPlate_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found"); // "": none
    QTest::addColumn<bool>("otherForm");

    // ABF-1234 differs in one letter and is stored as well, so ignoring case must not turn into a
    // loose match.
    QTest::newRow("other case") << QStringList{"ABE-1234", "ABF-1234"} << "abe-1234"
                                << "ABE-1234" << false;
    QTest::newRow("stored in lower case") << QStringList{"abh-1234"} << "ABH-1234"
                                          << "abh-1234" << false;
    QTest::newRow("no hyphen") << QStringList{"ABI1234"} << "ABI-1234"
                               << "ABI1234" << false;
    QTest::newRow("a blank for the hyphen") << QStringList{"ABI 1234"} << "ABI-1234"
                                            << "ABI 1234" << false;
    QTest::newRow("letters only") << QStringList{"qwe-    "} << "QWE-    "
                                  << "qwe-    " << false;
    // The two standards differ in the second character after the hyphen, where the digits 0 to 9
    // become the letters A to J. The 2 of ABG-1234 is thus the C of ABG-1C34.
    QTest::newRow("Mercosul form of an old plate") << QStringList{"ABG-1234"} << "ABG-1C34"
                                                   << "ABG-1234" << true;
    QTest::newRow("old form of a Mercosul plate") << QStringList{"abg1c34"} << "ABG-1234"
                                                  << "abg1c34" << true;
    QTest::newRow("the same spelling before the other form")
        << QStringList{"ABG-1234", "abg-1c34"} << "ABG-1C34"
        << "abg-1c34" << false;
    // J stands for 9, so K has no digit. The stored ABG-1034 must not be taken for its
    // counterpart.
    QTest::newRow("a fifth letter past J has no other form") << QStringList{"ABG-1034"} << "ABG-1K34"
                                                             << "" << false;
    QTest::newRow("another plate") << QStringList{"ABC-1234"} << "ABD-1234"
                                   << "" << false;
    // Without hyphen and blanks nothing remains of either text. Treating two empty plates as equal
    // would offer an unrelated row as the same vehicle.
    QTest::newRow("the empty plate names no vehicle") << QStringList{"-"} << "   -    "
                                                      << "" << false;
}

void VehicleRulesTest::similarPlate()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, typed);
    QFETCH(QString, found);
    QFETCH(bool, otherForm);
    TempDatabase db;
    for (const QString& plate : stored)
        db.insertVehicle({{"PLACA", plate}});
    DbSession session(db.path(), db.user());

    const std::optional<VehicleRules::SimilarPlate> similar = VehicleRules::findSimilarPlate(session.query, typed);
    // A null QString equals an empty one, so "" in the table means that nothing was found.
    // Otherwise the plate is expected in its stored spelling, not in the typed one.
    QCOMPARE(similar ? similar->stored : QString(), found);
    if (similar)
        QCOMPARE(similar->kind == VehicleRules::SimilarPlate::Kind::OtherForm, otherForm);
}

void VehicleRulesTest::expiryListsByMonth()
{
    TempDatabase db;
    db.insertVehicle({{"PLACA", "AAA-0001"}, {"DESCRICAO", "GOL - 2010"}, {"MES_VENCIMENTO_DOCUMENTO", "MAIO"}});
    db.insertVehicle({{"PLACA", "AAA-0002"}, {"MOTORISTA_RESPONSAVEL", "JOAO"}, {"MES_VENCIMENTO_DOCUMENTO", "JUNHO"}});
    db.insertVehicle({{"PLACA", "AAA-0003"}, {"MES_VENCIMENTO_DOCUMENTO", "maio"}});
    DbSession session(db.path(), db.user());
    // Each list as plate, description and driver.
    const auto cells = [](const DueVehicles& vehicles) {
        QStringList read;
        for (int row = 0; row < vehicles.size(); ++row)
            for (const DueCell cell : {DueCell::Plate, DueCell::Description, DueCell::Driver}) {
                // appendCell() adds to the text it is given, so each cell needs a fresh string.
                // The result is one flat list with three entries for each vehicle.
                QString text;
                vehicles.appendCell(row, cell, text);
                read << text;
            }
        return read;
    };
    QList<QStringList> lists;
    lists << cells(VehicleRules::fetchDueIn(session.query, QStringLiteral("JUNHO")));
    lists << cells(VehicleRules::fetchDueIn(session.query, QStringLiteral("MAIO")));
    // Both in the caller's transaction, which it ends.
    QVERIFY(session.transaction.active());
    session.transaction.commit();
    QCOMPARE(lists.size(), 2);
    // Next month first; a NULL description gives empty text.
    QCOMPARE(lists[0], (QStringList{"AAA-0002", "", "JOAO"}));
    // Exact names only: "maio" is not "MAIO".
    QCOMPARE(lists[1], (QStringList{"AAA-0001", "GOL - 2010", ""}));
}

// The rules need no window, so this main creates an application object without GUI. The class is
// declared in a .cpp file, which is why its moc output is included below.
QTEST_GUILESS_MAIN(VehicleRulesTest)
#include "test_vehicle_rules.moc"
