#pragma once

// Runs one POI search on a thread of its own. Its reports arrive as signals on the
// user-interface thread; the search never touches a widget. The object lives on the
// user-interface thread and may be destroyed while a search runs: it then cancels the search
// and waits for the thread, which ends at its next request.

#include <QObject>

#include "places/place_services.h"
#include "places/poi_data.h"
#include "places/poi_search.h"

namespace korvane {

class BackgroundJob;

class PoiSearchWorker : public QObject {
    Q_OBJECT
public:
    explicit PoiSearchWorker(QObject* parent = nullptr);
    ~PoiSearchWorker() override;

    // Starts a search; does nothing while one is running.
    void start(const PoiSearchRequest& request, const PlaceServices& services);
    // Asks the running search to stop; finished() follows once its thread has ended.
    void cancel();
    bool isRunning() const;

signals:
    void progress(int known, int finished);
    void poiFound(const korvane::PoiData& poi);
    void pageDone(int pageCount, int pageIndex);
    void searchError(const QString& text);
    // The thread has ended: `failure` is the error that ended it (empty otherwise), `lost` the
    // results the service could not give.
    void finished(const QString& failure, int lost);

private:
    BackgroundJob* m_job = nullptr;
    QString m_failure;
    int m_lost = 0;
};

}  // namespace korvane
