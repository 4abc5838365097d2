/*
 * Turns an administrative path of comma-separated names into the current-place bar's caption and
 * candidate regions for a zoom level. It also picks the region to keep after a lookup and keys the
 * map centre by its 0.01° cell.
 */
#include "places/current_place.h"

#include <QStringList>

namespace korvane {

CurrentPlaceDisplay currentPlaceDisplay(const QString& path, int zoom) {
    CurrentPlaceDisplay display;
    const QStringList names = path.split(',');
    if (path.isEmpty() || names.size() <= 2) {
        display.text = path;
        return display;
    }
    // Example: "中国,广东省,深圳市,南山区" at zoom 9 gives "中国>广东省>深圳市" with candidate "深圳市". At zoom 12 it
    // gives the whole path, candidate "深圳市" and second candidate "南山区".
    if (zoom < 5) {
        display.text = names[0];
        display.candidate = names[0];
    } else if (zoom <= 7) {
        display.text = names.mid(0, 2).join('>');
        display.candidate = names[1];
    } else if (zoom <= 10) {
        display.text = names.mid(0, 3).join('>');
        display.candidate = names[2];
    } else {
        display.text = names.join('>');
        display.candidate = names[2];
        display.secondCandidate = names.size() > 3 ? names[3] : QString();
    }
    return display;
}

QString nextLastNodeText(const QString& lastNodeText, const CurrentPlaceDisplay& display) {
    if (lastNodeText == display.candidate || lastNodeText == display.secondCandidate) {
        return lastNodeText;
    }
    if (!display.secondCandidate.isEmpty() && display.secondCandidate != QStringLiteral("市区")) {
        return display.secondCandidate;
    }
    return display.candidate;
}

QString centreCellKey(double lat, double lng) {
    // The two rounded values are joined without a separator: (22.543, 114.057) gives
    // "22.54114.06".
    return QString::number(lat, 'f', 2) + QString::number(lng, 'f', 2);
}

}  // namespace korvane
