/*
 * Shows the administrative path of the map centre in a label over the map. Centre changes, passed
 * through bdToGcj on Baidu maps, start the timer only when the centre moves into another cell.
 * Each tick waits until no lookup is running and the spacing since the last answer has passed,
 * then queries. The lookup runs on a BackgroundJob from copied services. Its completion clears
 * m_busy and emits placeFound, and onPath turns that into text, LastNodeText and geometry.
 */
#include "gui/places/current_place_bar.h"

#include <QFontMetrics>

#include "config/settings.h"
#include "core/datum.h"
#include "gui/mapview/map_host.h"
#include "gui/mapview/map_view.h"
#include "gui/widgets/background_job.h"
#include "places/current_place.h"
#include "places/geocoder.h"
#include "places/place_services.h"
#include "services/web_service_client.h"

namespace korvane {

CurrentPlaceBar::CurrentPlaceBar(Settings& settings, MapView& map, ServiceHosts hosts)
    : QLabel(&map),
      m_settings(settings),
      m_map(map),
      m_hosts(std::move(hosts)),
      m_lookup(new BackgroundJob(this, BackgroundJob::Ending::Detach)) {
    setObjectName("pnlLocation");
    setAutoFillBackground(true);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Box);
    hide();
    m_lat = settings.floatValue("Latitude");
    m_lng = settings.floatValue("Longitude");
    m_timer.setInterval(kCurrentPlaceTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &CurrentPlaceBar::onTick);
    connect(map.host(), &MapHost::mapCenterChanged, this, &CurrentPlaceBar::onCenterChanged);
    connect(map.host(), &MapHost::mapZoomChanged, this, [this](int zoom) { m_zoom = zoom; });
    connect(this, &CurrentPlaceBar::placeFound, this, &CurrentPlaceBar::onPath);
}

CurrentPlaceBar::~CurrentPlaceBar() = default;

void CurrentPlaceBar::setEnabledByUser(bool on) {
    m_settings.setText("ShowCurrentLocationBar", on ? "true" : "false");
    if (on) {
        queryPlace(m_lat, m_lng);
    } else {
        hide();
    }
}

void CurrentPlaceBar::onCenterChanged(double lat, double lng) {
    LatLng centre{lat, lng};
    if (m_map.isBaiduMap()) {
        centre = bdToGcj(centre);
    }
    // Small moves within one cell never start a lookup, and a running timer is not restarted.
    // m_lat and m_lng are still updated, so the later query uses the newest centre.
    if (centreCellKey(centre.lat, centre.lng) != centreCellKey(m_lat, m_lng) && !m_timer.isActive()) {
        m_timer.start();
    }
    m_lat = centre.lat;
    m_lng = centre.lng;
}

void CurrentPlaceBar::onTick() {
    // While a lookup runs or the spacing has not passed, the timer keeps ticking. Only a tick that
    // passes both checks stops it and queries.
    if (m_busy || (m_queryTime.isValid() &&
                   m_queryTime.msecsTo(QDateTime::currentDateTime()) < kCurrentPlaceSpacingMs)) {
        return;
    }
    m_timer.stop();
    queryPlace(m_lat, m_lng);
}

void CurrentPlaceBar::queryPlace(double lat, double lng) {
    if (!m_settings.boolValue("ShowCurrentLocationBar")) {
        hide();
        return;
    }
    // A request while busy is dropped rather than queued; a pending timer still retries later.
    if (m_busy) {
        return;
    }
    m_busy = true;
    const PlaceServices services = PlaceServices::fromSettings(m_settings, m_hosts);
    auto result = std::make_shared<std::pair<QString, bool>>();  // the path, and whether the lookup failed
    // The lookup holds copies only: the bar may go while it runs, and its answer then with it.
    const auto lookup = [services, lat, lng, result](const BackgroundJob::Run& run) {
        try {
            WebServiceClient client(services.transport);
            client.setCancelFlag(run.cancelFlag());
            Geocoder geocoder(client, services.hosts, {services.tencentKey, services.googleKey});
            result->first = geocoder.reverseGeocodePath(false, lng, lat);
        } catch (const std::exception&) {
            result->second = true;  // the bar keeps its old text
        }
    };
    // m_busy is cleared on failure too, so later ticks can query again. A failed lookup emits
    // nothing.
    m_lookup->start(lookup, [this, result] {
        m_busy = false;
        if (!result->second) {
            emit placeFound(result->first);
        }
    });
}

void CurrentPlaceBar::onPath(const QString& path) {
    const CurrentPlaceDisplay display = currentPlaceDisplay(path, m_zoom);
    // LastNodeText is stored even when the display text is empty and the bar hides.
    const QString last = nextLastNodeText(m_settings.text("LastNodeText"), display);
    m_settings.setText("LastNodeText", last);
    // Marks the end of this lookup, from which onTick measures the spacing.
    m_queryTime = QDateTime::currentDateTime();
    if (display.text.isEmpty()) {
        hide();
        return;
    }
    setText(display.text);
    // For example, a 200-pixel text on a 1000-pixel-wide map gives a 208-wide label at x = 1000 -
    // 208 - 80 = 712.
    const int width = fontMetrics().horizontalAdvance(display.text) + 8;
    setGeometry(m_map.width() - width - 80, 8, width, fontMetrics().height() + 6);
    show();
    raise();
}

}  // namespace korvane
