// A window's background job: a newer run drops what an older one reports, cancelling reaches
// the work, and a window that goes while its work runs neither waits for it nor hears from it.
#include <atomic>
#include <latch>
#include <memory>

#include <QStringList>
#include <QTest>

#include "gui/widgets/background_job.h"
#include "support/background_jobs.h"

using korvane::testing::settleBackgroundJobs;

namespace korvane {

class TestBackgroundJob : public QObject {
    Q_OBJECT

private slots:
    // The first run holds its result until the second has delivered its own.
    void aNewerRunDropsWhatTheOlderOneReports_data() {
        QTest::addColumn<BackgroundJob::Runs>("runs");
        QTest::addColumn<QStringList>("delivered");
        QTest::addColumn<bool>("firstCancelled");
        QTest::newRow("latest only") << BackgroundJob::Runs::LatestOnly
                                     << QStringList{"second", "second ended"} << true;
        QTest::newRow("overlapping") << BackgroundJob::Runs::Overlapping
                                     << QStringList{"second", "second ended", "first", "first ended"}
                                     << false;
    }
    void aNewerRunDropsWhatTheOlderOneReports() {
        QFETCH(BackgroundJob::Runs, runs);
        QFETCH(QStringList, delivered);
        QFETCH(bool, firstCancelled);
        QObject owner;
        auto* job = new BackgroundJob(&owner, BackgroundJob::Ending::Detach, runs);
        auto latch = std::make_shared<std::latch>(1);
        auto sawCancel = std::make_shared<std::atomic<bool>>(false);
        QStringList got;
        job->start(
            [latch, sawCancel, &got](const BackgroundJob::Run& run) {
                latch->wait();
                sawCancel->store(run.cancelled());
                run.post([&got] { got << "first"; });
            },
            [&got] { got << "first ended"; });
        job->start([&got](const BackgroundJob::Run& run) { run.post([&got] { got << "second"; }); },
                   [&got] { got << "second ended"; });
        QTRY_COMPARE(got, (QStringList{"second", "second ended"}));
        QCOMPARE(job->isRunning(), runs == BackgroundJob::Runs::Overlapping);
        latch->count_down();
        QVERIFY(settleBackgroundJobs());
        QCOMPARE(got, delivered);
        QCOMPARE(sawCancel->load(), firstCancelled);
        QVERIFY(!job->isRunning());
    }

    // cancel() asks the work to stop and still hears its end; stop() cancels and drops what the
    // work still reports; a job that joins has waited for the work when stop() returns.
    void cancellingReachesTheWork_data() {
        QTest::addColumn<BackgroundJob::Ending>("ending");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QStringList>("delivered");
        const QStringList reported{"saw cancel", "ended"};
        QTest::newRow("cancel, join") << BackgroundJob::Ending::Join << false << reported;
        QTest::newRow("cancel, detach") << BackgroundJob::Ending::Detach << false << reported;
        QTest::newRow("stop, join") << BackgroundJob::Ending::Join << true << QStringList{};
        QTest::newRow("stop, detach") << BackgroundJob::Ending::Detach << true << QStringList{};
    }
    void cancellingReachesTheWork() {
        QFETCH(BackgroundJob::Ending, ending);
        QFETCH(bool, stop);
        QFETCH(QStringList, delivered);
        QObject owner;
        auto* job = new BackgroundJob(&owner, ending);
        auto workEnded = std::make_shared<std::atomic<bool>>(false);
        QStringList got;
        job->start(
            [workEnded, &got](const BackgroundJob::Run& run) {
                run.cancelFlag()->wait(false);  // as an engine call ends once its flag is set
                run.post([&got] { got << "saw cancel"; });
                workEnded->store(true);
            },
            [&got] { got << "ended"; });
        QVERIFY(job->isRunning());
        if (stop) {
            job->stop();
            QVERIFY(!job->isRunning());
            if (ending == BackgroundJob::Ending::Join) {
                QVERIFY(workEnded->load());
            }
        } else {
            job->cancel();
        }
        QVERIFY(settleBackgroundJobs());
        QVERIFY(workEnded->load());
        QCOMPARE(got, delivered);
        QVERIFY(!job->isRunning());
    }

    // A detaching job leaves work that waits on a latch (released only after the owner has gone)
    // running; a joining one cancels its work and waits for it. Either way nothing the work
    // reports afterwards reaches the gone owner.
    void destroyingTheOwnerWhileTheWorkRunsNeitherBlocksNorDelivers_data() {
        QTest::addColumn<BackgroundJob::Ending>("ending");
        QTest::newRow("detach") << BackgroundJob::Ending::Detach;
        QTest::newRow("join") << BackgroundJob::Ending::Join;
    }
    void destroyingTheOwnerWhileTheWorkRunsNeitherBlocksNorDelivers() {
        QFETCH(BackgroundJob::Ending, ending);
        const bool detach = ending == BackgroundJob::Ending::Detach;
        auto owner = std::make_unique<QObject>();
        auto* job = new BackgroundJob(owner.get(), ending);
        auto latch = std::make_shared<std::latch>(1);
        auto started = std::make_shared<std::atomic<bool>>(false);
        auto sawCancel = std::make_shared<std::atomic<bool>>(false);
        auto delivered = std::make_shared<std::atomic<bool>>(false);
        job->start(
            [detach, latch, started, sawCancel, delivered](const BackgroundJob::Run& run) {
                started->store(true);
                if (detach) {
                    latch->wait();
                } else {
                    run.cancelFlag()->wait(false);
                }
                sawCancel->store(run.cancelled());
                run.post([delivered] { delivered->store(true); });
            },
            [delivered] { delivered->store(true); });
        QTRY_VERIFY(started->load());
        owner.reset();  // returns while a detached work still waits for its latch
        latch->count_down();
        QVERIFY(settleBackgroundJobs());
        QVERIFY(sawCancel->load());
        QVERIFY(!delivered->load());
    }
};

}  // namespace korvane

QTEST_GUILESS_MAIN(korvane::TestBackgroundJob)
#include "test_background_job.moc"
