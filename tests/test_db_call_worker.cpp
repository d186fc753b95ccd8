#include "registry/db/call_worker.h"
#include "registry/db/connection.h"
#include "registry/db/database_error.h"
#include "registry/db/status.h"
#include "registry/db/wait_observer.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Shows nothing: the wait's own loop is what is tried here.
class UnseenWait : public WaitObserver {
public:
    void waitShown() override { }
    void waited(int) override { }
    void waitEnded() override { }
    bool takesInput(const QObject*) const override { return false; }
};

} // namespace

// The connection's calls to a server run on it while the window keeps
// painting: one call at a time, each one's end told truly.
class TestCallWorker : public QObject {
    Q_OBJECT

private slots:
    void refusesAStartWhileACallIsPending()
    {
        // A second start used to replace the pending call: it never ran, and
        // finished() said it had.
        std::mutex mutex;
        std::condition_variable changed;
        bool release = false;
        std::atomic<int> second{0};
        fbdb::CallWorker worker;
        worker.start([&] {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return release; });
        });
        const auto releaseFirst = [&] {
            {
                const std::lock_guard lock(mutex);
                release = true;
            }
            changed.notify_all();
        };
        // Also when a check fails, so that the worker's join does not hang.
        const auto released = qScopeGuard(releaseFirst);
        QVERIFY(!worker.finished());
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, worker.start([&] { ++second; }));
        releaseFirst();
        worker.waitUntilFinished();
        QCOMPARE(second.load(), 0);

        worker.start([&] { ++second; });
        worker.waitUntilFinished();
        QCOMPARE(second.load(), 1);
    }

    void runsOnItsOwnThreadAndStartsAgainAfterStop()
    {
        fbdb::CallWorker worker;
        for (int round = 0; round < 2; ++round) {
            std::atomic<bool> onWorker{false};
            std::atomic<bool> doneRan{false};
            worker.start([&] { onWorker = worker.onWorker(); }, [&] { doneRan = true; });
            worker.waitUntilFinished();
            QVERIFY(worker.finished());
            QVERIFY(onWorker.load());
            QVERIFY(!worker.onWorker());
            worker.stop();
            QVERIFY(doneRan.load());
        }
    }

    void aWaitedCallEndsBeforeItsCallerGoesOnDuringAnExit()
    {
        // With an exit pending every nested event loop ends at once: the
        // caller used to go on while the worker still ran its call, whose
        // failure then came too late and was written to a frame long gone.
        Connection connection;
        // Only a server's calls are waited for; nothing here attaches.
        connection.setDatabaseName(QStringLiteral("localhost/3050:/frota/nenhum.fdb"));
        UnseenWait observer;
        connection.setWaitObserver(&observer);
        QCoreApplication::exit(0);
        const auto exitDone = qScopeGuard([] {
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        });
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, connection.call(Connection::AfterLoss::Repeat, [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            fbdb::raiseError(QStringLiteral("falhou depois da espera"));
        }));
    }
};

QTEST_GUILESS_MAIN(TestCallWorker)
#include "test_db_call_worker.moc"
