// The copy of the fleet that a search looks in: it finds what the database's
// own search finds, compares letters as the engine does, and is read again
// whenever anyone adds, changes or removes a vehicle.
#include "platform/win1252.h"
#include "registry/fleet/fleet_copy.h"
#include "registry/fleet/vehicle_search.h"
#include "support/db_session.h"
#include "support/temp_database.h"

#include <QTest>
#include <memory>

namespace {

// Flattens both lists into "plate:label" strings, starting matches first, so a failed comparison
// prints plates instead of only saying that two structs differ.
QStringList platesOf(const SearchPart& part)
{
    QStringList plates;
    for (const QList<FoundVehicle>* list : {&part.starting, &part.others})
        for (const FoundVehicle& vehicle : *list)
            plates.append(vehicle.plate + QLatin1Char(':') + foundInLabel(vehicle.foundIn));
    return plates;
}

// Every byte that Windows-1252 gives a character, as that character.
QList<QString> win1252Letters()
{
    QList<QString> letters;
    // Counting in an int lets the loop end: an unsigned char would wrap to 0 before reaching 256.
    // Byte 0 is left out.
    for (int byte = 1; byte < 256; ++byte) {
        const char bytes[] = {char(byte)};
        // A byte without a character may decode to nothing, to the control code of the same value,
        // or to a question mark; each of these counts as unassigned. Byte 0x80 decodes to the euro
        // sign, U+20AC, which lies outside 0x80 to 0x9F, so it stays. The real question mark is
        // kept by comparing the byte itself.
        const QString letter = Win1252::decode(bytes, 1);
        // The five bytes Windows-1252 leaves without a character.
        const bool unassigned = letter.size() != 1 || (letter.at(0).unicode() >= 0x80 && letter.at(0).unicode() < 0xA0)
                                || (letter == QStringLiteral("?") && byte != '?');
        if (!unassigned)
            letters.append(letter);
    }
    return letters;
}

} // namespace

class TestFleetCopy : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void lettersCompareAsTheEngineCompares();
    void findsWhatTheDatabaseFinds_data();
    void findsWhatTheDatabaseFinds();
    void readAgainAfterEveryChange();

private:
    // Filled once in initTestCase and only read by findsWhatTheDatabaseFinds. The two other tests
    // create a table or change rows, so they work on databases of their own.
    std::unique_ptr<TempDatabase> fleet_;
};

void TestFleetCopy::initTestCase()
{
    fleet_ = std::make_unique<TempDatabase>();
    TempDatabase& database = *fleet_;
    database.insertVehicle({{"PLACA", "ABC-1234"}, {"PROPRIETARIO", "TRANSPORTES SUL"}, {"MARCA_MODELO", "VW GOL"}, {"MOTORISTA_RESPONSAVEL", "PEDRO"}, {"CHASSI", "9BWZZZ377VT004251"}, {"RENAVAM", "00123456789"}});
    database.insertVehicle({{"PLACA", "KLM-5678"}, {"PROPRIETARIO", "JOÃO DA CONCEIÇÃO"}, {"MARCA_MODELO", "Fiat Strada"}, {"MOTORISTA_RESPONSAVEL", "josé"}, {"CHASSI", "8AP17816LK1234567"}, {"RENAVAM", "98765432100"}});
    // An invalid QVariant leaves the column without a value, which is a different case from the
    // empty owner of plate A-B-C below.
    database.insertVehicle({{"PLACA", "XYZ-9999"}, {"PROPRIETARIO", QVariant()}, {"MARCA_MODELO", QVariant()}, {"MOTORISTA_RESPONSAVEL", "Sebastião Joao"}});
    // What an old register or another program may have stored.
    database.insertVehicle({{"PLACA", "abc-0001"}, {"PROPRIETARIO", "Straße Œuvre Æsir"}, {"MOTORISTA_RESPONSAVEL", "tab\there\x01nul"}});
    database.insertVehicle({{"PLACA", "A-B-C"}, {"PROPRIETARIO", ""}, {"MARCA_MODELO", "€ ‰ ™ ƒ"}, {"CHASSI", "ÿŸýÝ"}});
    database.insertVehicle({{"PLACA", "ÁBC-1"}, {"PROPRIETARIO", "  blanks  "}, {"RENAVAM", "-"}});
    database.insertVehicle({{"PLACA", "ábd-2"}, {"PROPRIETARIO", "ÁBD"}});
    // This plate and the next hold the same seven letters in small and capital form, so a search
    // for either case shows how the engine pairs them.
    database.insertVehicle({{"PLACA", "àéšœžÿþ"}});
    database.insertVehicle({{"PLACA", "ÀÉŠŒŽŸÞ"}});
    database.insertVehicle({{"PLACA", "ßµ÷ª"}});
    database.insertVehicle({{"PLACA", "ABC 12"}, {"PROPRIETARIO", "ÐÞðþ×÷ØøÅå"}});
    database.insertNumberedVehicles(450);
}

void TestFleetCopy::cleanupTestCase()
{
    fleet_.reset();
}

// Asks the engine which letters it takes as equal, then checks that foldedByCollation gives two
// letters the same value for exactly those pairs. A pair folded wrongly and a pair left apart
// wrongly both fail.
void TestFleetCopy::lettersCompareAsTheEngineCompares()
{
    TempDatabase database;
    database.execute(QStringLiteral("CREATE TABLE LETRAS (C VARCHAR(8) CHARACTER SET WIN1252)"));
    DbSession session(database.path(), database.user());
    const QList<QString> letters = win1252Letters();
    session.query.addSql(QStringLiteral("INSERT INTO LETRAS (C) VALUES (:xC)"));
    for (const QString& letter : letters) {
        session.query.setParamText(0, letter);
        session.query.execSql();
    }
    session.transaction.commit();
    session.transaction.start();

    // Every pair of different letters that the engine takes as one.
    QSet<QString> engine;
    for (const QString& letter : letters) {
        session.query.close();
        session.query.clearSql();
        // The first condition uses the column's own collation and drops the searched letter
        // itself; the second applies WIN_PTBR and keeps the letters equal to it there. Each :xC is
        // a parameter of its own, hence indexes 0 and 1.
        session.query.addSql(QStringLiteral("SELECT C FROM LETRAS WHERE C <> :xC AND C COLLATE WIN_PTBR CONTAINING :xC"));
        session.query.setParamText(0, letter);
        session.query.setParamText(1, letter);
        session.query.open();
        // The key is the stored letter followed by the searched one: if a search for "a" finds
        // "á", the key is "áa". Both parts are one character long, so a key can't be read two
        // ways.
        for (; !session.query.eof(); session.query.next())
            engine.insert(session.query.field(0).asString() + letter);
    }
    session.query.close();

    QStringList differ;
    for (const QString& a : letters) {
        for (const QString& b : letters) {
            if (a == b)
                continue;
            // Folding works on Windows-1252 bytes, so the letter is encoded first. The cast to
            // uchar keeps bytes from 0x80 up from turning negative where char is signed.
            const auto fold = [&](const QString& letter) {
                const auto byte = uchar(Win1252::encode(letter).at(0));
                return FleetCopy::foldedByCollation(byte);
            };
            // Pairs are tried in both orders while equality of folds has no order, so the engine
            // has to agree in both directions. In the report, "=" and "≠" give the engine's view.
            if ((fold(a) == fold(b)) != engine.contains(a + b))
                differ.append(a + (engine.contains(a + b) ? QStringLiteral(" = ") : QStringLiteral(" ≠ ")) + b);
        }
    }
    if (!differ.isEmpty())
        qWarning() << "the engine compares otherwise:" << differ.join(QStringLiteral(", "));
    QCOMPARE(differ, QStringList());
}

void TestFleetCopy::findsWhatTheDatabaseFinds_data()
{
    QTest::addColumn<QString>("text");
    // Expected results come from the database, so a new text needs no answer written beside it.
    // "%" and "_" would be wildcards in a LIKE pattern, and "日本" and the capital "ẞ" have no
    // Windows-1252 byte.
    for (const char* text : {"abc", "ABC-", "abc1", "bc-12", "c12", "A", "a-b", "ABC 1", "ábc", "ÁBD", "ábd", "àé", "ÉŠ", "šœ", "ŒŽ", "žÿ", "ŸÞ", "þ", "ß", "SS", "µ", "÷", "ª", "abc-0", "z", "zz0",
                             "ZZZ", "ZZZ-0", "zzz00", "ZZZ-04", "joao", "JOÃO", "conceicao", "sebastiao", "jose", "strada",
                             "GOL", "zzz377", "6543210", "sul", "  ", "blanks", "strasse", "straße", "STRAẞE", "oeuvre", "œuvre",
                             "ŒUVRE", "æsir", "aesir", "\t", "here\x01", "€", "‰", "™", "ƒ", "y", "ÿ", "Ÿ", "ð", "Ð", "þ", "×",
                             "÷", "ø", "Ø", "å", "-", "--", "'", "%", "_", "日本", "QWERTY"})
        QTest::newRow(text) << QString::fromUtf8(text);
    QTest::newRow("longer than the plate") << QStringLiteral("ABC-12345");
    QTest::newRow("longer than any column") << QString(60, QLatin1Char('A'));
}

void TestFleetCopy::findsWhatTheDatabaseFinds()
{
    QFETCH(QString, text);
    const QString searched = searchedText(text);
    DbSession session(fleet_->path(), fleet_->user());
    // The database's answer is taken as a value first, because the same query object is then used
    // to fill the copy.
    const SearchPart expected = searchPart(session.query, searched, {}, true);
    FleetCopy copy;
    // A new copy has read nothing yet, so its first refresh has to report a read.
    QVERIFY(copy.refresh(session.query));

    const SearchPart found = copy.search(searched);

    // The plates are compared first for their readable failure message; the full comparisons after
    // it cover the remaining fields and whether more matches exist.
    QCOMPARE(platesOf(found), platesOf(expected));
    QCOMPARE(found.starting, expected.starting);
    QCOMPARE(found.others, expected.others);
    QCOMPARE(found.more, expected.more);
}

void TestFleetCopy::readAgainAfterEveryChange()
{
    TempDatabase database;
    database.insertVehicle({{"PLACA", "AAA-0001"}, {"PROPRIETARIO", "ANA"}});
    database.insertVehicle({{"PLACA", "BBB-0002"}, {"PROPRIETARIO", "BRUNO"}});
    DbSession session(database.path(), database.user());
    // As the search reads: each statement sees what was committed before it.
    session.transaction.commit();
    // Set between commit and start, since the parameters apply to the transaction that starts
    // next. A snapshot transaction would keep showing the rows as they were at its start, and
    // later changes would stay unseen.
    session.transaction.setParameters(Transaction::readOnlyReadCommitted());
    session.transaction.start();
    FleetCopy copy;
    // None of the plates used here holds an "o", so the hits come from the owner and land in
    // `others`. ANA has no "o" either, which leaves BRUNO alone at first.
    const auto owners = [&] {
        QStringList found;
        for (const FoundVehicle& vehicle : copy.search(QStringLiteral("o")).others)
            found.append(vehicle.owner);
        return found;
    };
    QVERIFY(copy.refresh(session.query));
    QVERIFY(!copy.refresh(session.query));
    QCOMPARE(owners(), QStringList{"BRUNO"});

    struct Change {
        const char* what;
        QString sql;
        QStringList owners;
    };
    // Each step builds on the one before, and owners are listed in plate order: ABA-0005 sorts
    // between AAA-0001 and BBB-0002, so OLGA comes second. Changing only COR leaves the owners
    // alone but still has to cause a read.
    const QList<Change> changes{
        {"added", QStringLiteral("INSERT INTO VEICULOS (PLACA, PROPRIETARIO) VALUES ('CCC-0003', 'OTO')"), {"BRUNO", "OTO"}},
        {"changed", QStringLiteral("UPDATE VEICULOS SET PROPRIETARIO = 'ANTONIO' WHERE PLACA = 'AAA-0001'"), {"ANTONIO", "BRUNO", "OTO"}},
        {"added between", QStringLiteral("INSERT INTO VEICULOS (PLACA, PROPRIETARIO) VALUES ('ABA-0005', 'OLGA')"), {"ANTONIO", "OLGA", "BRUNO", "OTO"}},
        {"changed again", QStringLiteral("UPDATE VEICULOS SET PROPRIETARIO = 'ANTONIO LOPES' WHERE PLACA = 'AAA-0001'"), {"ANTONIO LOPES", "OLGA", "BRUNO", "OTO"}},
        {"removed", QStringLiteral("DELETE FROM VEICULOS WHERE PLACA = 'BBB-0002'"), {"ANTONIO LOPES", "OLGA", "OTO"}},
        // One vehicle out and another in: the count stays.
        {"replaced", QStringLiteral("UPDATE VEICULOS SET PLACA = 'DDD-0004', PROPRIETARIO = 'OTAVIO' WHERE PLACA = 'CCC-0003'"), {"ANTONIO LOPES", "OLGA", "OTAVIO"}},
        {"another column", QStringLiteral("UPDATE VEICULOS SET COR = 'AZUL'"), {"ANTONIO LOPES", "OLGA", "OTAVIO"}},
    };
    for (const Change& change : changes) {
        database.execute(change.sql);
        QVERIFY2(copy.refresh(session.query), change.what);
        QCOMPARE(owners(), change.owners);
        // With nothing committed since, a second refresh must not read again.
        QVERIFY2(!copy.refresh(session.query), change.what);
    }

    // A change made before the copy was read and committed after it: its
    // transaction's number is older than the read.
    DbSession other(database.path(), database.user());
    other.query.addSql(QStringLiteral("UPDATE VEICULOS SET PROPRIETARIO = 'OLAVO' WHERE PLACA = 'AAA-0001'"));
    other.query.execSql();
    // Changes a different row from the one `other` holds uncommitted, so it doesn't wait for that
    // transaction. The refresh after it moves the copy past the older transaction's number; a
    // check for higher numbers alone would then miss OLAVO.
    database.execute(QStringLiteral("UPDATE VEICULOS SET COR = 'VERDE' WHERE PLACA = 'ABA-0005'"));
    QVERIFY(copy.refresh(session.query));
    QCOMPARE(owners(), (QStringList{"ANTONIO LOPES", "OLGA", "OTAVIO"}));
    other.transaction.commit();
    QVERIFY(copy.refresh(session.query));
    QCOMPARE(owners(), (QStringList{"OLAVO", "OLGA", "OTAVIO"}));

    // Many rows changed at once, some moved: the copy still finds what the
    // engine finds.
    database.insertNumberedVehicles(5000);
    QVERIFY(copy.refresh(session.query));
    database.execute(QStringLiteral("UPDATE VEICULOS SET PROPRIETARIO = 'NOVO ' || PLACA WHERE PLACA STARTING WITH 'ZZZ-01'"));
    // ZZZ-0200 becomes AZZ-0200, which moves the row from the end of the plate order to between
    // ABA-0005 and DDD-0004.
    database.execute(QStringLiteral("UPDATE VEICULOS SET PLACA = 'A' || SUBSTRING(PLACA FROM 2) WHERE PLACA STARTING WITH 'ZZZ-02'"));
    QVERIFY(copy.refresh(session.query));
    for (const QString& text : {QStringLiteral("novo"), QStringLiteral("zzz-0"), QStringLiteral("AZZ"), QStringLiteral("o")}) {
        const SearchPart expected = searchPart(session.query, text, {}, true);
        const SearchPart found = copy.search(text);
        QCOMPARE(found.starting, expected.starting);
        QCOMPARE(found.others, expected.others);
        QCOMPARE(found.more, expected.more);
    }

    // A search stopped from outside ends at once.
    QCOMPARE(copy.size(), 5003);
    QVERIFY(copy.search(QStringLiteral("ZZZ"), [] { return true; }).starting.isEmpty());
    // Thousands of plates still start with ZZZ, so the list is cut at the display limit.
    QCOMPARE(copy.search(QStringLiteral("ZZZ")).starting.size(), VehicleSearchResult::kShown);
}

QTEST_GUILESS_MAIN(TestFleetCopy)
#include "test_fleet_copy.moc"
