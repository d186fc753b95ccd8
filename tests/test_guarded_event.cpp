// The application-wide handler behind every bound event handler.
#include "platform/exception.h"
#include "platform/guarded_event.h"

#include <QPushButton>
#include <QtTest>

#include <memory>

// Checks that an exception thrown inside a guarded call ends at a handler registered for a window,
// and which window's handler that is. The tests register handlers through install or installNamed,
// throw inside runGuarded or inside a slot bound with bindGuarded, and then compare the names that
// the handlers appended to one shared list. Because that list outlives a single test, init empties
// it before each test function and each data row.
class GuardedEventTest : public QObject {
    Q_OBJECT

private:
    // Names in the order the handlers ran; an empty list means that no handler was called. The
    // handlers capture this object, so it has to outlive them.
    QStringList reported;

    void install(QObject* window)
    {
        setApplicationExceptionHandler(window, [this](QObject*, const std::exception& error) {
            // The cast separates the project's own exceptions from the rest: EConvertError is
            // recorded by its class name, while std::runtime_error gives a null pointer and is
            // recorded as "std::exception".
            const auto* own = dynamic_cast<const Exception*>(&error);
            reported << QString::fromLatin1(own ? own->className() : "std::exception");
        });
    }

    // Records which window's handler reported.
    void installNamed(QObject* window, const QString& name)
    {
        // The name is copied into the handler, which is called after this method has returned.
        setApplicationExceptionHandler(window, [this, name](QObject*, const std::exception&) { reported << name; });
    }

private slots:
    void init() { reported.clear(); }

    void escapedExceptionsReachTheHandler_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("our own type") << 0 << QStringList{"EConvertError"};
        QTest::newRow("a foreign std::exception") << 1 << QStringList{"std::exception"};
        QTest::newRow("the silent abort") << 2 << QStringList{};
        // The handler takes a std::exception reference, so a thrown int can reach it only as some
        // other object; the expected name says that this is a plain Exception.
        QTest::newRow("something that is no exception") << 3 << QStringList{"Exception"};
    }

    void escapedExceptionsReachTheHandler()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        QObject window;
        install(&window);
        runGuarded(&window, [kind] {
            switch (kind) {
            case 0: throw EConvertError(QStringLiteral("'x' is not a valid integer value"));
            case 1: throw std::runtime_error("foreign");
            case 2: throw EAbort(QString());
            default: throw 42;
            }
        });
        QCOMPARE(reported, expected);
    }

    void boundSignalRunsGuarded()
    {
        QObject window;
        install(&window);
        QPushButton button;
        // The window is passed as the context, so its handler must report although the button is
        // the sender. click() emits directly, so the list is already filled when it returns.
        bindGuarded(&button, &QPushButton::clicked, &window, [](bool) { throw EInOutError(QStringLiteral("x")); });
        button.click();
        QCOMPARE(reported, QStringList{"EInOutError"});
    }

    void handlerOfAGoneWindowIsNotCalled()
    {
        auto window = std::make_unique<QObject>();
        install(window.get());
        window.reset();
        // Used to call into the destroyed window.
        runGuarded(nullptr, [] { throw EConvertError(QStringLiteral("late")); });
        QCOMPARE(reported, QStringList{});
    }

    // Two windows, "old" opened first, "new" last; each has a control. Which
    // window reports an error raised from `raisedIn` once `closed` is gone.
    void errorInAnyOpenWindowIsReported_data()
    {
        QTest::addColumn<QString>("closed");
        QTest::addColumn<QString>("raisedIn");
        QTest::addColumn<QStringList>("expected");
        // While the installed window lives, it reports every error.
        QTest::newRow("both open, old window's control") << ""
                                                         << "old control" << QStringList{"new"};
        QTest::newRow("both open, new window's control") << ""
                                                         << "new control" << QStringList{"new"};
        // Used to be dropped: the installed window was gone.
        QTest::newRow("new closed, old window's control") << "new"
                                                          << "old control" << QStringList{"old"};
        QTest::newRow("new closed, no sender") << "new"
                                               << "none" << QStringList{"old"};
        QTest::newRow("old closed, new window's control") << "old"
                                                          << "new control" << QStringList{"new"};
        QTest::newRow("both closed") << "both"
                                     << "none" << QStringList{};
    }

    void errorInAnyOpenWindowIsReported()
    {
        QFETCH(QString, closed);
        QFETCH(QString, raisedIn);
        QFETCH(QStringList, expected);

        auto older = std::make_unique<QObject>();
        auto newer = std::make_unique<QObject>();
        // The controls die with the window above them. A data row must therefore not raise from a
        // control whose window it closes, or the sender pointer would dangle.
        auto* oldControl = new QObject(new QObject(older.get()));
        auto* newControl = new QObject(newer.get());
        installNamed(older.get(), QStringLiteral("old"));
        installNamed(newer.get(), QStringLiteral("new"));
        if (closed == QLatin1String("new") || closed == QLatin1String("both"))
            newer.reset();
        if (closed == QLatin1String("old") || closed == QLatin1String("both"))
            older.reset();

        // Other texts, such as "none", give a null sender, and the handler is then chosen without
        // a control to start from.
        QObject* sender = raisedIn == QLatin1String("old control")   ? oldControl
                          : raisedIn == QLatin1String("new control") ? newControl
                                                                     : nullptr;
        runGuarded(sender, [] { throw EConvertError(QStringLiteral("'x' is not a valid integer value")); });
        QCOMPARE(reported, expected);
    }

    void reopenedWindowIsInstalledAgain()
    {
        QObject first;
        QObject second;
        installNamed(&first, QStringLiteral("first"));
        installNamed(&second, QStringLiteral("second"));
        // Installing again makes the first window the latest one. Its new handler reports even
        // though the sender is the second window, and the single expected entry shows that its
        // earlier handler no longer runs.
        installNamed(&first, QStringLiteral("first again"));
        runGuarded(&second, [] { throw EConvertError(QStringLiteral("x")); });
        QCOMPARE(reported, QStringList{"first again"});
    }
};

QTEST_MAIN(GuardedEventTest)
#include "test_guarded_event.moc"
