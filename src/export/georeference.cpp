/*
 * Writes the georeference files placed beside a merged image and the two configuration files of an
 * ArcGIS exploded tile cache. imageExtent turns a bound and zoom level into the covering tile
 * range, its pixel size, and its corners in degrees and in Web Mercator metres. geoTransformOf
 * turns that extent into GDAL's six-number transform. From both, writeGeoReference writes an
 * optional world file, a text summary and, for images that are not TIFF, an .aux.xml side file.
 * Each file is built in memory as CR LF lines and replaced atomically through writeLines, and
 * numbers are formatted with to_chars, so the output does not depend on the locale.
 */
#include "export/georeference.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <system_error>
#include <vector>

#include <QFile>
#include <QFileInfo>

#include "core/error.h"
#include "core/tile_math.h"
#include "io/atomic_file_writer.h"

namespace korvane {

// EPSG:3857 as GDAL writes it (WKT 1 with its authority codes), so that every reader names
// the system by its code; older spellings of the same sphere are taken for other codes.
const char* const kWebMercatorWkt =
    "PROJCS[\"WGS 84 / Pseudo-Mercator\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\","
    "SPHEROID[\"WGS 84\",6378137,298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\","
    "\"6326\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\","
    "0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],AUTHORITY[\"EPSG\",\"4326\"]],"
    "PROJECTION[\"Mercator_1SP\"],PARAMETER[\"central_meridian\",0],PARAMETER[\"scale_factor\","
    "1],PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1,"
    "AUTHORITY[\"EPSG\",\"9001\"]],AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH],"
    "EXTENSION[\"PROJ4\","
    "\"+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1 +units=m "
    "+nadgrids=@null +wktext +no_defs\"],"
    "AUTHORITY[\"EPSG\",\"3857\"]]";

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

constexpr std::string_view kEsriNamespaces =
    "xmlns:typens=\"http://www.esri.com/schemas/ArcGIS/10.0\" "
    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";

// The coordinate system text written into the WKT element of conf.xml.
constexpr std::string_view kArcGISWkt =
    "PROJCS[\"WGS_1984_Web_Mercator_Auxiliary_Sphere\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
    "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
    "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Mercator_Auxiliary_Sphere\"],"
    "PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",0.0],"
    "PARAMETER[\"Standard_Parallel_1\",0.0],PARAMETER[\"Auxiliary_Sphere_Type\",0.0],UNIT[\"Meter\",1.0],"
    "AUTHORITY[\"EPSG\",3857]]";

// Writes the lines, each followed by CR LF, replacing the file atomically.
void writeLines(const QString& fileName, const std::vector<std::string>& lines, bool byteOrderMark) {
    // The kBom prefix, when requested, comes once before the first line. Every line, the last
    // included, ends with kCrLf.
    std::string content;
    if (byteOrderMark) {
        content += kBom;
    }
    for (const std::string& line : lines) {
        content += line;
        content += kCrLf;
    }
    writeFileAtomically(fileName, content);
}

// Replaces only the last suffix: "a/b.tile.png" becomes "a/b.tile" plus the extension, and a name
// without a suffix simply gets the extension appended. The extension passed must include its dot,
// as ".txt" does.
QString withExtension(const QString& fileName, std::string_view extension) {
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    QString base = fileName;
    if (!suffix.isEmpty()) {
        base.chop(suffix.size() + 1);
    }
    return base + QString::fromLatin1(extension.data(), static_cast<int>(extension.size()));
}

// One "label x,y" summary line, with both numbers at the same number of decimals.
std::string corner(std::string_view label, double x, double y, int decimals) {
    return std::string(label) + formatFixed(x, decimals) + "," + formatFixed(y, decimals);
}

}  // namespace

// 400 bytes fit the largest double in fixed notation at the 12 or 15 decimals used here. If
// to_chars runs out of room, the result is an empty string.
std::string formatFixed(double value, int decimals) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

// Uses 15 significant digits in whichever of fixed or scientific notation is shorter. This is how
// the .aux.xml transform numbers are written.
std::string formatGeneral(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

// Both corners become tile indices, and min/max make the result independent of which corner gives
// the larger index. For example, tiles in columns 3..4 and row 5 at size 256 give an image of 512
// × 256 pixels.
ImageExtent imageExtent(int z, const LatLngBound& bound, int tileSize) {
    const TilePoint ne = latLngToTile(z, bound.northEast.lat, bound.northEast.lng);
    const TilePoint sw = latLngToTile(z, bound.southWest.lat, bound.southWest.lng);
    ImageExtent e;
    e.minRow = std::min(ne.y, sw.y);
    e.maxRow = std::max(ne.y, sw.y);
    e.minCol = std::min(ne.x, sw.x);
    e.maxCol = std::max(ne.x, sw.x);
    e.height = tileSize * (e.maxRow - e.minRow + 1);
    e.width = tileSize * (e.maxCol - e.minCol + 1);
    // The bound is snapped outward to whole tiles. South-west is the top-left of tile (minCol,
    // maxRow + 1), which is the bottom edge of the last row; north-east is the top-left of (maxCol
    // + 1, minRow).
    const LatLng southWest = tileToLatLng(e.minCol, e.maxRow + 1, z);
    const LatLng northEast = tileToLatLng(e.maxCol + 1, e.minRow, z);
    e.latS = std::min(southWest.lat, northEast.lat);
    e.latN = std::max(southWest.lat, northEast.lat);
    e.lngW = std::min(southWest.lng, northEast.lng);
    e.lngE = std::max(southWest.lng, northEast.lng);
    // The Mercator corners come from the snapped degrees, so they follow the tile grid rather than
    // the original bound.
    latLngToMercator(e.latS, e.lngW, e.xW, e.yS);
    latLngToMercator(e.latN, e.lngE, e.xE, e.yN);
    return e;
}

GeoTransform geoTransformOf(const ImageExtent& e) {
    // Pixel size in metres. dy is negative because yS < yN, so rows run south from the north edge.
    // For example, 1000 m over 512 pixels gives dx ≈ 1.953.
    const double dx = (e.xE - e.xW) / e.width;
    const double dy = (e.yS - e.yN) / e.height;
    // GDAL's order: origin x, pixel width, row rotation, origin y, column rotation, pixel height.
    return {e.xW, dx, 0.0, e.yN, 0.0, dy};
}

GeoTransform writeGeoReference(const QString& imageFile, int z, const LatLngBound& bound, ImageType type,
                               int tileSize, bool writeWorldFile) {
    const ImageExtent e = imageExtent(z, bound, tileSize);
    const GeoTransform g = geoTransformOf(e);

    // The name is worked out even when no world file is wanted, so that one left by a previous run
    // can be removed.
    const QString worldFile = withExtension(imageFile, worldFileExtension(type));
    // The six lines follow world-file order: x pixel size, two rotations, y pixel size, then the
    // top-left pixel centre.
    if (writeWorldFile) {
        // A world file places the centre of the top-left pixel, half a pixel inside the corner
        // (g[5] is negative: half a pixel south of the top edge).
        writeLines(worldFile,
                   {formatFixed(g[1], 12), formatFixed(0, 12), formatFixed(0, 12), formatFixed(g[5], 12),
                    formatFixed(g[0] + g[1] / 2, 12), formatFixed(g[3] + g[5] / 2, 12)},
                   false);
    } else if (QFile::exists(worldFile) && !QFile::remove(worldFile)) {
        // An existing world file that cannot be removed throws IoError, and then neither the
        // summary nor the .aux.xml is written.
        throw IoError("cannot remove " + worldFile.toStdString());
    }

    // Formats a tile range as the label followed by "first-last".
    const auto range = [](std::string_view label, int a, int b) {
        return std::string(label) + std::to_string(a) + "-" + std::to_string(b);
    };
    // The summary is always written: the image size and tile ranges, then the corners in degrees
    // (15 decimals, longitude first) and in metres (12 decimals).
    writeLines(withExtension(imageFile, ".txt"),
               {
                   "图片宽度(像素):" + std::to_string(e.width),
                   "图片高度(像素):" + std::to_string(e.height),
                   range("瓦片行范围:", e.minRow, e.maxRow),
                   range("瓦片列范围:", e.minCol, e.maxCol),
                   "",
                   "WGS84坐标系（经纬度坐标）",
                   corner("左下角:", e.lngW, e.latS, 15),
                   corner("左上角:", e.lngW, e.latN, 15),
                   corner("右上角:", e.lngE, e.latN, 15),
                   corner("右下角:", e.lngE, e.latS, 15),
                   "",
                   "Web墨卡托坐标系（地图原始坐标）",
                   corner("左下角:", e.xW, e.yS, 12),
                   corner("左上角:", e.xW, e.yN, 12),
                   corner("右上角:", e.xE, e.yN, 12),
                   corner("右下角:", e.xE, e.yS, 12),
               },
               false);

    // Only images that are not TIFF get the side file. It is named by appending ".aux.xml" to the
    // full image name, extension included.
    if (type != ImageType::Tiff) {
        std::string numbers;
        for (double value : g) {
            // Joins the six transform numbers with commas, with no comma before the first.
            numbers += (numbers.empty() ? "" : ",") + formatGeneral(value);
        }
        writeLines(imageFile + ".aux.xml",
                   {std::string("<PAMDataset><SRS>") + kWebMercatorWkt + "</SRS><GeoTransform>" + numbers +
                    "</GeoTransform></PAMDataset>"},
                   false);
    }
    return g;
}

void writeArcGISCacheInfo(const QString& rootFolder, const LatLngBound& bound, const ZoomLevelArray& levels,
                          int tileSize, ImageType tileType) {
    // The highest selected level sets the extent written to conf.cdi. When no level is selected, 0
    // is used.
    int highest = 0;
    for (int z = 0; z < kZoomLevelCount; ++z) {
        if (levels[static_cast<std::size_t>(z)]) {
            highest = z;
        }
    }
    const ImageExtent e = imageExtent(highest, bound, tileSize);
    // A slash is appended only when missing, so both file names join with exactly one separator.
    QString root = rootFolder;
    if (!root.endsWith('/')) {
        root += '/';
    }

    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // conf.cdi is a single line holding the extent in Web Mercator metres, prefixed with kBom.
    writeLines(root + "conf.cdi",
               {xml + " <EnvelopeN " + std::string(kEsriNamespaces) + " xsi:type=\"typens:EnvelopeN\">" +
                "   <XMin>" + formatFixed(e.xW, 12) + "</XMin>   <YMin>" + formatFixed(e.yS, 12) +
                "</YMin>   <XMax>" + formatFixed(e.xE, 12) + "</XMax>   <YMax>" + formatFixed(e.yN, 12) +
                "</YMax></EnvelopeN>"},
               true);

    // conf.xml is built as several lines: a header with the spatial reference and tile size, one
    // LODInfo per selected level, then the image and storage part.
    std::vector<std::string> lines;
    const std::string size = std::to_string(tileSize);
    lines.push_back(
        xml + "<CacheInfo " + std::string(kEsriNamespaces) + " xsi:type=\"typens:CacheInfo\">" +
        "<TileCacheInfo xsi:type=\"typens:TileCacheInfo\"><SpatialReference "
        "xsi:type=\"typens:ProjectedCoordinateSystem\"><WKT>" +
        std::string(kArcGISWkt) +
        "</WKT><XOrigin>-20037700</XOrigin><YOrigin>-30241100</YOrigin><XYScale>148923141.92838538</XYScale>"
        "<ZOrigin>-100000</ZOrigin><ZScale>10000</ZScale><MOrigin>-100000</MOrigin><MScale>10000</MScale>"
        "<XYTolerance>0.001</XYTolerance><ZTolerance>0.001</ZTolerance><MTolerance>0.001</MTolerance>"
        "<HighPrecision>true</HighPrecision><WKID>3857</WKID></SpatialReference><TileOrigin "
        "xsi:type=\"typens:PointN\"><X>-20037508.342789244</X><Y>20037508.342789244</Y></TileOrigin>"
        "<TileCols>" +
        size + "</TileCols><TileRows>" + size + "</TileRows>" +
        "<DPI>96</DPI><LODInfos xsi:type=\"typens:ArrayOfLODInfo\">");
    // Selected levels are listed in ascending order. Each takes its scale and resolution texts
    // from the tables at the same index.
    for (int z = 0; z < kZoomLevelCount; ++z) {
        if (!levels[static_cast<std::size_t>(z)]) {
            continue;
        }
        const auto i = static_cast<std::size_t>(z);
        lines.push_back("<LODInfo xsi:type=\"typens:LODInfo\"><LevelID>" + std::to_string(z) +
                        "</LevelID><Scale>" + std::string(kArcGISLevelScaleTexts[i]) +
                        "</Scale><Resolution>" + std::string(kArcGISLevelResolutionTexts[i]) +
                        "</Resolution></LODInfo>");
    }
    lines.push_back(
        "</LODInfos></TileCacheInfo><TileImageInfo xsi:type=\"typens:TileImageInfo\"><CacheTileFormat>" +
        std::string(imageDriverName(tileType)) +
        "</CacheTileFormat><CompressionQuality>0</CompressionQuality><Antialiasing>false</Antialiasing>"
        "</TileImageInfo><CacheStorageInfo xsi:type=\"typens:CacheStorageInfo\"><StorageFormat>"
        "esriMapCacheStorageModeExploded</StorageFormat><PacketSize>0</PacketSize></CacheStorageInfo>"
        "</CacheInfo>");
    // conf.xml gets the same prefix as conf.cdi.
    writeLines(root + "conf.xml", lines, true);
}

}  // namespace korvane
