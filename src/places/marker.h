#pragma once

// One of the user's own named places ("标记") and the checks every stored marker passes.

#include <cstdint>
#include <optional>
#include <string>

#include <QDateTime>
#include <QString>

#include "core/error.h"

namespace korvane {

struct Marker {
    std::int64_t id = 0;
    QString name;      // at most kMarkerNameLength characters, never empty
    double lat = 0.0;  // in the datum of the map on which the marker was placed
    double lng = 0.0;
    QString content;     // the remark, at most kMarkerContentLength characters
    QString iconName;    // a file name in the icon folder ("pin.png"), at most kMarkerIconNameLength
    int minZoom = 0;     // 0: visible at every zoom level, else the lowest zoom level that shows it
    int imageIndex = 0;  // the icon's position in the icon folder listing
    bool labelVisible = true;
    bool isNew = false;  // placed on the map and not stored yet; never stored itself

    friend bool operator==(const Marker&, const Marker&) = default;
};

inline constexpr int kMarkerNameLength = 50;
inline constexpr int kMarkerContentLength = 500;
inline constexpr int kMarkerIconNameLength = 50;
inline constexpr int kMarkerMaxMinZoom = 18;

// A marker that cannot be stored; the message says which field is wrong, in the words the
// windows show.
class MarkerError : public Error {
public:
    explicit MarkerError(const std::string& what) : Error(what, ErrorKind::BadInput) {}
};

// The field of a marker a broken rule is about, so that an editor can lead the user there.
enum class MarkerField { Name, Position, Content, Icon, MinZoom };

// A broken rule: the field and the message, in the words the windows show.
struct MarkerProblem {
    MarkerField field;
    QString text;
};

// The first rule a marker breaks, or nothing: an empty ("标注名称不能为空！") or too long name, a
// latitude or longitude of 0 or out of range ("经纬度有误。"), a too long remark or icon name, an
// icon name that is a path, a visibility level outside 0..18. The one check of the store, the
// imports and the marker editor.
std::optional<MarkerProblem> markerProblem(const Marker& marker);

// The clock part of a marker id: days since 30 December 1899 with the fraction of the day, in
// local time, times 10^10, truncated. Ids of one store are kept unique by MarkerStore.
std::int64_t markerClockId(const QDateTime& localTime);

// Latitude then longitude as "%.6f%.6f": two positions are the same marker position when these
// texts are equal.
QString markerPositionKey(double lat, double lng);

}  // namespace korvane
