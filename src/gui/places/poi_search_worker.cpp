/*
 * Runs one runPoiSearch call on a QThread made for each start and turns the searcher's reports
 * into signals. After the thread ends, finished is emitted on this object's thread, carrying the
 * failure text and lost count that the thread left in members.
 */
#include "gui/places/poi_search_worker.h"

#include "services/web_service_client.h"

namespace korvane {

PoiSearchWorker::PoiSearchWorker(QObject* parent) : QObject(parent) {}

// Setting the cancel flag that the client polls, then waiting, keeps the thread's lambda from
// outliving the object it captures.
PoiSearchWorker::~PoiSearchWorker() {
    if (m_thread != nullptr) {
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

void PoiSearchWorker::start(const PoiSearchRequest& request, const PlaceServices& services) {
    // m_thread is cleared only in onThreadEnded, so a start before then is ignored.
    if (m_thread != nullptr) {
        return;
    }
    // These are reset before the thread starts, so finished carries only this run's failure and
    // lost count.
    m_cancel = false;
    m_failure.clear();
    m_lost = 0;
    // Signals emitted on the search thread reach this object's receivers queued: they run on
    // the user-interface thread in the order they were emitted.
    m_thread = QThread::create([this, request, services] {
        try {
            WebServiceClient client(services.transport);
            client.setCancelFlag(&m_cancel);
            PoiSearcher searcher(client, services.hosts);
            PoiSearchReports reports;
            reports.progress = [this](int known, int finished) { emit progress(known, finished); };
            // A report with no result and a negative page count emits nothing.
            reports.result = [this](const std::optional<PoiData>& poi, int pageCount, int pageIndex) {
                if (poi) {
                    emit poiFound(*poi);
                } else if (pageCount >= 0) {
                    emit pageDone(pageCount, pageIndex);
                }
            };
            reports.error = [this](const QString& text) { emit searchError(text); };
            m_lost = runPoiSearch(request, searcher, reports, m_cancel).lostResults;
        } catch (const std::exception& e) {
            m_failure = QString::fromStdString(e.what());
        }
    });
    // Queued, so onThreadEnded runs on this object's thread rather than on the ending search
    // thread.
    connect(m_thread, &QThread::finished, this, &PoiSearchWorker::onThreadEnded, Qt::QueuedConnection);
    m_thread->start();
}

void PoiSearchWorker::onThreadEnded() {
    if (m_thread == nullptr) {
        return;
    }
    // Waiting makes sure the thread's function has returned before the thread is deleted and
    // m_failure and m_lost are read.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    emit finished(m_failure, m_lost);
}

}  // namespace korvane
