/*
 * Writes a tiled map as an SQLite tile database plus an XML calibration file. The constructor
 * creates the schema, prepares the insert statement and opens the calibration text with the
 * map-wide element. Each addConfigLevel call works out a level's tile range from its rectangle,
 * takes the image size and bounds from the outer tile edges, and appends one self-contained
 * calibration line. finishAtlasCreation commits pending rows and saves the text, closing the
 * map-wide element only in the saved copy. insertRow binds one tile row.
 */
#include "export/orux_writer.h"

#include <algorithm>
#include <cmath>

#include <QFileInfo>

#include "config/profile_text.h"
#include "core/error.h"
#include "core/tile_math.h"
#include "io/atomic_file_writer.h"

namespace korvane {
namespace {

// Every statement uses IF NOT EXISTS or OR REPLACE, so reopening an existing database keeps the
// tiles already stored in it.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS android_metadata (locale TEXT);"
    "INSERT OR REPLACE INTO android_metadata VALUES (\"zh_CN\");"
    "CREATE TABLE IF NOT EXISTS tiles (x int, y int, z int, image blob, PRIMARY KEY (x,y,z));"
    "CREATE INDEX IF NOT EXISTS IND ON tiles (x,y,z);";

// OR IGNORE keeps the first image stored at an (x,y,z) and silently drops any later one, as the
// primary key allows one row per tile.
constexpr const char* kInsert = "INSERT OR IGNORE INTO tiles (x,y,z,image) VALUES (:x,:y,:z,:image)";

constexpr const char* kTrackerOpen = R"(<OruxTracker xmlns="http://oruxtracker.com/app/res/calibration" )";

// The map name inside CDATA: a "]]>" in it would end the section early, so it is split
// across two sections.
QString mapNameElement(const QString& name) {
    QString text = name;
    // For example, "a]]>b" becomes "a]]]]><![CDATA[>b": the first section ends after "a]]" and a
    // new one opens holding ">b".
    text.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
    return "<MapName><![CDATA[" + text + "]]></MapName>";
}

struct TileRange {
    int minCol;
    int maxCol;
    int minRow;
    int maxRow;
};

// Position in tile units at zoom z, in full precision.
void tileFraction(const LatLng& p, int z, long double& x, long double& y) {
    // Web Mercator in tile units. For example, z=1 and lat 0, lng 0 give n=2, x = 180/360*2 = 1
    // and y = (1 - 0)/2*2 = 1: the corner shared by all four tiles.
    constexpr long double kPi = 3.141592653589793238462643383279502884L;
    const long double n = std::ldexp(1.0L, z);
    const long double phi = static_cast<long double>(p.lat) * kPi / 180.0L;
    x = (static_cast<long double>(p.lng) + 180.0L) / 360.0L * n;
    y = (1.0L - std::asinh(std::tan(phi)) / kPi) / 2.0L * n;
}

// The tiles the rectangle covers. Its east and south edges are exclusive, and positions are
// computed without rounding to float: the rectangle of a level is usually tile-aligned, and
// its corners must give back exactly the tiles stored, or the calibration would place the map
// a tile off.
TileRange levelTileRange(const LatLngBound& bounds, int z) {
    // Absorbs rounding, so a corner computed as 2.9999999 still counts as the edge at 3.
    constexpr long double kTolerance = 1e-6L;  // of a tile
    long double west = 0, east = 0, north = 0, south = 0;
    // Takes the larger latitude and the smaller longitude, so the north-west corner comes out
    // right whichever way round the bound's corners were given.
    tileFraction({std::max(bounds.northEast.lat, bounds.southWest.lat),
                  std::min(bounds.northEast.lng, bounds.southWest.lng)},
                 z, west, north);
    tileFraction({std::min(bounds.northEast.lat, bounds.southWest.lat),
                  std::max(bounds.northEast.lng, bounds.southWest.lng)},
                 z, east, south);
    TileRange range{};
    // The west and north edges round down, the east and south edges round up less one. For
    // example, west 3.0000000001 and east 5.0 give columns 3..4. The max keeps at least one tile:
    // west = east = 3 would otherwise give 3..2.
    range.minCol = static_cast<int>(std::floor(west + kTolerance));
    range.minRow = static_cast<int>(std::floor(north + kTolerance));
    range.maxCol = std::max(range.minCol, static_cast<int>(std::ceil(east - kTolerance)) - 1);
    range.maxRow = std::max(range.minRow, static_cast<int>(std::ceil(south - kTolerance)) - 1);
    return range;
}

QString checkedMapName(const QString& mapName) {
    // Runs while the member initialiser runs, so a refused name throws after the base has opened
    // the database but before any schema is written.
    checkTaskName(mapName);
    return mapName;
}

}  // namespace

OruxMapsWriter::OruxMapsWriter(const QString& fileName, const QString& mapName)
    : TileDatabase(fileName), m_mapName(checkedMapName(mapName)) {
    // The schema goes in first because preparing the insert statement needs the tiles table to
    // exist.
    database().exec(kSchema);
    m_insert.emplace(database(), kInsert);
    // This opening line is left unclosed; finishAtlasCreation appends its closing tags.
    m_calibration.append(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>)") + kTrackerOpen +
                         R"(versionCode="3.0">)" + R"(<MapCalibration layers="true" layerLevel="0">)" +
                         mapNameElement(m_mapName));
}

QString oruxCalibrationFileName(const QString& databaseFile, const QString& mapName) {
    return QFileInfo(databaseFile).absolutePath() + '/' + mapName + ".otrk2.xml";
}

QString OruxMapsWriter::calibrationFileName() const {
    return oruxCalibrationFileName(fileName(), m_mapName);
}

void OruxMapsWriter::addConfigLevel(const LatLngBound& bounds, int z, int tileSize) {
    const auto [minCol, maxCol, minRow, maxRow] = levelTileRange(bounds, z);
    const int s = tileSize;
    const int height = s * (maxRow - minRow + 1);
    const int width = s * (maxCol - minCol + 1);
    // The corners come from the outer tile edges: row maxRow + 1 is the south edge of the bottom
    // row, so the bounds cover whole tiles.
    const LatLng southWest = tileToLatLng(minCol, maxRow + 1, z);
    const LatLng northEast = tileToLatLng(maxCol + 1, minRow, z);
    const double latS = std::min(southWest.lat, northEast.lat);
    const double latN = std::max(southWest.lat, northEast.lat);
    const double lngW = std::min(southWest.lng, northEast.lng);
    const double lngE = std::max(southWest.lng, northEast.lng);
    // Rounds width / s up. Width is a whole number of tiles, so for s = 256 and width 512 this
    // gives (256 + 511) / 256 = 2, the column count.
    const int columns = (s + width - 1) / s;
    const int rows = (s + height - 1) / s;

    // Each level is a complete nested tracker element of its own, marked layers="false", on a
    // single line.
    QString line = QString::fromLatin1(kTrackerOpen) + R"(versionCode="2.1">)";
    line += QString::asprintf(R"(<MapCalibration layers="false" layerLevel="%d">)", z);
    // The level's name is the map name followed by the zoom, for example "Base" at zoom 14 gives
    // "Base14".
    line += mapNameElement(m_mapName + QString::number(z));
    line += QString::asprintf(
        R"(<MapChunks xMax="%d" yMax="%d" datum="WGS84" projection="Mercator" img_height="%d" img_width="%d"/>)",
        columns, rows, s, s);
    line += QString::asprintf(R"(<MapDimensions height="%d" width="%d" />)", height, width);
    // Bounds carry 12 decimals and the corner points 6.
    line += QString::asprintf(R"(<MapBounds minLat="%.12f" maxLat="%.12f" minLon="%.12f" maxLon="%.12f"/>)",
                              latS, latN, lngW, lngE);
    line += QStringLiteral("<CalibrationPoints>");
    const char* const kPoint = R"(<CalibrationPoint corner="%s" lon="%.6f" lat="%.6f"/>)";
    line += QString::asprintf(kPoint, "TL", lngW, latN);
    line += QString::asprintf(kPoint, "BR", lngE, latS);
    line += QString::asprintf(kPoint, "TR", lngE, latN);
    line += QString::asprintf(kPoint, "BL", lngW, latS);
    line += QStringLiteral("</CalibrationPoints></MapCalibration></OruxTracker>");
    m_calibration.append(line);
}

void OruxMapsWriter::finishAtlasCreation() {
    // Commits the pending rows before the calibration that describes them is written.
    flush();
    // Works on a copy, so m_calibration stays open and a second call writes the same complete file
    // again.
    QStringList lines = m_calibration;
    lines.append(QStringLiteral("</MapCalibration></OruxTracker>"));
    // The byte-order mark comes first, then the lines joined by CR LF, with one after the last
    // line as well.
    const QByteArray text = "\xEF\xBB\xBF" + (lines.join(QStringLiteral("\r\n")) + "\r\n").toUtf8();
    writeFileAtomically(calibrationFileName(), text);
}

void OruxMapsWriter::insertRow(int x, int y, int z, const QByteArray& bytes) {
    sqlite::Statement::Scope scope(*m_insert);
    // x and y are stored exactly as given; the caller must number them from the level range's
    // top-left tile.
    m_insert->bind(1, std::int64_t{x}).bind(2, std::int64_t{y}).bind(3, std::int64_t{z}).bindBlob(4, bytes);
    m_insert->run();
}

}  // namespace korvane
