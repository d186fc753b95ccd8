// What the user typed into the shown vehicle is never dropped without a word:
// every action that would replace it asks first, and a form nobody changed
// moves on with no box.
#include "registry/controls/drop_down_list.h"
#include "registry/controls/notes_memo.h"
#include "registry/controls/plate_edit.h"
#include "registry/db/query.h"
#include "registry/photo/pending_photo.h"
#include "registry/window/form_principal.h"
#include "shell/chrome/title_button.h"
#include "support/form_fixture.h"
#include "support/modal_boxes.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <functional>

namespace {

// Must match the third plate of addFleet() and the plate written out in kQuestion; changing one
// means changing all three.
const QString kShown = QStringLiteral("CCC-0003");
const QString kQuestion = QStringLiteral("Deseja gravar as alterações do veículo CCC-0003?");
// Not a plate but the marker shownPlate() returns when there is no form, so that closing can be
// compared like any other outcome.
const QString kGone = QStringLiteral("(closed)");

// Five vehicles, so that each move lands on a vehicle of its own from the third.
void addFleet(TempDatabase& db)
{
    // The form opens on the first plate and two steps forward reach the third, so "<<", "<", ">"
    // and ">>" end on AAA, BBB, DDD and EEE, and a wrong move cannot pass for a right one. The
    // price and the fuel look different on screen from what is stored, so a naive comparison of
    // the two would report edits nobody made.
    for (const char* plate : {"AAA-0001", "BBB-0002", "CCC-0003", "DDD-0004", "EEE-0005"})
        db.insertVehicle({{"PLACA", plate},
                          {"COR", "PRATA"},
                          {"ANO_FABRICACAO", 2015},
                          {"ANO_MODELO", 2016},
                          {"TANQUE", 48},
                          // Shown with two decimals, held with four.
                          {"VALOR_COMPRA", 1.2345},
                          // Selected by an item in another letter case.
                          {"COMBUSTIVEL", "gasolina"}});
}

// Asks the database and not the form, so it shows what was really written. A NULL colour comes
// back as an empty string.
QString storedColour(TempDatabase& db, const QString& plate = kShown)
{
    return db.scalar(QStringLiteral("SELECT COR FROM VEICULOS WHERE PLACA = '%1'").arg(plate)).toString();
}

// The form on the third vehicle.
TFormPrincipal& openOnTheThird(FormFixture& fixture)
{
    // The fleet has to exist before the form opens and loads it. Error recording starts before the
    // two clicks, so an error during those moves also shows up in fixture.errors(). The returned
    // reference is valid only while the form lives; after a close, go through the fixture.
    addFleet(fixture.database());
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    form.BtProximo()->click();
    form.BtProximo()->click();
    return form;
}

// Rows count from 0, so row 3 is DDD-0004. The events go to the viewport, because item views take
// their mouse input there and visualRect() is in its coordinates. The single click comes first, as
// from a real mouse, and already moves the grid's current row before the double-click asks to open
// it.
void doubleClickGridRow(TFormPrincipal& form, int row)
{
    QTableView& grid = *form.DBGrid1();
    form.PageControl2()->setCurrentWidget(form.TabConsulta());
    // Waits until the row exists, since its rectangle would otherwise be empty. On a timeout the
    // macro returns from this helper only.
    QTRY_VERIFY(grid.model()->rowCount() > row);
    const QPoint cell = grid.visualRect(grid.model()->index(row, 0)).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell);
}

void enterInGridRow(TFormPrincipal& form, int row)
{
    QTableView& grid = *form.DBGrid1();
    form.PageControl2()->setCurrentWidget(form.TabConsulta());
    QTRY_VERIFY(grid.model()->rowCount() > row);
    // Making the row current stands in for moving there with the arrow keys. The key press then
    // goes to the grid itself, not to its viewport.
    grid.setCurrentIndex(grid.model()->index(row, 0));
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Return);
}

// Types the text key by key into the search field and waits until the list has narrowed to a
// single row before pressing Enter there. The text must therefore match exactly one vehicle, as
// "EEE" does; Enter sent earlier would meet a list still being filtered.
void enterInFind(TFormPrincipal& form, const QString& text)
{
    form.findChild<QAction*>(QStringLiteral("MnLocalizar"))->trigger();
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("ELocalizar"));
    auto* list = form.findChild<QTreeView*>(QStringLiteral("GLocalizar"));
    QTest::keyClicks(edit, text);
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 1, 20000);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Each action that replaces the shown vehicle, and the plate the form shows
// once it went on ("   -    " after "Novo", kGone once the window closed).
struct Action {
    // The second argument is the form as opened on the third vehicle, and plateAfter holds for
    // that starting point alone.
    std::function<void(FormFixture&, TFormPrincipal&)> run;
    QString plateAfter;
};

// The rows of the data functions carry just the name, and the tests look the action up here. The
// map is const, so an unknown name does not insert anything: it yields an Action with an empty
// run, and calling that throws std::bad_function_call.
const QMap<QString, Action>& actions()
{
    static const QMap<QString, Action> all{
        {"Novo", {[](FormFixture&, TFormPrincipal& f) { f.Button3()->click(); }, "   -    "}},
        {"<<", {[](FormFixture&, TFormPrincipal& f) { f.BtPrimeiro()->click(); }, "AAA-0001"}},
        {"<", {[](FormFixture&, TFormPrincipal& f) { f.BtAnterior()->click(); }, "BBB-0002"}},
        {">", {[](FormFixture&, TFormPrincipal& f) { f.BtProximo()->click(); }, "DDD-0004"}},
        {">>", {[](FormFixture&, TFormPrincipal& f) { f.BtUltimo()->click(); }, "EEE-0005"}},
        {"grid double-click", {[](FormFixture&, TFormPrincipal& f) { doubleClickGridRow(f, 3); }, "DDD-0004"}},
        {"Enter in find", {[](FormFixture&, TFormPrincipal& f) { enterInFind(f, "EEE"); }, "EEE-0005"}},
        {"Enter in the grid", {[](FormFixture&, TFormPrincipal& f) { enterInGridRow(f, 3); }, "DDD-0004"}},
        {"Ctrl+N", {[](FormFixture&, TFormPrincipal& f) {
                        // The shortcut is sent from inside a text field, where a user would be
                        // while typing, and not from the window.
                        f.ECor()->setFocus();
                        QTest::keyClick(f.ECor(), Qt::Key_N, Qt::ControlModifier);
                    },
                    "   -    "}},
        {"module close", {[](FormFixture&, TFormPrincipal& f) {
                              // Closing leaves the destruction to a DeferredDelete event, which is
                              // sent here so that shownPlate() finds the form gone. If the user
                              // cancels, there is nothing to delete and the form stays.
                              f.btFechar()->click();
                              QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                          },
                          kGone}},
    };
    return all;
}

// Goes through the fixture because a test's own reference dangles once the module has closed.
QString shownPlate(FormFixture& fixture)
{
    return fixture.form() ? fixture.form()->EPlaca()->plate() : kGone;
}

} // namespace

class TestUnsavedEdits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    // The chosen photo is held outside the form and so outlives it. Without this, the "photo" row
    // would leave an unsaved edit behind for the rows after it.
    void cleanup() { PendingPhoto::clear(); }

    void changedFormAsks_data();
    void changedFormAsks();
    void unchangedFormMovesOn_data();
    void unchangedFormMovesOn();
    void questionNamesTheEdits_data();
    void questionNamesTheEdits();
    void simThatDoesNotWriteStays_data();
    void simThatDoesNotWriteStays();
};

void TestUnsavedEdits::changedFormAsks_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("answer"); // a button's objectName, or a key
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("goesOn");
    // Ten actions with three answers each, plus the three keyboard rows below, make 33 rows. Sim
    // writes and goes on, Não goes on without writing, Cancelar does neither.
    for (const QString& action : actions().keys()) {
        const QByteArray name = action.toUtf8();
        QTest::newRow(name + ", Sim") << action << "ButtonYes" << true << true;
        QTest::newRow(name + ", Não") << action << "ButtonNo" << false << true;
        QTest::newRow(name + ", Cancelar") << action << "ButtonCancel" << false << false;
    }
    QTest::newRow(">, Enter: Sim is the default") << ">"
                                                  << "Return" << true << true;
    QTest::newRow(">, Escape: Cancelar") << ">"
                                         << "Escape" << false << false;
    QTest::newRow("module close, Escape: Cancelar") << "module close"
                                                    << "Escape" << false << false;
}

void TestUnsavedEdits::changedFormAsks()
{
    QFETCH(QString, action);
    QFETCH(QString, answer);
    QFETCH(bool, written);
    QFETCH(bool, goesOn);

    FormFixture fixture;
    TFormPrincipal& form = openOnTheThird(fixture);
    QCOMPARE(form.EPlaca()->plate(), kShown);
    // The single edit: PRATA becomes VERDE, so the stored colour tells afterwards whether a save
    // took place.
    form.ECor()->setText(QStringLiteral("VERDE"));

    // Created after the form was opened and moved, so the boxes counted are those of the action
    // alone.
    ModalBoxes boxes(answer);
    actions()[action].run(fixture, form);

    // Compares the whole list, so an action that asked twice on its way would fail as well.
    QCOMPARE(boxes.texts(), QStringList{kQuestion});
    QCOMPARE(boxes.titles(), QStringList{QStringLiteral("Confirmação")});
    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(storedColour(fixture.database()), written ? QStringLiteral("VERDE") : QStringLiteral("PRATA"));
    if (goesOn) {
        QCOMPARE(shownPlate(fixture), actions()[action].plateAfter);
        // Null after "module close", where there is no form left to look at.
        if (fixture.form()) {
            QVERIFY(!fixture.form()->hasUnsavedEdits());
            // The grid actions start on the search page, so this proves that they bring the user
            // back to the vehicle's page.
            QCOMPARE(fixture.form()->PageControl2()->currentWidget(), fixture.form()->TabCadastro());
        }
    } else {
        // Stays, with the edits, and asks again next time.
        QCOMPARE(shownPlate(fixture), kShown);
        // The reference can still be used here, because a cancelled close does not destroy the
        // form.
        QCOMPARE(form.ECor()->text(), QStringLiteral("VERDE"));
        QVERIFY(form.hasUnsavedEdits());
        // Choosing row 3 in the grid moves the query to DDD-0004 before the question comes up, and
        // Cancelar does not move it back: the form shows CCC-0003 while the query stands on
        // another record. "Enter in find" contains no "grid" and leaves the query where it was.
        QCOMPARE(form.Qry_Veiculos()->fieldByName(QStringLiteral("PLACA")).asString(),
                 action.contains("grid") ? QStringLiteral("DDD-0004") : kShown);
    }
}

void TestUnsavedEdits::unchangedFormMovesOn_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("before"); // what the user did to the form
    for (const QString& action : actions().keys())
        QTest::newRow(action.toUtf8() + ", nothing typed") << action << "nothing";
    QTest::newRow("typed and put back") << ">"
                                        << "put back";
    // Leaving a control reformats nothing that counts as the user's.
    QTest::newRow("Tab through every control") << ">"
                                               << "tab";
    QTest::newRow("saved") << ">"
                           << "saved";
    QTest::newRow("Novo, nothing typed") << ">"
                                         << "new";
    QTest::newRow("Novo, typed and saved") << "module close"
                                           << "new saved";
    // The user already said Não to dropping these very edits.
    QTest::newRow("dropped before") << ">"
                                    << "dropped";
}

void TestUnsavedEdits::unchangedFormMovesOn()
{
    QFETCH(QString, action);
    QFETCH(QString, before);

    FormFixture fixture;
    TFormPrincipal& form = openOnTheThird(fixture);
    // A copy, because the "saved" case below ends on a different plate from the one in the table.
    QString plateAfter = actions()[action].plateAfter;
    if (before == "put back") {
        // Edits are judged by value and not by whether a field was touched: back at PRATA, the
        // form counts as unchanged.
        form.ECor()->setText(QStringLiteral("VERDE"));
        form.ECor()->setText(QStringLiteral("PRATA"));
    } else if (before == "tab") {
        form.CMotorista()->setFocus();
        QSet<QWidget*> visited;
        // Each Tab makes a control lose focus, the moment at which it might reformat its text. The
        // set counts distinct widgets, so focus going round in circles cannot pass the check
        // below; 30 presses bound the loop.
        for (int i = 0; i < 30 && QApplication::focusWidget(); ++i) {
            visited.insert(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // The group's controls, the buttons and the page tabs.
        QVERIFY(visited.size() > 20);
    } else if (before == "saved") {
        // From the first vehicle, ">" leads from AAA-0001 to BBB-0002, where the table expects
        // DDD-0004.
        form.ECor()->setText(QStringLiteral("VERDE"));
        form.Button5()->click();
        QCOMPARE(storedColour(fixture.database()), QStringLiteral("VERDE"));
        // The save leaves the list on its first vehicle.
        plateAfter = QStringLiteral("BBB-0002");
    } else if (before == "new") {
        // The expected plate stays DDD-0004: Novo blanks the form, but ">" still counts from
        // CCC-0003.
        form.Button3()->click();
    } else if (before == "new saved") {
        form.Button3()->click();
        form.EPlaca()->setPlate(QStringLiteral("NEW-0001"));
        form.Button5()->click();
        // No colour was typed for the new vehicle, so its stored colour is empty.
        QCOMPARE(storedColour(fixture.database(), QStringLiteral("NEW-0001")), QString());
    } else if (before == "dropped") {
        form.ECor()->setText(QStringLiteral("VERDE"));
        // Lives in this block only, so the boxes object created below is alone in catching what
        // the action shows.
        ModalBoxes no(QStringLiteral("ButtonNo"));
        QVERIFY(form.mayReplaceShownVehicle());
        QCOMPARE(no.count(), 1);
    }
    QCOMPARE(fixture.errors(), QStringList());
    // After Não the typed text is still in the form, so that case may still report edits; what
    // matters is that the action does not ask about them again.
    QVERIFY(!form.hasUnsavedEdits() || before == "dropped");

    // Should a box appear, Cancelar would hold the form back, so the plate check fails along with
    // the check on the texts.
    ModalBoxes boxes(QStringLiteral("ButtonCancel"));
    actions()[action].run(fixture, form);

    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(fixture.errors(), QStringList());
    QCOMPARE(shownPlate(fixture), plateAfter);
}

void TestUnsavedEdits::questionNamesTheEdits_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("question");
    QTest::newRow("a text") << "colour" << kQuestion;
    QTest::newRow("the notes") << "notes" << kQuestion;
    QTest::newRow("a list") << "fuel" << kQuestion;
    QTest::newRow("a photo chosen") << "photo" << kQuestion;
    // The plate the save would write.
    QTest::newRow("the plate") << "plate"
                               << "Deseja gravar as alterações do veículo XYZ-9876?";
    QTest::newRow("a new vehicle with its plate") << "new plate"
                                                  << "Deseja gravar as alterações do veículo NEW-0001?";
    // With no plate to name, the question has a wording of its own.
    QTest::newRow("a new vehicle, no plate yet") << "new"
                                                 << "Deseja gravar o novo veículo, ainda sem placa?";
}

void TestUnsavedEdits::questionNamesTheEdits()
{
    QFETCH(QString, edit);
    QFETCH(QString, question);

    FormFixture fixture;
    TFormPrincipal& form = openOnTheThird(fixture);
    // Matches both "new" and "new plate". The "new" row also types a colour, because an untouched
    // new form has nothing to ask about.
    if (edit.startsWith("new"))
        form.Button3()->click();
    if (edit == "colour" || edit == "new")
        form.ECor()->setText(QStringLiteral("VERDE"));
    else if (edit == "notes")
        form.MObs()->setText(QStringLiteral("revisado"));
    else if (edit == "fuel")
        form.CCombustivel()->setCurrentIndex(0);
    else if (edit == "photo")
        PendingPhoto::set(QStringLiteral("/tmp/escolhida.jpg"));
    else if (edit == "plate")
        form.EPlaca()->setPlate(QStringLiteral("XYZ-9876"));
    else if (edit == "new plate")
        form.EPlaca()->setPlate(QStringLiteral("NEW-0001"));
    // Checked before the action, so a kind of edit that goes unnoticed is told apart from a
    // question with the wrong wording.
    QVERIFY(form.hasUnsavedEdits());

    ModalBoxes boxes(QStringLiteral("ButtonCancel"));
    form.BtUltimo()->click();
    QCOMPARE(boxes.texts(), QStringList{question});
    QVERIFY(form.hasUnsavedEdits());
}

void TestUnsavedEdits::simThatDoesNotWriteStays_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QStringList>("error");
    QTest::addColumn<QStringList>("boxes");
    // The message of the failed conversion is expected among the recorded errors and not as a box,
    // so these rows list just the first question.
    const QStringList notANumber{QStringLiteral("'20x5' is not a valid integer value")};
    QTest::newRow("a year that is not a number, >") << ">"
                                                    << "year" << notANumber << QStringList{kQuestion};
    QTest::newRow("a year that is not a number, module close")
        << "module close"
        << "year" << notANumber << QStringList{kQuestion};
    // The save's own question, answered Não: nothing is written.
    const QStringList changedByAnother{kQuestion, QStringLiteral("Este veículo foi alterado por outro usuário "
                                                                 "depois que você o abriu. Deseja gravar as suas "
                                                                 "alterações mesmo assim?")};
    // Here the save stops at the user's own answer, which is no error: the error list is empty and
    // the second question follows the first.
    QTest::newRow("changed by another user, >") << ">"
                                                << "another" << QStringList() << changedByAnother;
    QTest::newRow("changed by another user, module close")
        << "module close"
        << "another" << QStringList() << changedByAnother;
}

void TestUnsavedEdits::simThatDoesNotWriteStays()
{
    QFETCH(QString, action);
    QFETCH(QString, cause);
    QFETCH(QStringList, error);
    QFETCH(QStringList, boxes);

    FormFixture fixture;
    TFormPrincipal& form = openOnTheThird(fixture);
    if (cause == "year") {
        // The colour is valid and changed as well, so finding PRATA in the database proves that
        // the bad year held back the whole record and not just its own field.
        form.ECor()->setText(QStringLiteral("VERDE"));
        form.EAnoFab()->setText(QStringLiteral("20x5"));
    } else {
        // Written straight to the database after the form loaded the vehicle, as another user
        // would do it; the form still holds the old values when it saves.
        fixture.database().execute(QStringLiteral("UPDATE VEICULOS SET COR = 'AZUL' WHERE PLACA = 'CCC-0003'"));
        form.ECor()->setText(QStringLiteral("VERDE"));
    }

    ModalBoxes answers;
    // Used in order: Sim to the first question, Não to the save's own. The bad-year rows use up
    // only the first answer.
    answers.setAnswers({QStringLiteral("ButtonYes"), QStringLiteral("ButtonNo")});
    actions()[action].run(fixture, form);

    QCOMPARE(answers.texts(), boxes);
    QCOMPARE(fixture.errors(), error);
    // Also proves that "module close" left the window open, since a closed form would give kGone.
    QCOMPARE(shownPlate(fixture), kShown);
    // The typed VERDE must appear in neither case: the bad year leaves the original PRATA, and the
    // refused overwrite keeps the other user's AZUL.
    QCOMPARE(storedColour(fixture.database()), cause == "year" ? QStringLiteral("PRATA") : QStringLiteral("AZUL"));
}

QTEST_MAIN(TestUnsavedEdits)
#include "test_unsaved_edits.moc"
