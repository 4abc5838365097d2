#pragma once

// What the current-place bar shows for an administrative path, and which region it takes as
// the one the user is looking at. Lookups follow the map centre cell by cell (0.01°) and no
// sooner than kCurrentPlaceSpacingMs after the previous one finished.

#include <QString>

namespace korvane {

inline constexpr int kCurrentPlaceTimerMs = 500;
inline constexpr int kCurrentPlaceSpacingMs = 1800;

struct CurrentPlaceDisplay {
    QString text;             // the bar's caption; empty hides the bar
    QString candidate;        // the region the path names at this zoom
    QString secondCandidate;  // the finer region, at zoom 11 and above
};

// The path shown for `zoom`: below 5 the nation, 5 to 7 down to the province, 8 to 10 down to
// the city, from 11 the whole path, names joined by ">". One or two names are shown as they
// are and name no candidate.
CurrentPlaceDisplay currentPlaceDisplay(const QString& path, int zoom);

// The region last recognised after a lookup: unchanged when it is one of the candidates, else
// the second candidate unless that is empty or "市区", else the first.
QString nextLastNodeText(const QString& lastNodeText, const CurrentPlaceDisplay& display);

// The centre's cell of 0.01°: equal texts need no new lookup.
QString centreCellKey(double lat, double lng);

}  // namespace korvane
