#pragma once

// One point of interest as the place services return it. The POI search lists these, the
// markers are made from them and the exports write them.

#include <QString>

#include "core/geo_types.h"

namespace korvane {

struct PoiData {
    QString name;
    LatLng location;  // in the datum of the service that returned it (BD-09 for the Baidu search)
    QString address;
    QString telephone;
    QString uid;            // the service's identifier of the place; results without one are never listed
    QString tag;            // the category ("美食;中餐厅")
    QString overallRating;  // kept as the service's text
};

}  // namespace korvane
