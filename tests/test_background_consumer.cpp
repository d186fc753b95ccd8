/*
 * Checks a consumer that handles pushed batches on a worker thread. The three cases cover a normal
 * end through finish(), an exception thrown by the handler, and destruction without finish(). The
 * handlers write to locals of the test, so those are declared before the consumer and outlive it.
 */
#include "registry/fleet/background_consumer.h"

#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>
#include <stdexcept>
#include <vector>

// The xlsx export writes its rows through it: order, a failure and an early
// end are what the export relies on.
class TestBackgroundConsumer : public QObject {
    Q_OBJECT

private slots:
    void consumesEveryBatchInOrder()
    {
        std::vector<int> consumed;
        BackgroundConsumer<std::vector<int>> consumer([&](std::vector<int>& batch) {
            consumed.insert(consumed.end(), batch.begin(), batch.end());
        },
                                                      2);
        std::vector<int> sent;
        for (int i = 0; i < 1000; i += 10) {
            std::vector<int> batch;
            for (int j = i; j < i + 10; ++j)
                batch.push_back(j);
            // The batch is recorded before it is moved into the queue, since its contents can't be
            // relied on afterwards.
            sent.insert(sent.end(), batch.begin(), batch.end());
            consumer.push(std::move(batch));
        }
        // The worker appends to the plain vector without a lock, so the test reads it after
        // finish() has returned.
        consumer.finish();
        QCOMPARE(consumed, sent);
    }

    void aFailureIsRaisedOnTheCallersThread_data()
    {
        QTest::addColumn<bool>("byFinish");
        QTest::newRow("by the next push") << false;
        QTest::newRow("by finish") << true;
    }

    void aFailureIsRaisedOnTheCallersThread()
    {
        QFETCH(bool, byFinish);
        std::atomic<int> calls = 0;
        BackgroundConsumer<int> consumer([&](int&) {
            ++calls;
            throw std::runtime_error("disco cheio");
        },
                                         1);
        consumer.push(1);
        bool raised = false;
        try {
            // With byFinish set, the single push leaves finish() to raise the error. Otherwise one
            // of up to 100 further pushes may raise it first.
            if (!byFinish) {
                // The worker fails on the first; a later push raises it.
                for (int i = 0; i < 100; ++i)
                    consumer.push(i);
            }
            consumer.finish();
        } catch (const std::runtime_error& error) {
            raised = QByteArray(error.what()) == "disco cheio";
        }
        QVERIFY(raised);
        // One call shows that the handler isn't run again after it has thrown, whatever was still
        // queued.
        QCOMPARE(calls.load(), 1);
    }

    void anEarlyEndDropsWhatWaits()
    {
        std::atomic<bool> release = false;
        std::atomic<int> calls = 0;
        std::thread releaser;
        {
            BackgroundConsumer<int> consumer([&](int&) {
                ++calls;
                while (!release)
                    QThread::msleep(1);
            },
                                             4);
            // The four pushes must return while the handler is blocked: the thread that releases
            // it starts after this loop.
            for (int i = 0; i < 4; ++i)
                consumer.push(i);
            // Released only once the end has begun, with three batches waiting.
            releaser = std::thread([&] {
                QThread::msleep(50);
                release = true;
            });
        }
        releaser.join();
        // The count is 0 if the worker had not taken a batch when the end began, and 1 if it was
        // inside the first.
        QVERIFY(calls.load() <= 1);
    }
};

QTEST_GUILESS_MAIN(TestBackgroundConsumer)
#include "test_background_consumer.moc"
