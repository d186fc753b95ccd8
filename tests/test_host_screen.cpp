// The host window on screens of several sizes (the offscreen platform's
// screen, from --screen WIDTHxHEIGHT): it fits the screen's free area, starts
// maximised where its own size would not fit, and keeps its size and place
// from one run to the next.
#include "host/host_window.h"
#include "support/offscreen_screen.h"

#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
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

} // namespace

class TestHostScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(settings_.isValid());
        QCoreApplication::setOrganizationName("frota");
        QCoreApplication::setApplicationName("frota");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_.path());
        if (requestedScreen.isValid())
            QCOMPARE(QGuiApplication::primaryScreen()->size(), requestedScreen);
    }

    void init() { QSettings().clear(); }

    void firstRunFitsTheScreen()
    {
        HostWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(fitsOnScreen(window), qPrintable(QStringLiteral("%1 on %2").arg(toText(window.frameGeometry()), toText(available()))));
        // Where the window's own size fits (with its frame), it keeps it.
        const bool roomy = available().width() >= 1296 && available().height() >= 900;
        QCOMPARE(window.isMaximized(), !roomy);
        if (roomy)
            QCOMPARE(window.size(), QSize(1280, 860));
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
        QCOMPARE(next.isMaximized(), maximised);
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
    }

private:
    static QString toText(const QRect& r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

    QTemporaryDir settings_;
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
