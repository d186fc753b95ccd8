// The find panel and the export actions inside the module's window.
#include "registry/controls/plate_edit.h"
#include "registry/db/query.h"
#include "registry/window/export_actions.h"
#include "registry/window/find_panel.h"
#include "registry/window/form_principal.h"
#include "support/form_fixture.h"
#include "support/modal_boxes.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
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

void addFleet(FormFixture& fixture)
{
    fixture.database().insertVehicle({{"PLACA", "AAA-0001"}, {"PROPRIETARIO", "ANA"}, {"MARCA_MODELO", "VW GOL"}});
    fixture.database().insertVehicle({{"PLACA", "KLM-5678"}, {"PROPRIETARIO", "JOÃO DA SILVA"}, {"MARCA_MODELO", "FIAT UNO"}, {"MOTORISTA_RESPONSAVEL", "PEDRO"}});
    fixture.database().insertVehicle({{"PLACA", "ZZZ-9999"}, {"PROPRIETARIO", "BETO"}, {"MES_VENCIMENTO_DOCUMENTO", "JANEIRO"}});
}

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
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            answerFileDialog(path, filter, after);
            return;
        }
        if (!filter.isEmpty())
            dialog->selectNameFilter(filter);
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
        if (after)
            after();
    });
}

} // namespace

class TestFindPanel : public QObject {
    Q_OBJECT

private slots:
    void shortcutAndMenusOpenIt();
    void chosenVehicleGoesToTheForm();
    void exportWritesTheChosenFile();
    void unwritableFileIsToldInABox();
};

void TestFindPanel::shortcutAndMenusOpenIt()
{
    FormFixture fixture;
    addFleet(fixture);
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    form.window()->activateWindow();

    QVERIFY(actionNames(form.DBGrid1()).contains("MnLocalizar"));
    QVERIFY(actionNames(form.GrupoCarro()).contains("MnLocalizar"));
    QCOMPARE(form.DBGrid1()->contextMenuPolicy(), Qt::ActionsContextMenu);
    QCOMPARE(form.GrupoCarro()->contextMenuPolicy(), Qt::ActionsContextMenu);
    auto* find = form.findChild<QAction*>("MnLocalizar");
    QCOMPARE(find->text(), QStringLiteral("Localizar…"));

    form.ECor()->setFocus();
    QTRY_VERIFY(form.ECor()->hasFocus());
    QTest::keyClick(form.ECor(), Qt::Key_F, Qt::ControlModifier);
    auto* edit = form.findChild<QLineEdit*>("ELocalizar");
    auto* list = form.findChild<QAbstractItemView*>("GLocalizar");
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
    find->trigger();
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClick(list, Qt::Key_Escape);
    QTRY_VERIFY(form.DBGrid1()->hasFocus());
    QCOMPARE(fixture.errors(), QStringList{});
}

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
    QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("KLM-5678"));
    QCOMPARE(list->model()->index(0, 2).data().toString(), QStringLiteral("JOÃO DA SILVA"));
    QCOMPARE(list->model()->index(0, 4).data().toString(), QStringLiteral("Proprietário"));

    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("KLM-5678"));
    QCOMPARE(form.EProprietario()->text(), QStringLiteral("JOÃO DA SILVA"));
    QCOMPARE(form.PageControl2()->currentIndex(), 0);
    QCOMPARE(form.Qry_Veiculos()->fieldByName("PLACA").asString(), QStringLiteral("KLM-5678"));
    QCOMPARE(form.DBGrid1()->currentIndex().row(), 1);
    QVERIFY(edit->isVisible());

    // The next search, and a double click on its row; a vehicle saved by
    // another program since the list was read is found too.
    fixture.database().insertVehicle({{"PLACA", "JOA-0002"}, {"PROPRIETARIO", "CARLA"}});
    edit->clear();
    QTest::keyClicks(edit, "joa");
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 2, 20000);
    QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("JOA-0002"));
    const QRect row = list->visualRect(list->model()->index(0, 0));
    QSignalSpy doubleClicked(list, &QAbstractItemView::doubleClicked);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(doubleClicked.size(), 1);
    QCOMPARE(form.EPlaca()->plate(), QStringLiteral("JOA-0002"));
    QCOMPARE(form.Qry_Veiculos()->fieldByName("PLACA").asString(), QStringLiteral("JOA-0002"));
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
    answerFileDialog(folder.filePath("frota"), "CSV separado por ponto e vírgula (*.csv)");
    form.DBGrid1()->setFocus();
    QTest::keyClick(form.DBGrid1(), Qt::Key_E, Qt::ControlModifier);
    QFile csv(folder.filePath("frota.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines[2].startsWith("KLM-5678;"));

    answerFileDialog(folder.filePath("vencimentos.xlsx"));
    due->trigger();
    QFile xlsx(folder.filePath("vencimentos.xlsx"));
    QVERIFY(xlsx.open(QIODevice::ReadOnly));
    QCOMPARE(xlsx.read(2), QByteArray("PK"));
    QCOMPARE(fixture.errors(), QStringList{});
}

void TestFindPanel::unwritableFileIsToldInABox()
{
    FormFixture fixture;
    addFleet(fixture);
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    const QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir("frota.xlsx"));

    const ModalBoxes boxes;
    ExportActions::write(form, ExportActions::Export::Fleet, folder.filePath("frota.xlsx"), ExportFormat::Xlsx);
    QCOMPARE(boxes.titles(), QStringList{"Erro"});
    QVERIFY(boxes.texts().first().startsWith("Não foi possível gravar o arquivo"));
    QVERIFY(QFileInfo(folder.filePath("frota.xlsx")).isDir());
    QCOMPARE(fixture.errors(), QStringList{});
}

QTEST_MAIN(TestFindPanel)
#include "test_find_panel.moc"
