#include "registry/db/call_worker.h"
#include "registry/db/database_error.h"

#include <QScopeGuard>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>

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
};

QTEST_GUILESS_MAIN(TestCallWorker)
#include "test_db_call_worker.moc"
