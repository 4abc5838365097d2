#include "gui/places/poi_search_worker.h"

#include "gui/widgets/background_job.h"
#include "tasks/poi_search_service.h"

namespace korvane {

// The search uses this object's members: it is joined, and ends soon once cancelled.
PoiSearchWorker::PoiSearchWorker(QObject* parent)
    : QObject(parent), m_job(new BackgroundJob(this, BackgroundJob::Ending::Join)) {}

PoiSearchWorker::~PoiSearchWorker() {
    m_job->stop();  // before the members the search writes go
}

void PoiSearchWorker::cancel() {
    m_job->cancel();
}

bool PoiSearchWorker::isRunning() const {
    return m_job->isRunning();
}

void PoiSearchWorker::start(const PoiSearchRequest& request, const PlaceServices& services) {
    if (isRunning()) {
        return;
    }
    m_failure.clear();
    m_lost = 0;
    // The reports cross to the user-interface thread as queued calls, in the order they were
    // made; the signals are emitted there.
    const auto search = [this, request, services](const BackgroundJob::Run& run) {
        try {
            PoiSearchListener listener;
            listener.progress = [this, run](int known, int finished) {
                run.post([this, known, finished] { emit progress(known, finished); });
            };
            listener.found = [this, run](const PoiData& poi) { run.post([this, poi] { emit poiFound(poi); }); };
            listener.pageDone = [this, run](int pageCount, int pageIndex) {
                run.post([this, pageCount, pageIndex] { emit pageDone(pageCount, pageIndex); });
            };
            listener.stopped = [this, run](const QString& text) { run.post([this, text] { emit searchError(text); }); };
            m_lost = searchPois(request, services, listener, *run.cancelFlag()).lostResults;
        } catch (const std::exception& e) {
            m_failure = QString::fromStdString(e.what());
        }
    };
    m_job->start(search, [this] { emit finished(m_failure, m_lost); });
}

}  // namespace korvane
