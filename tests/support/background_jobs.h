#pragma once

// Waits for the windows' background work to come to rest, for tests that check that something
// did not happen: once every background thread has ended and what they posted has been
// delivered (or dropped), nothing started before can still ask a server or report.

#include <QObject>
#include <QTest>

#include "gui/widgets/background_job.h"

namespace korvane::testing {

// Processes events until the calls queued to the user-interface thread so far have run.
[[nodiscard]] inline bool deliverQueuedCalls(int timeoutMs = 20000) {
    QObject probe;
    bool reached = false;
    QMetaObject::invokeMethod(
        &probe, [&reached] { reached = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&reached] { return reached; }, timeoutMs);
}

// Waits until no background thread runs and their reports have been handled; a report that
// starts another run is waited for too. False when that takes longer than `timeoutMs`.
[[nodiscard]] inline bool settleBackgroundJobs(int timeoutMs = 20000) {
    do {
        if (!QTest::qWaitFor([] { return BackgroundJob::threadsRunning() == 0; }, timeoutMs) ||
            !deliverQueuedCalls(timeoutMs)) {
            return false;
        }
    } while (BackgroundJob::threadsRunning() != 0);
    return true;
}

}  // namespace korvane::testing
