#include "gui/places/poi_search_worker.h"

#include "tasks/poi_search_service.h"

namespace korvane {

PoiSearchWorker::PoiSearchWorker(QObject* parent) : QObject(parent) {}

PoiSearchWorker::~PoiSearchWorker() {
    if (m_thread != nullptr) {
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

void PoiSearchWorker::start(const PoiSearchRequest& request, const PlaceServices& services) {
    if (m_thread != nullptr) {
        return;
    }
    m_cancel = false;
    m_failure.clear();
    m_lost = 0;
    // Signals emitted on the search thread reach this object's receivers queued: they run on
    // the user-interface thread in the order they were emitted.
    m_thread = QThread::create([this, request, services] {
        try {
            PoiSearchListener listener;
            listener.progress = [this](int known, int finished) { emit progress(known, finished); };
            listener.found = [this](const PoiData& poi) { emit poiFound(poi); };
            listener.pageDone = [this](int pageCount, int pageIndex) { emit pageDone(pageCount, pageIndex); };
            listener.stopped = [this](const QString& text) { emit searchError(text); };
            m_lost = searchPois(request, services, listener, m_cancel).lostResults;
        } catch (const std::exception& e) {
            m_failure = QString::fromStdString(e.what());
        }
    });
    connect(m_thread, &QThread::finished, this, &PoiSearchWorker::onThreadEnded, Qt::QueuedConnection);
    m_thread->start();
}

void PoiSearchWorker::onThreadEnded() {
    if (m_thread == nullptr) {
        return;
    }
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    emit finished(m_failure, m_lost);
}

}  // namespace korvane
