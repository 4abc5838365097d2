#pragma once

// A window's worker thread reports through queued calls to the window's thread. A window that
// may start a new run before the reports of the old one are delivered numbers its runs and
// drops the reports of an earlier run still in the queue.

#include <utility>

#include <QMetaObject>
#include <QObject>

namespace korvane {

// Calls `handler` later on the thread of `receiver`, unless by then `current` (the receiver's
// number of its latest run, read on that thread only) differs from `generation`, the number of
// the run that reports. Dropped as well when `receiver` is destroyed first. May be called from
// any thread; never waits for the receiver. Throws nothing.
template <typename Handler>
void postForGeneration(QObject* receiver, const int& current, int generation, Handler handler) {
    QMetaObject::invokeMethod(
        receiver,
        [&current, generation, handler = std::move(handler)] {
            if (generation == current) {
                handler();
            }
        },
        Qt::QueuedConnection);
}

}  // namespace korvane
