// The region commands over the shipped region tree and boundary store: listing and finding
// regions, naming them by name or path, exporting a stored outline (read back with OGR and
// used as the cut line of a clip), and a region's outline as the area of a tile count.

#include <gtest/gtest.h>

#include <cmath>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gdal.h>
#include <ogr_api.h>

#include "support/cli_runner.h"

namespace korvane::cli {
namespace {

using korvane::cli::testing::CliRun;
using korvane::cli::testing::run;

// The full listing indents each level by one tab under its parent, so the prefix check pins the
// order root, province, then district; a search prints each match as its whole path joined by ">",
// and a search with no match prints nothing.
TEST(CliRegions, ListsTheTreeAndFindsRegionsByPath) {
    const CliRun all = run("regions", {});
    ASSERT_EQ(all.status, 0) << all.err;
    // rfind with start position 0 can only match at the beginning, so this is a prefix test on the
    // output.
    EXPECT_EQ(all.out.rfind("中国\n\t北京市\n\t\t东城区\n", 0), 0U);
    const CliRun found = run("regions", {"--find", "海淀"});
    ASSERT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, "中国>北京市>海淀区\n");
    EXPECT_EQ(run("regions", {"--find", "无此地方"}).out, "");
}

// One district is exported three ways: GeoJSON to stdout, plain text in the GPS datum to stdout,
// and KML to a file.
TEST(CliRegions, ExportsAStoredOutlineInEachFormat) {
    const CliRun geojson = run("boundary", {"东城区", "--format", "geojson"});
    ASSERT_EQ(geojson.status, 0) << geojson.err;
    EXPECT_EQ(geojson.out.rfind("{\"type\": \"Polygon\",\"coordinates\": [[[116.", 0), 0U) << geojson.out;
    const CliRun text = run("boundary", {"东城区", "--coord", "gps"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.rfind("116.", 0), 0U);
    // The plain text format ends its lines with CRLF, not a bare newline.
    EXPECT_NE(text.out.find("\r\n"), std::string::npos);

    QTemporaryDir dir;
    const std::string kml = dir.filePath("d.kml").toStdString();
    ASSERT_EQ(run("boundary", {"东城区", "--format", "kml", "--out", kml}).status, 0);
    QFile file(QString::fromStdString(kml));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<Polygon>"));
}

// Each pair must print byte-identical outlines, so a full path, a shorter path, and a name with
// its code in parentheses all resolve to the same region.
TEST(CliRegions, ARegionIsNamedByItsNameOrByItsPath) {
    const struct {
        const char* given;
        const char* same;
    } cases[] = {
        {"中国>北京市>海淀区", "海淀区"},
        {"北京市>海淀区", "海淀区"},
        {"中国>吉林省>长春市>朝阳区(220104)", "朝阳区(220104)"},
        // A name that several regions share names the first of them in the tree.
        {"长安区", "中国>河北省>石家庄市>长安区(130102)"},
        {"石家庄市>长安区", "长安区(130102)"},
        {"西安市>长安区", "长安区(610116)"},
    };
    for (const auto& c : cases) {
        const CliRun given = run("boundary", {c.given});
        const CliRun same = run("boundary", {c.same});
        ASSERT_EQ(given.status, 0) << c.given << ": " << given.err;
        ASSERT_EQ(same.status, 0) << c.same << ": " << same.err;
        EXPECT_FALSE(given.out.empty());
        EXPECT_EQ(given.out, same.out) << c.given;
    }
    // Two districts share the name 长安区, and the code in parentheses picks between them, so their
    // outlines must differ.
    EXPECT_NE(run("boundary", {"长安区(130102)"}).out, run("boundary", {"长安区(610116)"}).out);
    // A region path is accepted by count as well as by boundary.
    const CliRun count = run("count", {"--map", "0", "--region", "中国>北京市>东城区", "--zooms", "12"});
    EXPECT_EQ(count.status, 0) << count.err;
    // A path whose last name exists only under another parent fails with status 1, and the message
    // names the path where that name actually sits.
    const CliRun missing = run("boundary", {"中国>河北省>海淀区"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("中国>北京市>海淀区 is taken"), std::string::npos) << missing.err;
}

// The first feature of a vector file as OGR reads it.
struct Outline {
    // Counts every feature in the first layer; all the other fields describe only the first
    // feature.
    int features = 0;
    bool polygon = false;
    bool valid = false;
    double area = 0;  // square degrees
    OGREnvelope box;
    double insideX = 0;  // a point inside the outline
    double insideY = 0;
};

// Every field keeps its zero default when the file cannot be opened or its first feature has no
// geometry.
Outline readOutline(const std::string& file) {
    GDALAllRegister();
    Outline outline;
    GDALDatasetH dataset = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (dataset == nullptr) {
        return outline;
    }
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    // Forcing the count makes OGR scan the layer when no cheap count exists, so reading is reset
    // to start again at the first feature.
    outline.features = static_cast<int>(OGR_L_GetFeatureCount(layer, TRUE));
    OGR_L_ResetReading(layer);
    if (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
        if (geometry != nullptr) {
            // wkbFlatten strips the 2.5D flag, so a polygon that carries Z values still counts as
            // a polygon.
            outline.polygon = wkbFlatten(OGR_G_GetGeometryType(geometry)) == wkbPolygon;
            outline.valid = OGR_G_IsValid(geometry) != 0;
            outline.area = OGR_G_Area(geometry);
            OGR_G_GetEnvelope(geometry, &outline.box);
            // A point on the surface lies inside the polygon even when the outline is concave,
            // which its centroid need not do.
            OGRGeometryH inside = OGR_G_PointOnSurface(geometry);
            if (inside != nullptr) {
                outline.insideX = OGR_G_GetX(inside, 0);
                outline.insideY = OGR_G_GetY(inside, 0);
                OGR_G_DestroyGeometry(inside);
            }
        }
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
    return outline;
}

// Spherical Web Mercator on radius 6378137 m: longitude 116.4 gives about 1.2958e7 m, and
// mercatorY(39.9) gives about 4.86e6 m.
double mercatorX(double lng) {
    return 6378137.0 * lng * M_PI / 180;
}
double mercatorY(double lat) {
    return 6378137.0 * std::log(std::tan(M_PI / 4 + lat * M_PI / 360));
}

// The mean of a raster band, 0 when the file cannot be read.
double bandMean(const QString& file, int band) {
    GDALDatasetH dataset = GDALOpen(file.toUtf8().constData(), GA_ReadOnly);
    if (dataset == nullptr) {
        return 0;
    }
    double min = 0;
    double max = 0;
    double mean = 0;
    double deviation = 0;
    GDALComputeRasterStatistics(GDALGetRasterBand(dataset, band), FALSE, &min, &max, &mean, &deviation,
                                nullptr, nullptr);
    GDALClose(dataset);
    return mean;
}

// For each region, format and datum, the exported outline must read back as one valid polygon with
// positive area, then serve as the cut line of a single-colour image.
TEST(CliRegions, ExportedOutlinesAreValidPolygonsThatCutAnImage) {
    QTemporaryDir dir;
    const struct {
        const char* region;
        const char* format;
        const char* coord;
    } cases[] = {
        {"西城区", "geojson", "google"}, {"西城区", "kml", "gps"},       {"海淀区", "geojson", "gps"},
        {"浦东新区", "kml", "google"},   {"重庆市", "geojson", "baidu"}, {"澳门", "kml", "gps"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string trace = std::string(c.region) + " " + c.format + " " + c.coord;
        const QString stem = dir.filePath(QString::number(++n));
        const std::string cutline =
            (stem + (c.format == std::string("kml") ? ".kml" : ".json")).toStdString();
        const CliRun exported =
            run("boundary", {c.region, "--format", c.format, "--coord", c.coord, "--out", cutline});
        ASSERT_EQ(exported.status, 0) << trace << exported.err;

        const Outline outline = readOutline(cutline);
        EXPECT_EQ(outline.features, 1) << trace;
        EXPECT_TRUE(outline.polygon) << trace;
        EXPECT_TRUE(outline.valid) << trace;
        ASSERT_GT(outline.area, 0) << trace;

        // A Web Mercator image one colour over the outline's box and a margin, cut along it.
        const OGREnvelope& b = outline.box;
        // The margin is 5% of the box width and is applied on all four sides, so the image extends
        // past the outline everywhere.
        const double margin = 0.05 * (b.MaxX - b.MinX);
        const QString image = stem + ".tif";
        QProcess create;
        create.start("gdal_create", {"-of",
                                     "GTiff",
                                     "-outsize",
                                     "256",
                                     "256",
                                     "-bands",
                                     "3",
                                     "-ot",
                                     "Byte",
                                     "-burn",
                                     "200",
                                     "-burn",
                                     "100",
                                     "-burn",
                                     "50",
                                     "-a_srs",
                                     "EPSG:3857",
                                     "-a_ullr",
                                     QString::number(mercatorX(b.MinX - margin), 'f', 3),
                                     QString::number(mercatorY(b.MaxY + margin), 'f', 3),
                                     QString::number(mercatorX(b.MaxX + margin), 'f', 3),
                                     QString::number(mercatorY(b.MinY - margin), 'f', 3),
                                     image});
        // gdal_create must be on the PATH and finish within 60 s.
        ASSERT_TRUE(create.waitForFinished(60000) && create.exitCode() == 0) << trace;
        const CliRun clipped = run("clip", {"--image", image.toStdString(), "--cutline", cutline});
        ASSERT_EQ(clipped.status, 0) << trace << clipped.err;
        // The clip writes its result beside the input as 裁剪_ followed by the input's stem, and the
        // test depends on that name.
        const QString output = dir.filePath("裁剪_" + QString::number(n) + ".tif");
        ASSERT_TRUE(QFileInfo::exists(output)) << trace;

        // Opaque inside the outline, and over as much of the cropped box as the outline covers.
        QProcess locate;
        // -wgs84 makes gdallocationinfo read the point as longitude and latitude, and -valonly
        // prints only the band values.
        locate.start("gdallocationinfo",
                     {"-valonly", "-wgs84", output, QString::number(outline.insideX, 'f', 7),
                      QString::number(outline.insideY, 'f', 7)});
        ASSERT_TRUE(locate.waitForFinished(60000) && locate.exitCode() == 0) << trace;
        // Inside the outline the three burned values survive and the fourth band, alpha, is fully
        // opaque at 255.
        EXPECT_EQ(QString::fromUtf8(locate.readAllStandardOutput()).simplified(),
                  QStringLiteral("200 100 50 255"))
            << trace;
        // This is the share of the bounding box that the outline fills, both measured in square
        // degrees: an outline filling half its box expects a mean alpha near 127.5, within 0.05 of
        // 0.5 after dividing by 255.
        const double covered = outline.area / ((b.MaxX - b.MinX) * (b.MaxY - b.MinY));
        EXPECT_NEAR(bandMean(output, 4) / 255, covered, 0.05) << trace;
    }
}

// Malformed options end with status 2, and a region with no stored outline ends with status 1.
TEST(CliRegions, UnknownRegionsAndBadOptionsAreRefused) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"boundary", "无此地方"}, 1, "no stored outline for the region '无此地方'"},
        {{"boundary", "东城区", "--format", "shp"}, 2, "--format takes"},
        {{"boundary", "东城区", "--coord", "utm"}, 2, "--coord takes"},
        {{"boundary", "东城区", "--format", "xlsx"}, 2, "needs --out"},
        {{"count", "--map", "0", "--area", "1,2,3,4", "--region", "东城区", "--zooms", "10"},
         2,
         "either --area"},
        {{"count", "--map", "0", "--region", "无此地方", "--zooms", "10"}, 1, "no stored outline"},
    };
    for (const auto& c : cases) {
        const CliRun result = run(c.args);
        EXPECT_EQ(result.status, c.status) << korvane::cli::testing::joined(c.args) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

TEST(CliRegions, ARegionsOutlineIsTheAreaOfACount) {
    const CliRun byRegion = run("count", {"--map", "0", "--region", "东城区", "--zooms", "12"});
    ASSERT_EQ(byRegion.status, 0) << byRegion.err;
    EXPECT_NE(byRegion.out.find("total="), std::string::npos);
    // The district fits in a few tiles at zoom 12.
    const auto at = byRegion.out.find("total=");
    // The six characters of "total=" are skipped, and stoll reads the digits that follow, stopping
    // at the first non-digit.
    EXPECT_LE(std::stoll(byRegion.out.substr(at + 6)), 4);
}

}  // namespace
}  // namespace korvane::cli
