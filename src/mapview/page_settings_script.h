#pragma once
// Rewrites the map page's settings script and style sheet from the user's settings before
// every page load. Each line that contains a rule's key text is replaced as a whole by the
// first such rule; every other line is kept as it is.
#include <QStringList>

#include "core/map_source.h"

namespace korvane {

class Settings;

// Tile host patterns of the Google map types; "{0}" is the server digit.
inline constexpr char kGoogleChinaHost[] = "mt{0}.google.cn";
inline constexpr char kGoogleInternationalHost[] = "mts{0}.google.com";

// The script of the page for map types outside the Baidu family. Sets BigFontMode to false
// when the high-definition line is met, as the page never uses the doubled tiles.
QStringList rewriteGooglePageSettings(const QStringList& lines, Settings& settings);

// The script of the Baidu page for `type`. Sets BigFontMode to false first; the start point,
// stored in GCJ-02, is written in BD-09.
QStringList rewriteBaiduPageSettings(const QStringList& lines, Settings& settings, MapType type);

// From the first line containing "div.labeledMarker" on, the first line containing "color:"
// becomes "color:<LabeledMarkerColor>;".
QStringList rewriteLabeledMarkerColor(const QStringList& lines, const Settings& settings);

}  // namespace korvane
