// The host window on screens of several sizes (the offscreen platform's
// screen, from --screen WIDTHxHEIGHT): it starts maximised, since the module
// is laid out for the whole screen, fits the screen's free area, and keeps
// the size and place it takes when restored from one run to the next. With
// the vehicle module open, on the first start and on the runs after it,
// every control of the module lies in the part of the host that the screen
// shows, and the title band is striped to its end. At 1024 x 768 the module
// list beside the module used to cut the form on both sides, and at
// 1920 x 1080 and up a host of 1280 x 860 held a form laid out for the whole
// screen.
#include "host/host_window.h"
#include "support/modal_boxes.h"
#include "support/offscreen_screen.h"
#include "support/temp_database.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <vector>

namespace {

QSize requestedScreen;

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

bool fitsOnScreen(const HostWindow& window)
{
    return available().contains(window.frameGeometry());
}

// Through the top-level window: the offscreen platform does not move the
// native windows of the module area and the module along with their widgets.
QRect globalRect(const QWidget* widget)
{
    const QWidget* top = widget->window();
    return QRect(widget->mapTo(top, QPoint(0, 0)) + top->geometry().topLeft(), widget->size());
}

QString toText(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The module's named controls that are shown, and not inside the area that
// the user sees: the host's module area as far as the screen shows it.
QStringList cutOff(const QWidget* form, const QRect& seen)
{
    QStringList out;
    for (const QWidget* control : form->findChildren<QWidget*>()) {
        if (control->objectName().isEmpty() || control->objectName().startsWith(QLatin1String("qt_"))
            || !control->isVisibleTo(form))
            continue;
        if (!seen.contains(globalRect(control)))
            out << QStringLiteral("%1 at %2").arg(control->objectName(), toText(globalRect(control)));
    }
    return out;
}

} // namespace

class TestHostScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QVERIFY(settings_.isValid());
        QCoreApplication::setOrganizationName("frota");
        QCoreApplication::setApplicationName("frota");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
        if (requestedScreen.isValid())
            QCOMPARE(QGuiApplication::primaryScreen()->size(), requestedScreen);
        database_.insertVehicle({{"PLACA", "ABC-1234"}, {"MARCA_MODELO", "FIAT UNO"}});
    }

    void init() { QSettings().clear(); }

    void firstRunFitsTheScreen()
    {
        HostWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(fitsOnScreen(window), qPrintable(QStringLiteral("%1 on %2").arg(toText(window.frameGeometry()), toText(available()))));
        QVERIFY(window.isMaximized());
        // Restored, it takes its own size where that fits (with its frame).
        const bool roomy = available().width() >= 1296 && available().height() >= 900;
        if (roomy)
            QCOMPARE(window.normalGeometry().size(), QSize(1280, 860));
        QVERIFY(available().contains(window.normalGeometry()));
        // The status bar, the last thing at the bottom, is on the screen.
        const QRect bar(window.statusBar()->mapToGlobal(QPoint()), window.statusBar()->size());
        QVERIFY(available().contains(bar));
    }

    void remembersSizeAndPlace_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("a place of the user's choosing") << false;
        QTest::newRow("maximised") << true;
    }

    void remembersSizeAndPlace()
    {
        QFETCH(bool, maximised);
        const QRect chosen(40, 50, 600, 400);
        {
            HostWindow first;
            first.show();
            QVERIFY(QTest::qWaitForWindowExposed(&first));
            first.showNormal();
            first.setGeometry(chosen);
            if (maximised)
                first.showMaximized();
            QTRY_COMPARE(first.isMaximized(), maximised);
            first.close();
        }
        HostWindow next;
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        // Maximised either way; the place chosen is where it is restored to.
        QVERIFY(next.isMaximized());
        QCOMPARE(next.normalGeometry(), chosen);
        QVERIFY(fitsOnScreen(next));
    }

    // A place remembered from a larger screen is shrunk onto this one.
    void rememberedPlaceLargerThanTheScreen()
    {
        {
            HostWindow first;
            first.show();
            QVERIFY(QTest::qWaitForWindowExposed(&first));
            first.showNormal();
            first.setGeometry(available().adjusted(200, 150, 600, 400));
            first.close();
        }
        HostWindow next;
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        QVERIFY2(fitsOnScreen(next), qPrintable(toText(next.frameGeometry())));
        QVERIFY2(available().contains(next.normalGeometry()), qPrintable(toText(next.normalGeometry())));
    }

    void wholeModule_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("first start") << "";
        QTest::newRow("after a run left small") << "small";
        QTest::newRow("after a maximised run") << "maximised";
    }

    void wholeModule()
    {
        QFETCH(QString, before);
        QSettings().clear();
        if (!before.isEmpty())
            runBefore(before);

        HostWindow host;
        host.setLogin({database_.path(), database_.user(), QString()});
        host.loadModules(QStringLiteral(FROTA_BIN_DIR));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QTRY_VERIFY(host.isMaximized());
        QVERIFY2(available().contains(host.frameGeometry()), qPrintable(toText(host.frameGeometry())));

        ModalBoxes boxes; // the expiry notice
        QVERIFY(host.openModule(QStringLiteral("Veículos")));
        QVERIFY(!host.moduleListShown());
        auto* form = host.moduleArea()->findChild<QWidget*>(QStringLiteral("FormPrincipal"));
        QVERIFY(form);
        QTRY_COMPARE(form->geometry(), host.moduleArea()->rect());
        const QRect seen = globalRect(host.moduleArea()) & available();

        auto* pages = form->findChild<QTabWidget*>(QStringLiteral("PageControl2"));
        QVERIFY(pages);
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            QCoreApplication::processEvents();
            const QStringList out = cutOff(form, seen);
            QVERIFY2(out.isEmpty(), qPrintable(QStringLiteral("seen %1; cut off: %2").arg(toText(seen), out.join(", "))));
        }
        // The grid shows its first column, Placa, whole.
        auto* grid = form->findChild<QTableView*>(QStringLiteral("DBGrid1"));
        QVERIFY(grid);
        QCOMPARE(grid->horizontalHeader()->sectionViewportPosition(0), 0);
        QVERIFY(grid->horizontalHeader()->sectionSize(0) <= grid->viewport()->width());

        // The title band is striped to the right edge, under the version text
        // too (row 1 lies above the labels and buttons).
        const QImage shot = form->grab().toImage();
        for (const int x : {shot.width() - 1, shot.width() - 100, shot.width() - 270}) {
            const QColor colour = shot.pixelColor(x, 1);
            QVERIFY2(colour.red() == 0 && colour.green() == 0, qPrintable(QStringLiteral("x %1: %2").arg(x).arg(colour.name())));
        }

        // F9 brings the list back and takes it away again.
        auto* showList = host.findChild<QAction*>(QStringLiteral("ActListaModulos"));
        QVERIFY(showList);
        QCOMPARE(showList->shortcut(), QKeySequence(Qt::Key_F9));
        showList->trigger();
        QVERIFY(host.moduleListShown());
        QVERIFY(host.moduleList()->isEnabled());
        showList->trigger();
        QVERIFY(!host.moduleListShown());
        QTRY_COMPARE(form->geometry(), host.moduleArea()->rect());
        QVERIFY(cutOff(form, globalRect(host.moduleArea()) & available()).isEmpty());

        form->close();
        QTRY_VERIFY(host.moduleListShown());
        QCOMPARE(host.openModuleCount(), 0);
    }

    // A login that fails is said in the Conectar dialog's words, and no
    // module opens: it used to open empty, with "LVersao" in its title.
    void failedLoginOpensNothing()
    {
        QSettings().clear();
        HostWindow host;
        const QString missing = settings_.filePath(QStringLiteral("nao-existe/frota.fdb"));
        host.setLogin({missing, database_.user(), QString()});
        host.loadModules(QStringLiteral(FROTA_BIN_DIR));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        ModalBoxes boxes(QStringLiteral("ButtonCancel")); // OK on the error, then Cancelar on Conectar
        QVERIFY(!host.openModule(0));
        QVERIFY(boxes.texts().contains(QStringLiteral("O arquivo do banco de dados \"%1\" não existe.").arg(missing)));
        QVERIFY(!boxes.texts().contains(QStringLiteral("Módulo iniciando com recursos limitados.")));
        QVERIFY(!host.moduleArea()->findChild<QWidget*>(QStringLiteral("FormPrincipal")));
        QCOMPARE(host.openModuleCount(), 0);
        QVERIFY(host.moduleListShown());
        QVERIFY(host.moduleList()->isEnabled());

        // Put right, the same entry opens it.
        boxes.setAnswer(QStringLiteral("ButtonOk"));
        host.setLogin({database_.path(), database_.user(), QString()});
        QVERIFY(host.openModule(0));
        QVERIFY(host.moduleArea()->findChild<QWidget*>(QStringLiteral("FormPrincipal")));
    }

    // Connected elsewhere while the module is open: the list comes back, and
    // the entry opens the module afresh with the new login.
    void newLoginReopensTheModule()
    {
        HostWindow host;
        QVERIFY(showHost(host));
        ModalBoxes boxes;
        QVERIFY(host.openModule(0));
        QPointer<QWidget> old = host.moduleArea()->findChild<QWidget*>(QStringLiteral("FormPrincipal"));
        QVERIFY(old);

        TempDatabase other;
        host.setLogin({other.path(), other.user(), QString()});
        QVERIFY(host.moduleListShown());
        QVERIFY(host.moduleList()->isEnabled());
        QVERIFY(host.openModule(0));
        QTRY_VERIFY(!old);
        QCOMPARE(host.openModuleCount(), 1);
        QVERIFY(!host.moduleListShown());
        const QList<QWidget*> forms = host.moduleArea()->findChildren<QWidget*>(QStringLiteral("FormPrincipal"));
        QCOMPARE(forms.size(), 1);
        QVERIFY(forms.constFirst()->isVisible());
    }

    // Connected to another database while the module is open, as "Sim" to
    // "Deseja conectar ao banco restaurado?" does: the module opens again with
    // it where it was at its first opening. It used to stay open beside the
    // list that came back, its form pushed right and cut on the left.
    void reconnectOpensTheModuleAsAtFirst()
    {
        HostWindow host;
        QVERIFY(showHost(host));
        QTRY_VERIFY(host.isMaximized());
        ModalBoxes boxes;
        QVERIFY(host.openModule(0));
        QPointer<QWidget> first = host.moduleArea()->findChild<QWidget*>(QStringLiteral("FormPrincipal"));
        QVERIFY(first);
        QTRY_COMPARE(first->geometry(), host.moduleArea()->rect());
        const QRect window = globalRect(first);
        const QRect content = globalRect(first->findChild<QTabWidget*>(QStringLiteral("PageControl2")));

        TempDatabase restored;
        restored.insertVehicle({{"PLACA", "RES-0001"}});
        host.reconnect({restored.path(), restored.user(), QString()});
        QTRY_VERIFY(!first);
        const QList<QWidget*> forms = host.moduleArea()->findChildren<QWidget*>(QStringLiteral("FormPrincipal"));
        QCOMPARE(forms.size(), 1);
        QWidget* form = forms.constFirst();
        QVERIFY(!host.moduleListShown());
        QCOMPARE(host.openModuleCount(), 1);
        QTRY_COMPARE(globalRect(form), window);
        QCOMPARE(globalRect(form->findChild<QTabWidget*>(QStringLiteral("PageControl2"))), content);
        QVERIFY(cutOff(form, globalRect(host.moduleArea()) & available()).isEmpty());
        QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("EPlaca"))->text(), QStringLiteral("RES-0001"));
    }

private:
    // A host on the test's database, with nothing remembered, on screen.
    bool showHost(HostWindow& host)
    {
        QSettings().clear();
        host.setLogin({database_.path(), database_.user(), QString()});
        host.loadModules(QStringLiteral(FROTA_BIN_DIR));
        host.show();
        return QTest::qWaitForWindowExposed(&host);
    }

    // A run of the host that ends as `how` says.
    void runBefore(const QString& how)
    {
        HostWindow first;
        first.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        if (how == QLatin1String("small")) {
            first.showNormal();
            first.setGeometry(40, 50, 600, 400);
            QTRY_VERIFY(!first.isMaximized());
        }
        first.close();
    }

    QTemporaryDir settings_;
    TempDatabase database_;
};

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    QTemporaryDir folder;
    requestedScreen = takeScreenOption(args, folder);
    int count = int(args.size());
    QApplication app(count, args.data());
    TestHostScreen test;
    return QTest::qExec(&test, count, args.data());
}

#include "test_host_screen.moc"
