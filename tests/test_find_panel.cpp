// The find panel and the export actions inside the module's window.
#include "registry/controls/plate_edit.h"
#include "registry/db/query.h"
#include "registry/window/export_actions.h"
#include "registry/window/find_panel.h"
#include "registry/window/form_principal.h"
#include "support/form_fixture.h"
#include "support/modal_boxes.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>

namespace {

// Called before fixture.open(), so the form has these three rows from the start. Later checks
// count on them: KLM-5678 comes second in plate order, which is row 1 of the grid, and the
// exported fleet has three vehicles.
void addFleet(FormFixture& fixture)
{
    fixture.database().insertVehicle({{"PLACA", "AAA-0001"}, {"PROPRIETARIO", "ANA"}, {"MARCA_MODELO", "VW GOL"}});
    // The one row that "joao" should find, typed without the accent or capitals.
    fixture.database().insertVehicle({{"PLACA", "KLM-5678"}, {"PROPRIETARIO", "JOÃO DA SILVA"}, {"MARCA_MODELO", "FIAT UNO"}, {"MOTORISTA_RESPONSAVEL", "PEDRO"}});
    fixture.database().insertVehicle({{"PLACA", "ZZZ-9999"}, {"PROPRIETARIO", "BETO"}, {"MES_VENCIMENTO_DOCUMENTO", "JANEIRO"}});
}

// Under Qt::ActionsContextMenu the context menu is built from the actions attached to the widget,
// so a name in this list is an entry in that menu.
QStringList actionNames(const QWidget* widget)
{
    QStringList names;
    for (const QAction* action : widget->actions())
        names.append(action->objectName());
    return names;
}

// Answers the next file dialog with `path`, as a user typing the name, then
// runs `after`.
void answerFileDialog(const QString& path, const QString& filter = {}, const std::function<void()>& after = {})
{
    // Must be called before the step that opens the dialog: that step blocks in the dialog's own
    // event loop, and the timer fires inside it. The lambda copies its arguments, since this
    // function has returned by then.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The dialog may not be up yet, so the answer queues itself again. There is no limit on
        // the tries; a dialog that never opens leaves it waiting as long as events are processed.
        if (!dialog) {
            answerFileDialog(path, filter, after);
            return;
        }
        if (!filter.isEmpty())
            dialog->selectNameFilter(filter);
        dialog->selectFile(path);
        // accept() is protected in QFileDialog, so it is invoked by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
        // Runs before control goes back to the code that opened the dialog, so `after` can queue
        // the answer to a box that this code shows next.
        if (after)
            after();
    });
}

// Held through a shared pointer, because the timer fills it in after answerMessageBox has returned
// and the test reads it once the box is gone.
struct ShownBox {
    QString title;
    QString text;
};

// Answers the next message box with "OK" once it shows, and keeps what it
// said.
void answerMessageBox(const std::shared_ptr<ShownBox>& box)
{
    // The same waiting scheme as answerFileDialog, here with 10 ms between the tries.
    QTimer::singleShot(10, [box] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* text = dialog ? dialog->findChild<QLabel*>("MessageText") : nullptr;
        auto* ok = dialog ? dialog->findChild<QAbstractButton*>("ButtonOk") : nullptr;
        // The box is known by these two children. A modal dialog that lacks either of them is left
        // alone and the wait goes on.
        if (!text || !ok) {
            answerMessageBox(box);
            return;
        }
        // Title and text are copied before the click, since the click closes the box.
        box->title = dialog->windowTitle();
        box->text = text->text();
        ok->click();
    });
}

} // namespace

// Each test builds its own FormFixture, so no rows, focus or open panel carry over from one to the
// next. Each one also ends by checking that the fixture recorded no errors after the form was
// opened. Qt Test pairs a slot with its _data slot by name and runs it once per row.
class TestFindPanel : public QObject {
    Q_OBJECT

private slots:
    void shortcutAndMenusOpenIt();
    void escapeGivesTheFocusBack_data();
    void escapeGivesTheFocusBack();
    void chosenVehicleGoesToTheForm();
    void exportWritesTheChosenFile();
    void writtenFileIsToldInABox_data();
    void writtenFileIsToldInABox();
    void unwritableFileIsToldInABox_data();
    void unwritableFileIsToldInABox();
};

// Opens the panel in two ways, by Ctrl+F in a control and by the menu action, and checks after
// each that Escape gives the focus back to where it was.
void TestFindPanel::shortcutAndMenusOpenIt()
{
    FormFixture fixture;
    addFleet(fixture);
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    // hasFocus() is true only in the active window, so without this the focus checks below could
    // not pass.
    form.window()->activateWindow();

    QVERIFY(actionNames(form.DBGrid1()).contains("MnLocalizar"));
    QVERIFY(actionNames(form.GrupoCarro()).contains("MnLocalizar"));
    // With another policy the attached actions could still answer their shortcuts but would not
    // show up on a right click.
    QCOMPARE(form.DBGrid1()->contextMenuPolicy(), Qt::ActionsContextMenu);
    QCOMPARE(form.GrupoCarro()->contextMenuPolicy(), Qt::ActionsContextMenu);
    auto* find = form.findChild<QAction*>("MnLocalizar");
    QCOMPARE(find->text(), QStringLiteral("Localizar…"));

    form.ECor()->setFocus();
    // Focus may arrive only after some events are processed, hence the retrying check. The
    // shortcut must not be sent before it, or the panel would have another control to go back to.
    QTRY_VERIFY(form.ECor()->hasFocus());
    QTest::keyClick(form.ECor(), Qt::Key_F, Qt::ControlModifier);
    auto* edit = form.findChild<QLineEdit*>("ELocalizar");
    auto* list = form.findChild<QAbstractItemView*>("GLocalizar");
    // findChild gives null when nothing has that name, so both are checked before they are used.
    QVERIFY(edit && list);
    QTRY_VERIFY(edit->isVisible());
    QTRY_VERIFY(edit->hasFocus());

    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(!edit->isVisible());
    QTRY_VERIFY(form.ECor()->hasFocus());

    // From the grid's menu action, and back to the grid.
    form.PageControl2()->setCurrentIndex(1);
    form.DBGrid1()->setFocus();
    QTRY_VERIFY(form.DBGrid1()->hasFocus());
    // Triggering the action stands for picking it from the menu, with no popup to drive.
    find->trigger();
    QTRY_VERIFY(edit->hasFocus());
    // This time the key goes to the result list, so Escape has to close the panel from there as
    // well as from the search line.
    QTest::keyClick(list, Qt::Key_Escape);
    QTRY_VERIFY(form.DBGrid1()->hasFocus());
    QCOMPARE(fixture.errors(), QStringList{});
}

// The columns give the page of PageControl2, the object name of the control focused before the
// search, whether a vehicle is chosen in between, and the name of the control that must have the
// focus after Escape.
void TestFindPanel::escapeGivesTheFocusBack_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("chooses");
    QTest::addColumn<QString>("after");
    QTest::newRow("the notes") << 0 << "MObs" << false << "MObs";
    QTest::newRow("the plate, a vehicle chosen") << 0 << "EPlaca" << true << "EPlaca";
    // The grid went with its page: the form's first control, not a button.
    QTest::newRow("the grid, a vehicle chosen") << 1 << "DBGrid1" << true << "CMotorista";
    // "FormPrincipal" means that the form itself has the focus and none of its controls does.
    QTest::newRow("no control") << 0 << "FormPrincipal" << false << "CMotorista";
}

void TestFindPanel::escapeGivesTheFocusBack()
{
    QFETCH(int, page);
    QFETCH(QString, before);
    QFETCH(bool, chooses);
    QFETCH(QString, after);
    FormFixture fixture;
    addFleet(fixture);
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    form.PageControl2()->setCurrentIndex(page);
    // findChild looks only at what lies below the form, so the form's own name needs a case of its
    // own.
    QWidget* focused = before == QLatin1String("FormPrincipal") ? &form : form.findChild<QWidget*>(before);
    focused->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), focused);
    QTest::keyClick(focused, Qt::Key_F, Qt::ControlModifier);
    auto* edit = form.findChild<QLineEdit*>("ELocalizar");
    QTRY_VERIFY(edit->hasFocus());
    if (chooses) {
        QTest::keyClicks(edit, "joao");
        // The results come in after the typing, so the test waits up to 20 seconds for the single
        // match. Return pressed earlier could find no row to choose.
        QTRY_COMPARE_WITH_TIMEOUT(form.findChild<QAbstractItemView*>("GLocalizar")->model()->rowCount(), 1, 20000);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(form.EPlaca()->plate(), QStringLiteral("KLM-5678"));
    }
    // Choosing a vehicle leaves the panel open, so Escape is still needed in both cases.
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(!edit->isVisible());
    QWidget* now = QApplication::focusWidget();
    // The focus widget can be null. The check then fails with "none" in its message instead of
    // reading a name through a null pointer.
    QVERIFY2(now && now->objectName() == after, qPrintable(now ? now->objectName() : QStringLiteral("none")));
    QCOMPARE(fixture.errors(), QStringList{});
}

// Starts on page 1 so that the switch to page 0 can be seen. Then it follows one vehicle chosen by
// Return and one by double click into the plate field, the query and the grid.
void TestFindPanel::chosenVehicleGoesToTheForm()
{
    FormFixture fixture;
    addFleet(fixture);
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    form.PageControl2()->setCurrentIndex(1);
    form.findChild<QAction*>("MnLocalizar")->trigger();
    auto* edit = form.findChild<QLineEdit*>("ELocalizar");
    auto* list = form.findChild<QAbstractItemView*>("GLocalizar");

    QTest::keyClicks(edit, "joao");
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 1, 20000);
    // Column 0 holds the plate and column 2 the owner. Column 4 names the field that matched, here
    // the owner's.
    QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("KLM-5678"));
    QCOMPARE(list->model()->index(0, 2).data().toString(), QStringLiteral("JOÃO DA SILVA"));
    QCOMPARE(list->model()->index(0, 4).data().toString(), QStringLiteral("Proprietário"));

    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("KLM-5678"));
    QCOMPARE(form.EProprietario()->text(), QStringLiteral("JOÃO DA SILVA"));
    QCOMPARE(form.PageControl2()->currentIndex(), 0);
    QCOMPARE(form.Qry_Veiculos()->fieldByName("PLACA").asString(), QStringLiteral("KLM-5678"));
    // KLM-5678 is second after AAA-0001, so the grid's zero-based row is 1. Query and grid must
    // both have moved, not only the fields of the form.
    QCOMPARE(form.DBGrid1()->currentIndex().row(), 1);
    QVERIFY(edit->isVisible());

    // The next search, and a double click on its row; a vehicle saved by
    // another program since the list was read is found too.
    fixture.database().insertVehicle({{"PLACA", "JOA-0002"}, {"PROPRIETARIO", "CARLA"}});
    edit->clear();
    QTest::keyClicks(edit, "joa");
    // "joa" matches the new JOA-0002 by its plate and KLM-5678 by its owner, which makes two rows,
    // with the plate match first.
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 2, 20000);
    QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("JOA-0002"));
    const QRect row = list->visualRect(list->model()->index(0, 0));
    // The spy shows that the simulated clicks really reached the list as one double click, so a
    // failure further down is not a matter of the mouse events.
    QSignalSpy doubleClicked(list, &QAbstractItemView::doubleClicked);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(doubleClicked.size(), 1);
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("JOA-0002"));
    QCOMPARE(form.Qry_Veiculos()->fieldByName("PLACA").asString(), QStringLiteral("JOA-0002"));
    // Compared with the query's own position rather than a fixed number; what matters is that grid
    // and query stand on the same vehicle.
    QCOMPARE(form.DBGrid1()->currentIndex().row(), form.Qry_Veiculos()->recNo());
    QCOMPARE(fixture.errors(), QStringList{});
}

void TestFindPanel::exportWritesTheChosenFile()
{
    FormFixture fixture;
    addFleet(fixture);
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    const QTemporaryDir folder;

    auto* fleet = form.findChild<QAction*>("MnExportar");
    auto* due = form.findChild<QAction*>("MnExportarVencimentos");
    QVERIFY(fleet && due);
    QCOMPARE(fleet->text(), QStringLiteral("Exportar para planilha…"));
    QCOMPARE(fleet->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    QCOMPARE(due->text(), QStringLiteral("Exportar vencimentos…"));
    QVERIFY(actionNames(form.DBGrid1()).contains("MnExportar"));
    QVERIFY(actionNames(form.DBGrid1()).contains("MnExportarVencimentos"));

    // The filter chosen gives the type when the name has no extension.
    const auto written = std::make_shared<ShownBox>();
    // Queued before the key press, because keyClick returns only after the dialog and the box have
    // been answered. "frota" has no extension, so the CSV filter must make it frota.csv.
    answerFileDialog(folder.filePath("frota"), "CSV separado por ponto e vírgula (*.csv)", [written] { answerMessageBox(written); });
    form.DBGrid1()->setFocus();
    QTest::keyClick(form.DBGrid1(), Qt::Key_E, Qt::ControlModifier);
    QFile csv(folder.filePath("frota.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    // The titles, three vehicles and the empty piece after the last line break make five.
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines[2].startsWith("KLM-5678;"));
    // It ends by naming the file and the number of vehicles.
    QCOMPARE(written->title, QStringLiteral("Informação"));
    QCOMPARE(written->text, QStringLiteral("3 veículos exportados para \"%1\".").arg(folder.filePath("frota.csv")));

    const auto dueWritten = std::make_shared<ShownBox>();
    answerFileDialog(folder.filePath("vencimentos.xlsx"), {}, [dueWritten] { answerMessageBox(dueWritten); });
    due->trigger();
    QFile xlsx(folder.filePath("vencimentos.xlsx"));
    QVERIFY(xlsx.open(QIODevice::ReadOnly));
    // An xlsx file is a zip archive, and those begin with the letters PK.
    QCOMPARE(xlsx.read(2), QByteArray("PK"));
    QCOMPARE(dueWritten->title, QStringLiteral("Informação"));
    // Only the file name is checked. This export goes by today's date, and ZZZ-9999 is due in
    // January, so the rest of the text changes with the month the test runs in.
    QVERIFY2(dueWritten->text.contains(QStringLiteral("\"%1\"").arg(folder.filePath("vencimentos.xlsx"))), qPrintable(dueWritten->text));
    QCOMPARE(fixture.errors(), QStringList{});
}

// The %1 in each text is replaced by the full path in the test, as the folder differs on each run.
void TestFindPanel::writtenFileIsToldInABox_data()
{
    QTest::addColumn<bool>("dueList");
    QTest::addColumn<QStringList>("plates");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty fleet") << false << QStringList{} << "Não há veículos cadastrados. O arquivo \"%1\" foi gravado só com a linha de títulos.";
    QTest::newRow("one vehicle") << false << QStringList{"AAA-0001"} << "1 veículo exportado para \"%1\".";
    QTest::newRow("nothing due") << true << QStringList{"AAA-0001"} << "Nenhum documento vence neste mês nem no próximo. O arquivo \"%1\" foi gravado só com a linha de títulos.";
}

void TestFindPanel::writtenFileIsToldInABox()
{
    QFETCH(bool, dueList);
    QFETCH(QStringList, plates);
    QFETCH(QString, text);

    FormFixture fixture;
    // Each vehicle is due in June. The fleet export lists it all the same, but the due list of 10
    // January covers only January and February.
    for (const QString& plate : plates)
        fixture.database().insertVehicle({{"PLACA", plate}, {"MES_VENCIMENTO_DOCUMENTO", "JUNHO"}});
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    const QTemporaryDir folder;
    const QString path = folder.filePath("lista.xlsx");

    // Set up before write(), since the box comes up during that call.
    const ModalBoxes boxes;
    // The fixed date keeps the "nothing due" row true in whatever month the test runs.
    ExportActions::write(form, dueList ? ExportActions::Export::DueList : ExportActions::Export::Fleet, path,
                         ExportFormat::Xlsx, QDate(2025, 1, 10));
    QCOMPARE(boxes.titles(), QStringList{"Informação"});
    QCOMPARE(boxes.texts(), QStringList{text.arg(path)});
    // The file must be there even when the list is empty and holds only its titles.
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(fixture.errors(), QStringList{});
}

// `causes` lists the texts accepted for the second line of the box; one of them has to match.
void TestFindPanel::unwritableFileIsToldInABox_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("causes");

    QTest::newRow("a folder by that name") << "frota.xlsx" << QStringList{"Já existe uma pasta com esse nome. Escolha outro nome para o arquivo."};
    // Not even root may write there; a read-only /sys says so instead.
    QTest::newRow("no permission") << "/sys/frota.xlsx"
                                   << QStringList{"Você não tem permissão para gravar nessa pasta. Escolha outra pasta ou peça ao "
                                                  "administrador a permissão de gravação nela.",
                                                  "A pasta está num disco que só pode ser lido. Escolha uma pasta em outro disco."};
}

void TestFindPanel::unwritableFileIsToldInABox()
{
    QFETCH(QString, name);
    QFETCH(QStringList, causes);

    FormFixture fixture;
    addFleet(fixture);
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    const QTemporaryDir folder;
    // Made for both rows, though only the first one aims at it.
    QVERIFY(QDir(folder.path()).mkdir("frota.xlsx"));
    // QDir::filePath returns an absolute name unchanged, so "/sys/frota.xlsx" stays outside the
    // temporary folder while "frota.xlsx" lands on the subfolder just made.
    const QString path = QDir(folder.path()).filePath(name);

    const ModalBoxes boxes;
    ExportActions::write(form, ExportActions::Export::Fleet, path, ExportFormat::Xlsx);
    QCOMPARE(boxes.titles(), QStringList{"Erro"});
    // The file, then the cause and what to do, in Portuguese.
    const QStringList lines = boxes.texts().first().split(QLatin1Char('\n'));
    // Checked first because lines[1] is read below.
    QVERIFY2(lines.size() >= 2, qPrintable(boxes.texts().first()));
    QCOMPARE(lines[0], QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(path));
    QVERIFY2(causes.contains(lines[1]), qPrintable(boxes.texts().first()));
    // The failed export must not have replaced or removed the folder that was in its way.
    QVERIFY(QFileInfo(folder.filePath("frota.xlsx")).isDir());
    QCOMPARE(fixture.errors(), QStringList{});
}

// QTEST_MAIN creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestFindPanel)
#include "test_find_panel.moc"
