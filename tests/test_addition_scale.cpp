// What we add to the window (the find panel, the wait panel, the progress of
// an export) at the scale of its form, on the offscreen screen that
// --screen WIDTHxHEIGHT gives. They stayed at the design's size while the
// form grew on 1920 x 1080 and 3840 x 2160.
#include "registry/window/export_actions.h"
#include "registry/window/form_principal.h"
#include "shell/scaling/core_res.h"
#include "support/form_fixture.h"
#include "support/offscreen_screen.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <cmath>
#include <vector>

namespace {

int scaled(int designLength, double factor)
{
    return int(std::nearbyint(designLength * factor));
}

} // namespace

class TestAdditionScale : public QObject {
    Q_OBJECT

private slots:
    void additionsFollowTheForm();
};

void TestAdditionScale::additionsFollowTheForm()
{
    FormFixture fixture;
    fixture.database().insertVehicle({{"PLACA", "ABC-1234"}});
    TFormPrincipal& form = fixture.open();
    fixture.recordErrors();
    // As start-up scales it.
    form.CoreRes1()->ScaleToScreen();
    const double factor = form.CoreRes1()->scalingFactor(QGuiApplication::primaryScreen()->geometry().size());
    // A control of the form that has the window's design font, as grown.
    const int formText = form.EMarca()->font().pixelSize();
    QCOMPARE(formText, scaled(11, factor));

    form.findChild<QAction*>(QStringLiteral("MnLocalizar"))->trigger();
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("ELocalizar"));
    auto* list = form.findChild<QTreeView*>(QStringLiteral("GLocalizar"));
    QVERIFY(edit && edit->isVisible());
    QCOMPARE(edit->font().pixelSize(), formText);
    QCOMPARE(list->font().pixelSize(), formText);
    QCOMPARE(list->columnWidth(0), scaled(70, factor));
    auto* panel = form.findChild<QWidget*>(QStringLiteral("PainelLocalizar"));
    QCOMPARE(panel->width(), std::min(scaled(600, factor), form.PageControl2()->width()));

    auto* waitPanel = form.findChild<QWidget*>(QStringLiteral("PainelEspera"));
    QVERIFY(waitPanel);
    QCOMPARE(waitPanel->findChild<QLabel*>(QStringLiteral("LEsperaSegundos"))->font().pixelSize(), formText);

    const auto progress = ExportActions::progressDialog(form, ExportActions::Export::Fleet);
    QCOMPARE(progress->font().pixelSize(), formText);
    QCOMPARE(fixture.errors(), QStringList{});
}

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    QTemporaryDir folder;
    takeScreenOption(args, folder);
    int count = int(args.size());
    QApplication app(count, args.data());
    TestAdditionScale test;
    return QTest::qExec(&test, count, args.data());
}

#include "test_addition_scale.moc"
