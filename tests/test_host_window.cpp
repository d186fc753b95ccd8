// The host window driven through the plug-in interface, with a stand-in
// module: the list follows EnabledL1, an open module is re-fitted with
// NewPosition, and ResetLibOpen gives the list back. Closing it asks the
// vehicle module about unsaved edits.
#include "host/host_callbacks.h"
#include "host/host_window.h"
#include "support/modal_boxes.h"
#include "support/temp_database.h"

#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

class TestHostWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        // A close saves the window's place: here, not in the user's settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("config"));
    }
    void listsModulesUnderCategories();
    void followsTheModule();
    void unknownModule();
    void closeAsksTheVehicleModule_data();
    void closeAsksTheVehicleModule();

private:
    QStringList logLines() const;

    QTemporaryDir dir_;
};

QStringList TestHostWindow::logLines() const
{
    QFile file(dir_.filePath("modulo.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void TestHostWindow::listsModulesUnderCategories()
{
    HostWindow window;
    window.loadModules(FROTA_FIXTURE_PLUGIN_DIR);
    QCOMPARE(window.moduleCount(), 1);
    QTreeWidget* list = window.moduleList();
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Ensaios"));
    QCOMPARE(list->topLevelItem(0)->childCount(), 1);
    QCOMPARE(list->topLevelItem(0)->child(0)->text(0), QStringLiteral("Módulo de ensaio"));
    QVERIFY(window.windowTitle().startsWith(QStringLiteral("Frota ")));
}

void TestHostWindow::followsTheModule()
{
    QVERIFY(dir_.isValid());
    qputenv("FROTA_FIXTURE_LOG", QFile::encodeName(dir_.filePath("modulo.log")));
    HostWindow window;
    // The host tries the login before it opens a module.
    TempDatabase database;
    window.setLogin({database.path(), database.user(), QString()});
    window.loadModules(FROTA_FIXTURE_PLUGIN_DIR);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QTreeWidgetItem* entry = window.moduleList()->topLevelItem(0)->child(0);
    const auto status = [&] { return window.statusBar()->currentMessage(); };
    const QString opened = QStringLiteral("Módulo de ensaio aberto");
    const QString minimised = QStringLiteral("Módulo de ensaio minimizado — clique em Módulo de ensaio para voltar");

    ModalBoxes boxes;
    QVERIFY(window.openModule(QStringLiteral("Módulo de ensaio")));
    QCOMPARE(boxes.count(), 1);
    QVERIFY(logLines().contains("parent=found"));
    // The module has the area to itself.
    QVERIFY(!window.moduleListShown());
    // The stand-in sends EnabledL1 false (with garbage above the low byte).
    QVERIFY(!window.moduleList()->isEnabled());
    QCOMPARE(status(), opened);
    QCOMPARE(entry->text(0), QStringLiteral("Módulo de ensaio (aberto)"));

    // The module alternates EnabledL1 on every resize: a true while its
    // window still fills the area (the host was resized) is no minimise.
    HostCallbacks::instance().enabledL1(1);
    QVERIFY(!window.moduleList()->isEnabled());
    QCOMPARE(status(), opened);
    HostCallbacks::instance().enabledL1(0);

    // Minimised, as the module does it: its window hidden, then EnabledL1(true).
    // The user gets the list back, and the list says the module is still open.
    QWidget* moduleWindow = window.moduleArea()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(moduleWindow);
    moduleWindow->hide();
    HostCallbacks::instance().enabledL1(1);
    QVERIFY(window.moduleList()->isEnabled());
    QVERIFY(window.moduleListShown());
    QCOMPARE(status(), minimised);
    QCOMPARE(entry->text(0), QStringLiteral("Módulo de ensaio (aberto)"));
    QVERIFY(entry->font(0).bold());

    // Restored by its own button: nothing stale stays in the status bar, and
    // the list steps aside again.
    moduleWindow->show();
    HostCallbacks::instance().enabledL1(0);
    QCOMPARE(status(), opened);
    QVERIFY(!window.moduleList()->isEnabled());
    QVERIFY(!window.moduleListShown());
    moduleWindow->hide();
    HostCallbacks::instance().enabledL1(1);

    // Opening it again re-fits the open window instead of a second CallProc.
    window.openModule(0);
    QCOMPARE(logLines().count(QStringLiteral("NewPosition")), 1);
    QCOMPARE(logLines().count(QStringLiteral("box closed")), 1);
    QCOMPARE(status(), opened);

    HostCallbacks::instance().enabledL1(0);
    HostCallbacks::instance().resetLibOpen(1);
    QVERIFY(window.moduleList()->isEnabled());
    QVERIFY(window.moduleListShown());
    QCOMPARE(status(), QStringLiteral("Módulo de ensaio fechado"));
    QCOMPARE(entry->text(0), QStringLiteral("Módulo de ensaio"));
    QVERIFY(!entry->font(0).bold());

    // Closed: the next activation opens it anew.
    window.openModule(0);
    QCOMPARE(logLines().count(QStringLiteral("box closed")), 2);
}

void TestHostWindow::unknownModule()
{
    HostWindow window;
    window.loadModules(FROTA_FIXTURE_PLUGIN_DIR);
    QVERIFY(!window.openModule(QStringLiteral("Almoxarifado")));
}

void TestHostWindow::closeAsksTheVehicleModule_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("stored");
    QTest::newRow("Sim") << true << "ButtonYes" << true << "VERDE";
    QTest::newRow("Não") << true << "ButtonNo" << true << "PRATA";
    QTest::newRow("Cancelar: host and module stay") << true << "ButtonCancel" << false << "PRATA";
    QTest::newRow("nothing typed: no box") << false << "ButtonCancel" << true << "PRATA";
    // A logout or a shutdown: nobody to answer.
    QTest::newRow("closed unasked") << true << "" << true << "PRATA";
}

void TestHostWindow::closeAsksTheVehicleModule()
{
    QFETCH(bool, typed);
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    QFETCH(QString, stored);
    TempDatabase database;
    database.insertVehicle({{"PLACA", "CCC-0003"}, {"COR", "PRATA"}, {"ANO_FABRICACAO", 2015}, {"ANO_MODELO", 2016}, {"TANQUE", 48}});
    HostWindow window;
    window.setLogin({database.path(), database.user(), QString()});
    window.loadModules(FROTA_BIN_DIR);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.openModule(QStringLiteral("Veículos")));
    QCOMPARE(window.openModuleCount(), 1);
    auto* colour = window.moduleArea()->findChild<QLineEdit*>(QStringLiteral("ECor"));
    QVERIFY(colour);
    if (typed)
        colour->setText(QStringLiteral("VERDE"));

    ModalBoxes boxes(answer);
    const bool closed = answer.isEmpty() ? window.closeUnasked() : window.close();

    const QStringList asked{QStringLiteral("Deseja gravar as alterações do veículo CCC-0003?")};
    QCOMPARE(boxes.texts(), typed && !answer.isEmpty() ? asked : QStringList());
    QCOMPARE(closed, closes);
    QCOMPARE(window.isVisible(), !closes);
    QCOMPARE(window.openModuleCount(), closes ? 0 : 1);
    QCOMPARE(database.scalar(QStringLiteral("SELECT COR FROM VEICULOS")).toString(), stored);
    if (!closes) {
        QCOMPARE(colour->text(), QStringLiteral("VERDE"));
        // Asked again at the next close, and let go this time.
        boxes.setAnswer(QStringLiteral("ButtonNo"));
        QVERIFY(window.close());
        QCOMPARE(boxes.count(), 2);
    }
}

QTEST_MAIN(TestHostWindow)
#include "test_host_window.moc"
