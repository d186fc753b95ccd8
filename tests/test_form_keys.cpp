// The window's keys: Ctrl+S, Ctrl+N, Ctrl+PgUp and Ctrl+PgDown, Enter in the
// grid, and where the focus goes after Novo.
#include "platform/message_box.h"
#include "registry/controls/drop_down_list.h"
#include "registry/controls/notes_memo.h"
#include "registry/controls/plate_edit.h"
#include "registry/db/query.h"
#include "registry/window/form_principal.h"
#include "support/form_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// The three vehicles differ only in their plates, so the tests tell them apart by plate alone.
void addFleet(FormFixture& fixture)
{
    for (const char* plate : {"AAA-0001", "BBB-0002", "CCC-0003"})
        fixture.database().insertVehicle({{"PLACA", plate}, {"MARCA_MODELO", "VW GOL"}, {"ANO_FABRICACAO", 2015}, {"ANO_MODELO", 2016}, {"TANQUE", 48}});
}

// The window on them, its errors recorded.
TFormPrincipal& openOnFleet(FormFixture& fixture)
{
    // The vehicles go in before the window opens, so that it starts on AAA-0001, the plate the
    // tests expect when no key has moved or cleared the record.
    addFleet(fixture);
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    return form;
}

bool focusOn(QWidget* control)
{
    control->setFocus();
    // The focus may arrive only after events are processed, so this waits for it and returns false
    // on a timeout. Callers wrap it in QVERIFY so that no key is sent to a control without the
    // focus.
    return QTest::qWaitFor([control] { return control->hasFocus(); });
}

QString storedMake(FormFixture& fixture)
{
    // Reads the table, not the form, so it shows what was really saved. It looks only at AAA-0001,
    // the vehicle the window opens on.
    return fixture.database().scalar(QStringLiteral("SELECT MARCA_MODELO FROM VEICULOS WHERE PLACA = 'AAA-0001'")).toString();
}

QWidget* named(TFormPrincipal& form, const QString& name)
{
    // findChild searches descendants only and would never return the form itself, hence the
    // separate case. An unknown name gives null.
    return name == QLatin1String("FormPrincipal") ? &form : form.findChild<QWidget*>(name);
}

} // namespace

// Each test opens its own fixture with a new fleet, so edits, saves and page changes do not reach
// the next test. Each also ends by requiring that no error was recorded.
class TestFormKeys : public QObject {
    Q_OBJECT

private slots:
    void pageKeys_data();
    void pageKeys();
    void novoFocusesTheFirstControl_data();
    void novoFocusesTheFirstControl();
    void saveKeepsTheFocusWhereTheTypingWas();
    void formKeysRestOnTheGridPage();
    void enterInTheGridBringsTheVehicle();
    void noKeyWhileABoxIsUp();
};

void TestFormKeys::pageKeys_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("after");
    // The keys wrap round the two pages, so both directions give the same result: from page 0
    // either key leads to 1, and from page 1 either leads to 0. The key travels as an int and is
    // cast back to Qt::Key when pressed.
    QTest::newRow("down from an edit") << 0 << "EMarca" << int(Qt::Key_PageDown) << 1;
    QTest::newRow("up from an edit") << 0 << "EMarca" << int(Qt::Key_PageUp) << 1;
    QTest::newRow("from the notes") << 0 << "MObs" << int(Qt::Key_PageDown) << 1;
    QTest::newRow("from the plate") << 0 << "EPlaca" << int(Qt::Key_PageUp) << 1;
    QTest::newRow("down from the grid") << 1 << "DBGrid1" << int(Qt::Key_PageDown) << 0;
    QTest::newRow("up from the grid") << 1 << "DBGrid1" << int(Qt::Key_PageUp) << 0;
}

void TestFormKeys::pageKeys()
{
    QFETCH(int, page);
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(int, after);
    FormFixture fixture;
    TFormPrincipal& form = openOnFleet(fixture);
    // The page is chosen before the focus is set, because a control on a hidden page cannot take
    // it.
    form.PageControl2()->setCurrentIndex(page);
    QWidget* control = named(form, focused);
    QVERIFY(focusOn(control));
    QTest::keyClick(control, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(form.PageControl2()->currentIndex(), after);
    // The vehicle stays as it was.
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("AAA-0001"));
    QCOMPARE(fixture.errors(), QStringList{});
}

void TestFormKeys::novoFocusesTheFirstControl_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("byKey");
    // With byKey false, Button3 is clicked with the mouse instead of pressing Ctrl+N. The other
    // rows vary the control that receives the key.
    QTest::newRow("the button") << "EMarca" << false;
    QTest::newRow("Ctrl+N in an edit") << "EMarca" << true;
    QTest::newRow("Ctrl+N in a money edit") << "ECompra" << true;
    QTest::newRow("Ctrl+N in the notes") << "MObs" << true;
    QTest::newRow("Ctrl+N on a button") << "BtProximo" << true;
}

void TestFormKeys::novoFocusesTheFirstControl()
{
    QFETCH(QString, from);
    QFETCH(bool, byKey);
    FormFixture fixture;
    TFormPrincipal& form = openOnFleet(fixture);
    QWidget* control = named(form, from);
    QVERIFY(focusOn(control));
    if (byKey)
        QTest::keyClick(control, Qt::Key_N, Qt::ControlModifier);
    else
        QTest::mouseClick(form.Button3(), Qt::LeftButton);
    // The blank mask and the empty make show that the form left AAA-0001, whose make was VW GOL.
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("   -    "));
    QCOMPARE(form.EMarca()->text(), QString());
    // The first control of the form's tab order, whatever had the focus.
    QVERIFY2(form.CMotorista()->hasFocus(),
             qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("none")));
    QCOMPARE(fixture.errors(), QStringList{});
}

void TestFormKeys::saveKeepsTheFocusWhereTheTypingWas()
{
    FormFixture fixture;
    TFormPrincipal& form = openOnFleet(fixture);
    QVERIFY(focusOn(form.EMarca()));
    // setText changes the value without moving the focus, so EMarca still has it when Ctrl+S
    // arrives, and the check after the save is about the save alone.
    form.EMarca()->setText(QStringLiteral("FIAT UNO"));
    QTest::keyClick(form.EMarca(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(storedMake(fixture),
             QStringLiteral("FIAT UNO"));
    QVERIFY(form.EMarca()->hasFocus());
    QCOMPARE(fixture.errors(), QStringList{});
}

// Novo and Salvar are out of sight on the grid page: their keys do nothing.
void TestFormKeys::formKeysRestOnTheGridPage()
{
    FormFixture fixture;
    TFormPrincipal& form = openOnFleet(fixture);
    // Leaves an unsaved edit behind. Without it the stored make would be VW GOL whether or not
    // Ctrl+S had saved, and the check below would prove nothing.
    form.EMarca()->setText(QStringLiteral("FIAT UNO"));
    form.PageControl2()->setCurrentIndex(1);
    QVERIFY(focusOn(form.DBGrid1()));
    QTest::keyClick(form.DBGrid1(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(form.DBGrid1(), Qt::Key_S, Qt::ControlModifier);
    // Had Ctrl+N worked, the plate would now be the blank mask.
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("AAA-0001"));
    QCOMPARE(storedMake(fixture),
             QStringLiteral("VW GOL"));
    QCOMPARE(form.PageControl2()->currentIndex(), 1);
    QCOMPARE(fixture.errors(), QStringList{});
}

void TestFormKeys::enterInTheGridBringsTheVehicle()
{
    FormFixture fixture;
    TFormPrincipal& form = openOnFleet(fixture);
    form.PageControl2()->setCurrentIndex(1);
    QTableView* grid = form.DBGrid1();
    QVERIFY(focusOn(grid));
    // The rows arrive as the grid shows them.
    QTRY_COMPARE(grid->model()->rowCount(), 3);
    // From the first row, two presses reach row 2, which is CCC-0003. All three rows must have
    // arrived by then, which is why the count is awaited first.
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(form.PageControl2()->currentIndex(), 0);
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("CCC-0003"));
    // The query must stand on the chosen vehicle as well, not just the edits that show it.
    QCOMPARE(form.Qry_Veiculos()->fieldByName("PLACA").asString(), QStringLiteral("CCC-0003"));

    // The keypad's Enter too.
    form.PageControl2()->setCurrentIndex(1);
    QVERIFY(focusOn(grid));
    // The grid kept its place on row 2 while the other page was shown, so one step up is row 1,
    // BBB-0002.
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("BBB-0002"));
    QCOMPARE(fixture.errors(), QStringList{});
}

// The keys are the window's: a box over it takes them as its own.
void TestFormKeys::noKeyWhileABoxIsUp()
{
    FormFixture fixture;
    TFormPrincipal& form = openOnFleet(fixture);
    QVERIFY(focusOn(form.EMarca()));
    bool pressed = false;
    // MessageBox::information returns only once the box is closed, so the keys have to be sent
    // from a timer that fires while the box is running.
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, &form, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QWidget* inBox = QApplication::focusWidget();
        // Early ticks may come before the box is shown or has the focus. They return and the next
        // tick, 10 ms later, tries again.
        if (!box || !box->isVisible() || !inBox || inBox->window() != box)
            return;
        // Stopped before any key is sent, so that no later tick can send the keys twice.
        poll.stop();
        for (const Qt::Key key : {Qt::Key_N, Qt::Key_S, Qt::Key_PageDown})
            QTest::keyClick(inBox, key, Qt::ControlModifier);
        pressed = true;
        box->accept();
    });
    poll.start();
    MessageBox::information(&form, QStringLiteral("Uma caixa"));
    // Without this, a box that closed before the keys were sent would let the checks below pass
    // for nothing.
    QVERIFY(pressed);
    // Ctrl+N reaching the window would have blanked the plate, and Ctrl+PgDown would have turned
    // to page 1.
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("AAA-0001"));
    QCOMPARE(form.PageControl2()->currentIndex(), 0);
    QCOMPARE(fixture.errors(), QStringList{});
}

QTEST_MAIN(TestFormKeys)
#include "test_form_keys.moc"
