// Texts that would change an SQL statement built from them go into the
// database verbatim through the form's save: the values travel as
// parameters, never inside the statement text.
#include "registry/window/form_principal.h"
#include "registry/controls/notes_memo.h"
#include "registry/controls/plate_edit.h"
#include "support/form_fixture.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

namespace {

// stored() pastes this into its WHERE clause between quotes, so it must hold no apostrophe itself.
const QString kPlate = QStringLiteral("HST-0001");
// The "update of every row" text and the last query spell this plate out again; change all three
// together.
const QString kBystander = QStringLiteral("ZZZ-9999");

// The notes are not a QLineEdit, so they go through their accessor. Any other name must be the
// object name of a QLineEdit in the form, because the search result is used unchecked.
void setControl(TFormPrincipal& form, const QString& control, const QString& text)
{
    if (control == QLatin1String("MObs"))
        form.MObs()->setText(text);
    else
        form.findChild<QLineEdit*>(control)->setText(text);
}

// An identifier cannot be bound as a parameter, hence the column is put into the text here.
QString stored(TempDatabase& db, const QString& column)
{
    // Column names come from the table above, never from the input.
    return db.scalar(QStringLiteral("SELECT %1 FROM VEICULOS WHERE PLACA = '%2'").arg(column, kPlate)).toString();
}

} // namespace

class HostileInputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void storedVerbatimOnInsertAndUpdate_data();
    void storedVerbatimOnInsertAndUpdate();
};

void HostileInputTest::storedVerbatimOnInsertAndUpdate_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");

    QTest::newRow("apostrophe") << "EProprietario"
                                << "PROPRIETARIO" << QStringLiteral("JOANA D'ARC O''NEIL");
    // Pasted into an INSERT, this would close the string and the VALUES list, run the DELETE and
    // comment out what is left.
    QTest::newRow("statement end and delete")
        << "EProprietario"
        << "PROPRIETARIO" << QStringLiteral("x'); DELETE FROM VEICULOS; --");
    // Pasted between the quotes of CHASSI = '...', it would read CHASSI = '' , PLACA = 'ZZZ-9999',
    // the statement's own closing quote ending the second value.
    QTest::newRow("update of every row") << "EChassi"
                                         << "CHASSI" << QStringLiteral("' , PLACA = 'ZZZ-9999");
    QTest::newRow("comment markers") << "EChassi"
                                     << "CHASSI" << QStringLiteral("/* a */ -- b ; c");
    QTest::newRow("parameter marker") << "EMarca"
                                      << "MARCA_MODELO" << QStringLiteral(":xPLACA :yPLACA ?");
    QTest::newRow("quotes and backslash") << "ECor"
                                          << "COR" << QStringLiteral("\"A\"\\'`");
    QTest::newRow("notes across lines") << "MObs"
                                        << "OBSERVACAO"
                                        << QStringLiteral("linha 1';\r\n-- DROP TABLE VEICULOS;\r\n/* fim");
    // Typed into one control and checked in a derived column: "GOL'; --" must be stored as "GOL';
    // -- - 2015".
    QTest::newRow("description built from it")
        << "EMarca"
        << "DESCRICAO" << QStringLiteral("GOL'; --");
}

void HostileInputTest::storedVerbatimOnInsertAndUpdate()
{
    QFETCH(QString, control);
    QFETCH(QString, column);
    QFETCH(QString, text);
    // DESCRICAO is the make, " - " and the year of manufacture.
    const auto expectedFor = [&](const QString& typed) {
        return column == QLatin1String("DESCRICAO") ? typed + QStringLiteral(" - 2015") : typed;
    };

    FormFixture fixture;
    TempDatabase& db = fixture.database();
    // A second row, so that a DELETE or UPDATE reaching past the edited vehicle shows up in the
    // checks at the end.
    db.insertVehicle({{"PLACA", kBystander}, {"PROPRIETARIO", "OUTRO"}, {"CHASSI", "9BW"}});
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();

    form.Button3()->click(); // "Novo": the INSERT path
    form.EPlaca()->setPlate(kPlate);
    // expectedFor() ends DESCRICAO with this same year.
    form.EAnoFab()->setText(QStringLiteral("2015"));
    form.EAnoMod()->setText(QStringLiteral("2015"));
    form.ETanque()->setText(QStringLiteral("50"));
    setControl(form, control, text);
    form.Button5()->click();
    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(stored(db, column), expectedFor(text));

    // The same plate again: the UPDATE path, with the key as a parameter too.
    setControl(form, control, text + QStringLiteral("'"));
    // The added apostrophe makes the text differ from the stored one, so a save that wrote nothing
    // would fail the comparison below.
    form.Button5()->click();
    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(stored(db, column), expectedFor(text + QStringLiteral("'")));

    // The vehicle beside it is untouched.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM VEICULOS")).toInt(), 2);
    // Both columns are joined so that one comparison covers them; a NULL in either would make the
    // whole result NULL.
    QCOMPARE(db.scalar(QStringLiteral("SELECT PROPRIETARIO || '|' || CHASSI FROM VEICULOS WHERE PLACA = 'ZZZ-9999'"))
                 .toString(),
             QStringLiteral("OUTRO|9BW"));
}

QTEST_MAIN(HostileInputTest)
#include "test_hostile_input.moc"
