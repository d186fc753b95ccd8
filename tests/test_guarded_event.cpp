// The application-wide handler behind every bound event handler.
#include "platform/exception.h"
#include "platform/guarded_event.h"

#include <QPushButton>
#include <QtTest>

#include <memory>

class GuardedEventTest : public QObject {
    Q_OBJECT

private:
    QStringList reported;

    void install(QObject* window)
    {
        setApplicationExceptionHandler(window, [this](QObject*, const std::exception& error) {
            const auto* own = dynamic_cast<const Exception*>(&error);
            reported << QString::fromLatin1(own ? own->className() : "std::exception");
        });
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
};

QTEST_MAIN(GuardedEventTest)
#include "test_guarded_event.moc"
