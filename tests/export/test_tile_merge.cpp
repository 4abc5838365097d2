/*
 * Exercises the tile merge from start to end: tiles of known colours are written into a temporary
 * tile cache, a TileRun built by makeMerge stitches one or more zoom levels into BMP, JPEG, PNG,
 * GeoTIFF, MBTiles or RMaps output, and GDAL reads the results back to check size, geotransform,
 * projection, pixel colours and masks. Events turns the run's callbacks into recorded lists, so
 * tests can check progress, cancellation, messages and the finished image's path after the run
 * returns. MergeFixture supplies the cache and output folders and the helpers that fill them.
 * Tests that reuse m_out remove it between cases, so each merge starts from an empty output
 * folder. The last tests drive MergeSource directly and the korvane-cli merge command in-process.
 */
#include <gtest/gtest.h>
#include <ogr_srs_api.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "cli/cli.h"
#include "config/profile_store.h"
#include "core/error.h"
#include "core/tile_math.h"
#include "export/gdal_writer.h"
#include "export/georeference.h"
#include "export/tile_decoder.h"
#include "export/tile_run.h"
#include "io/tile_cache_layout.h"
#include "support/cli_runner.h"
#include "support/file_size_limit.h"
#include "tile_cache_fixture.h"

namespace korvane {
namespace {

using Rgb = std::array<int, 3>;

// Small tiles keep the images of these tests tiny; the merge takes the task's tile size.
constexpr int kTile = 16;

// Gives each tile position its own colour: red from the column, green from the row, blue fixed at
// 200. A pixel read back therefore names the tile it came from; for example (22, 11) gives red
// 22*23+10 = 516 % 256 = 4 and green 11*37+20 = 427 % 256 = 171, so {4, 171, 200}.
Rgb colourOf(int x, int y) {
    return {(x * 23 + 10) % 256, (y * 37 + 20) % 256, 200};
}

// Builds a square image of one colour as interleaved bytes: three channels when alpha is negative
// (the default), and four with alpha appended to every pixel otherwise. Values are cast to bytes,
// so callers keep them within 0..255.
PixelImage solid(int size, const Rgb& rgb, int alpha = -1) {
    PixelImage image{size, size, alpha < 0 ? 3 : 4, {}};
    for (int i = 0; i < size * size; ++i) {
        image.pixels.insert(image.pixels.end(),
                            {static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]),
                             static_cast<std::uint8_t>(rgb[2])});
        if (alpha >= 0) {
            image.pixels.push_back(static_cast<std::uint8_t>(alpha));
        }
    }
    return image;
}

// Creates the parent folders first, since tile paths lie several folders deep in a cache that may
// not have them yet. An existing file at the path is truncated and overwritten.
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads the whole file into a string. A file that cannot be opened yields an empty string, so an
// absent log and an empty log both compare equal to "".
std::string readText(const QString& path) {
    std::ifstream file(path.toStdString(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

using testutil::areaOf;
using testutil::failuresOf;

// The run of `type` as the merge window and korvane-cli make it.
std::unique_ptr<TileRun> makeMerge(MergeTask task, QString out, QString prefix, ImageCombineType type,
                                   MergeOptions options, MergeCallbacks callbacks = {}) {
    // All arguments are moved into the brace-initialised settings that makeTileRun receives along
    // with the output type. Callbacks default to none, so a test that needs no events passes
    // nothing.
    return makeTileRun(
        type, {std::move(task), std::move(out), std::move(prefix), std::move(options), std::move(callbacks)});
}

// Records every callback of a run, so a test can check the order and count of what the run
// reported. A position reported with cancelled set goes to cancelReports instead of positions, so
// positions ends with the last position seen before the cancel took effect.
struct Events {
    std::vector<std::int64_t> positions;
    std::vector<std::pair<std::int64_t, QString>> begins;
    int cancelReports = 0;
    int convertBegins = 0;
    QString completedLog;
    QString completedImage;
    bool completedWritten = false;
    std::vector<QString> messages;

    // cancelAt points at a pointer that the test fills in only after the run exists, since the
    // callbacks must be built first. From the first position at or past cancelPosition, every
    // later process call cancels that run again; with a null cancelAt the callbacks never cancel.
    // The lambdas capture this, so the Events object must outlive the run that holds them.
    MergeCallbacks callbacks(TileRun** cancelAt = nullptr, std::int64_t cancelPosition = 0) {
        MergeCallbacks c;
        c.begin = [this](std::int64_t steps, const QString& log) { begins.emplace_back(steps, log); };
        c.process = [this, cancelAt, cancelPosition](std::int64_t position, bool cancelled) {
            if (cancelled) {
                ++cancelReports;
            } else {
                positions.push_back(position);
            }
            // The check comes after the position is recorded, so the position that triggers the
            // cancel is still in positions; the cancel tests rely on 30 being the last entry.
            if (cancelAt != nullptr && position >= cancelPosition) {
                (*cancelAt)->cancel();
            }
        };
        c.convertBegin = [this](const QString&) { ++convertBegins; };
        c.convertCompleted = [this](const QString& log, const QString& image, bool written) {
            completedLog = log;
            completedImage = image;
            completedWritten = written;
        };
        c.message = [this](const QString& text) { messages.push_back(text); };
        return c;
    }
};

// Opens the image afresh for each pixel and reads one byte from each of bands 1 to 3 at (px, py).
// A failed open is reported and yields {-1, -1, -1}, which no expected colour matches, so the
// caller's check fails as well.
Rgb pixelAt(const QString& image, int px, int py) {
    GdalDataset dataset = openImage(image);
    EXPECT_TRUE(dataset);
    if (!dataset) {
        return {-1, -1, -1};
    }
    Rgb rgb{};
    for (int band = 1; band <= 3; ++band) {
        std::uint8_t value = 0;
        EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(dataset.get(), band), GF_Read, px, py, 1, 1, &value, 1, 1,
                               GDT_Byte, 0, 0),
                  CE_None);
        rgb[static_cast<std::size_t>(band - 1)] = value;
    }
    return rgb;
}

// The value of the image's mask at a pixel: 255 for data, 0 for none.
int maskAt(const QString& image, int px, int py) {
    // Reads band 1's mask band at one pixel. Like pixelAt, it opens the image on each call and
    // returns -1 when the image cannot be opened.
    GdalDataset dataset = openImage(image);
    EXPECT_TRUE(dataset);
    if (!dataset) {
        return -1;
    }
    std::uint8_t value = 0;
    EXPECT_EQ(GDALRasterIO(GDALGetMaskBand(GDALGetRasterBand(dataset.get(), 1)), GF_Read, px, py, 1, 1,
                           &value, 1, 1, GDT_Byte, 0, 0),
              CE_None);
    return value;
}

// Compares channel by channel, so a failure names the channel. Tolerance 0 demands exact bytes for
// lossless output; JPEG cases pass 8 or so to allow for compression error.
void expectNear(const Rgb& actual, const Rgb& expected, int tolerance) {
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
    }
}

// A tile cache of one map in a temporary folder, with the task that describes it.
class MergeFixture : public testutil::TileCacheFixture {
protected:
    // Builds a task over this fixture's tile folder with the fixed name demo, tiles of kTile
    // pixels and only zoom z enabled. Tests that need more levels set further entries of
    // zoomLevels themselves.
    MergeTask task(MapType type, const QString& area, int z) const {
        MergeTask t;
        t.name = "demo";
        t.directory = m_tiles;
        t.coordinates = area;
        t.mapType = type;
        t.tileSize = kTile;
        t.zoomLevels[static_cast<std::size_t>(z)] = true;
        return t;
    }

    // The path of tile (x, y, z) in the main layer of the map type's folder, with the extension
    // the caller gives; z is narrowed to the int8_t that Tile holds.
    std::string tilePath(MapType type, int x, int y, int z, std::string_view extension) const {
        return tileFilePath(mainLayerFolder(m_tiles.toStdString(), type),
                            Tile{x, y, static_cast<std::int8_t>(z)}, 0, extension);
    }

    // Tiles of distinct solid colours for every position of the rectangle, in the map's format.
    void putTiles(MapType type, int z, int x1, int y1, int x2, int y2) const {
        // Tiles are written in the map source's default format: JPEG at quality 95 for a JPEG map
        // and PNG otherwise. Checks on JPEG maps therefore need a tolerance.
        const ImageType kind = mapSource(type).defaultTileType;
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) {
                const PixelImage image = solid(kTile, colourOf(x, y));
                writeBytes(tilePath(type, x, y, z, imageExtension(kind)),
                           kind == ImageType::Jpg ? encodeJpeg(image, 95) : encodePng(image));
            }
        }
    }

    // Overwrites one tile with pure white, the same colour as a white background, so tests can
    // tell masked pixels from white data.
    void putWhiteTile(MapType type, int x, int y, int z) const {
        const PixelImage image = solid(kTile, {255, 255, 255});
        writeBytes(
            tilePath(type, x, y, z, imageExtension(mapSource(type).defaultTileType)),
            mapSource(type).defaultTileType == ImageType::Jpg ? encodeJpeg(image, 95) : encodePng(image));
    }

    // The plain files of the temporary folder; a run that ends in any way is expected to leave it
    // empty.
    QStringList tempFiles() const { return QDir(m_temp).entryList(QDir::Files); }

    // PNG tiles of noise, which no image format can make much smaller than its pixels.
    void putNoiseTiles(MapType type, int z, int x1, int y1, int x2, int y2) const {
        // The seed starts at the same value on each call and carries on from tile to tile, so
        // every tile differs while every call writes the same bytes. Each byte is the top eight
        // bits of one linear congruential step.
        std::uint32_t seed = 12345;
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) {
                PixelImage image{kTile, kTile, 3, {}};
                for (int i = 0; i < kTile * kTile * 3; ++i) {
                    seed = seed * 1664525u + 1013904223u;
                    image.pixels.push_back(static_cast<std::uint8_t>(seed >> 24));
                }
                writeBytes(tilePath(type, x, y, z, ".png"), encodePng(image));
            }
        }
    }
};

// Every file of a folder with its bytes, hidden ones included, but for the level log.
std::map<QString, QByteArray> filesOf(const QString& folder) {
    // The level log is left out because a later run adds its own lines there even when it leaves
    // the image alone. QDir::Hidden brings in dot-named temporaries, so a leftover partial file
    // would make two maps differ.
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(folder + "/" + name);
        if (name != "demo.log" && file.open(QIODevice::ReadOnly)) {
            files[name] = file.readAll();
        }
    }
    return files;
}

// A 3 x 2 rectangle at zoom 5: columns 20..22, rows 11..12.
constexpr int kZ = 5;
// Tile points are {column, row}. The rectangle holds 3 × 2 = 6 tiles, which is the step count that
// the first begin callback reports.
const std::vector<TilePoint> kCorners = {{20, 11}, {22, 12}};

struct FormatCase {
    ImageCombineType type;
    const char* extension;
    int tolerance;  // JPEG output and tiles are lossy
};

TEST_F(MergeFixture, WritesEachFormatWithItsSizeColoursAndSideFiles) {
    const FormatCase cases[] = {
        {ImageCombineType::Bmp, ".bmp", 0},
        {ImageCombineType::Jpg, ".jpg", 8},
        {ImageCombineType::Png, ".png", 0},
        {ImageCombineType::GeoTif, ".tif", 0},
    };
    // The tiles are written once. Each case removes only m_out at its end, so the same cache
    // serves all four formats.
    putTiles(MapType::GoogleRoadMap, kZ, 20, 11, 22, 12);
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.extension);
        Events events;
        MergeOptions options;
        options.compressName = "LZW";
        const auto merge = makeMerge(task(MapType::GoogleRoadMap, areaOf(kCorners, kZ), kZ), m_out, "demo",
                                     c.type, options, events.callbacks());
        const MergeResult result = merge->run();
        ASSERT_TRUE(result.succeeded()) << failuresOf(result);

        // Each level goes to a folder named after the prefix and the zoom, here demo_L5, and the
        // image takes the prefix as its file name.
        const QString image = m_out + "/demo_L5/demo" + c.extension;
        EXPECT_EQ(result.images, std::vector<QString>{image});
        EXPECT_EQ(events.completedImage, image);
        EXPECT_EQ(events.completedLog, m_out + "/demo_L5/demo.log");
        ASSERT_FALSE(events.begins.empty());
        // The first begin announces one step per tile, six here, together with the log path that
        // the completed callback later reports.
        EXPECT_EQ(events.begins.front(), std::make_pair(std::int64_t{6}, events.completedLog));
        // Progress before every one of the six positions (all below ten).
        const std::vector<std::int64_t> tilePositions(events.positions.begin(), events.positions.begin() + 6);
        EXPECT_EQ(tilePositions, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));

        GdalDataset dataset = openImage(image);
        ASSERT_TRUE(dataset);
        // 3 columns and 2 rows of 16-pixel tiles give a 48 × 32 image.
        EXPECT_EQ(GDALGetRasterXSize(dataset.get()), 3 * kTile);
        EXPECT_EQ(GDALGetRasterYSize(dataset.get()), 2 * kTile);
        // The dataset is closed before pixelAt opens the same file again.
        dataset.reset();
        // Tile (22, 11) lies at the top right, (20, 12) at the bottom left.
        expectNear(pixelAt(image, 2 * kTile + 3, 3), colourOf(22, 11), c.tolerance);
        // Pixel (35, 3) falls in image column 35 / 16 = 2, row 0, and pixel (5, 21) in column 0,
        // row 21 / 16 = 1. This shows that columns run west to east from 20 and rows north to
        // south from 11.
        expectNear(pixelAt(image, 5, kTile + 5), colourOf(20, 12), c.tolerance);

        EXPECT_TRUE(QFile::exists(m_out + "/demo_L5/demo.txt"));
        // Every format except GeoTIFF gets an .aux.xml file beside the image; GeoTIFF carries its
        // georeference inside the file, as the next test reads.
        EXPECT_EQ(QFile::exists(image + ".aux.xml"), c.type != ImageCombineType::GeoTif);
        const bool copied = c.type == ImageCombineType::Jpg || c.type == ImageCombineType::Png;
        // Only JPEG and PNG have a convert phase: convertBegin fires once, and the run's last
        // begin and last position become 100.
        EXPECT_EQ(events.convertBegins, copied ? 1 : 0);
        if (copied) {
            // The copy reports its own progress in percent.
            EXPECT_EQ(events.begins.back(), std::make_pair(std::int64_t{100}, QString()));
            EXPECT_EQ(events.positions.back(), 100);
        }
        EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(' ').toStdString();
        // With every tile present, this run leaves no lines in its log.
        EXPECT_EQ(readText(events.completedLog), "");
        // The image, its side files and its log, nothing else (no temporary file).
        const char* worldFile = c.type == ImageCombineType::Bmp   ? "demo.bpw"
                                : c.type == ImageCombineType::Jpg ? "demo.jgw"
                                : c.type == ImageCombineType::Png ? "demo.pgw"
                                                                  : "demo.tfw";
        // Each world file extension joins the first and last letters of the image extension with
        // w: bmp gives bpw, jpg jgw, png pgw, tif tfw.
        QStringList expected{QString("demo") + c.extension, worldFile, "demo.txt"};
        if (c.type != ImageCombineType::GeoTif) {
            expected << QString("demo") + c.extension + ".aux.xml";
        }
        expected.sort();
        EXPECT_EQ(QDir(m_out + "/demo_L5").entryList(QDir::Files, QDir::Name), expected);
        // Clearing the output lets the next format start without the previous images in the
        // folder.
        QDir(m_out).removeRecursively();
    }
}

TEST_F(MergeFixture, GeoTiffCarriesGeoTransformAndWebMercatorProjection) {
    putTiles(MapType::GoogleSatellite, kZ, 20, 11, 22, 12);
    MergeOptions options;
    options.compressName = "DEFLATE";
    const MergeTask t = task(MapType::GoogleSatellite, areaOf(kCorners, kZ), kZ);
    const auto merge = makeMerge(t, m_out, "demo", ImageCombineType::GeoTif, options);
    ASSERT_TRUE(merge->run().succeeded());

    GdalDataset dataset = openImage(m_out + "/demo_L5/demo.tif");
    ASSERT_TRUE(dataset);
    std::array<double, 6> g{};
    ASSERT_EQ(GDALGetGeoTransform(dataset.get(), g.data()), CE_None);
    // The Web-Mercator plane spans 2 × 20037508.342789 m, and zoom 5 has 2^5 = 32 tiles across it.
    // A tile is therefore 1252344.27 m wide, and one pixel of a 16-pixel tile covers 78271.52 m.
    const double tileMetres = 2 * 20037508.342789 / 32;  // zoom 5
    // The west edge of column 20 lies at -20037508.34 + 20 × 1252344.27 ≈ 5009377.09 m. The north
    // edge of row 11 lies at 20037508.34 - 11 × 1252344.27 ≈ 6261721.36 m, since rows count
    // southward from the top.
    EXPECT_NEAR(g[0], -20037508.342789 + 20 * tileMetres, 1e-3);
    EXPECT_NEAR(g[3], 20037508.342789 - 11 * tileMetres, 1e-3);
    EXPECT_NEAR(g[1], tileMetres / kTile, 1e-6);
    // The pixel height is negative because the image's rows run southward.
    EXPECT_NEAR(g[5], -tileMetres / kTile, 1e-6);
    const std::string wkt = GDALGetProjectionRef(dataset.get());
    // The WKT must name a Mercator projection on the 6378137 m radius used by Web Mercator.
    EXPECT_NE(wkt.find("Mercator"), std::string::npos) << wkt;
    EXPECT_NE(wkt.find("6378137"), std::string::npos) << wkt;
    // The file carries the code itself, so readers recognise the system.
    OGRSpatialReferenceH srs = GDALGetSpatialRef(dataset.get());
    ASSERT_NE(srs, nullptr);
    EXPECT_STREQ(OSRGetAuthorityName(srs, nullptr), "EPSG");
    EXPECT_STREQ(OSRGetAuthorityCode(srs, nullptr), "3857");
    // JPEG tiles are decoded as well as PNG ones.
    expectNear(pixelAt(m_out + "/demo_L5/demo.tif", 1, 1), colourOf(20, 11), 8);
}

TEST_F(MergeFixture, EveryFormatLiesWhereItsTilesAreForGdal) {
    putTiles(MapType::GoogleSatellite, kZ, 20, 11, 22, 12);
    const double tileMetres = 2 * 20037508.342789 / 32;  // zoom 5
    const double west = -20037508.342789 + 20 * tileMetres;
    const double north = 20037508.342789 - 11 * tileMetres;
    const MergeTask t = task(MapType::GoogleSatellite, areaOf(kCorners, kZ), kZ);
    for (const auto& [type, extension] :
         {std::pair{ImageCombineType::Bmp, ".bmp"}, std::pair{ImageCombineType::Jpg, ".jpg"},
          std::pair{ImageCombineType::Png, ".png"}, std::pair{ImageCombineType::GeoTif, ".tif"}}) {
        SCOPED_TRACE(extension);
        // Default MergeOptions. Every format is written into the same demo_L5 folder without
        // clearing it, each under its own extension.
        ASSERT_TRUE(makeMerge(t, m_out, "demo", type, MergeOptions{})->run().succeeded());
        const QString image = m_out + "/demo_L5/demo" + extension;
        // With the auxiliary file, and with the world file alone (what most programs read).
        for (const bool withAux : {true, false}) {
            SCOPED_TRACE(withAux);
            if (!withAux) {
                // Only the second pass removes the aux file, so the first pass reads the
                // georeference with the aux file present and the second falls back to the world
                // file. GeoTIFF has no aux file, so the removal finds nothing there.
                QFile::remove(image + ".aux.xml");
            }
            GdalDataset dataset = openImage(image);
            ASSERT_TRUE(dataset);
            std::array<double, 6> g{};
            ASSERT_EQ(GDALGetGeoTransform(dataset.get(), g.data()), CE_None);
            // A world file gives the centre of the top-left pixel, so these corner checks pass on
            // the second pass only if the half-pixel shift was applied when the file was written.
            EXPECT_NEAR(g[0], west, 1e-6);
            EXPECT_NEAR(g[3], north, 1e-6);
            EXPECT_NEAR(g[1], tileMetres / kTile, 1e-9);
            EXPECT_NEAR(g[5], -tileMetres / kTile, 1e-9);
        }
    }
}

TEST_F(MergeFixture, MissingTileIsLoggedAndLeftEmpty) {
    // Anything but a regular file at a tile's path is a missing tile: never read, logged.
    enum class AtPath { Nothing, Folder, Pipe };
    for (const AtPath atPath : {AtPath::Nothing, AtPath::Folder, AtPath::Pipe}) {
        SCOPED_TRACE(static_cast<int>(atPath));
        // Each pass rewrites all six tiles and then takes tile (21, 12) away again. The cleanup at
        // the end of the previous pass must clear the folder or pipe first, or the file could not
        // be written back.
        putTiles(MapType::GoogleRoadMap, kZ, 20, 11, 22, 12);
        const std::string missing = tilePath(MapType::GoogleRoadMap, 21, 12, kZ, ".png");
        ASSERT_TRUE(QFile::remove(QString::fromStdString(missing)));
        if (atPath == AtPath::Folder) {
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(missing)));
        } else if (atPath == AtPath::Pipe) {
            // Opening a FIFO for reading blocks until a writer appears, so a merge that tried to
            // read it would hang instead of logging the tile as missing.
            ASSERT_EQ(::mkfifo(missing.c_str(), 0600), 0);
        }
        Events events;
        const auto merge = makeMerge(task(MapType::GoogleRoadMap, areaOf(kCorners, kZ), kZ), m_out, "demo",
                                     ImageCombineType::GeoTif, MergeOptions{}, events.callbacks());
        ASSERT_TRUE(merge->run().succeeded());
        const std::string log = readText(events.completedLog);
        // The log line is matched from the closing bracket of its prefix to the newline, with the
        // full tile path in between.
        EXPECT_NE(log.find("] 图片 " + missing + " 不存在\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("loop"), std::string::npos) << log;
        // Pixel (20, 20) lies in column 1, row 1, which is tile (21, 12), and is left black. Pixel
        // (4, 20) lies in tile (20, 12) and keeps its colour, so only the missing tile's area
        // stays empty.
        expectNear(pixelAt(events.completedImage, kTile + 4, kTile + 4), {0, 0, 0}, 0);
        expectNear(pixelAt(events.completedImage, 4, kTile + 4), colourOf(20, 12), 0);
        QDir(m_out).removeRecursively();
        // A folder needs removeRecursively and a pipe needs QFile::remove; whichever kind is at
        // the path, one of the two calls clears it.
        QDir(QString::fromStdString(missing)).removeRecursively();
        QFile::remove(QString::fromStdString(missing));
    }
}

TEST_F(MergeFixture, PolygonMaskLeavesTilesOutsideTheTriangleUnwritten) {
    // Vertex tiles (0,0), (10,0) and (0,10) at zoom 4: a triangle over an 11 x 11 range.
    constexpr int z = 4;
    putTiles(MapType::GoogleRoadMap, z, 0, 0, 10, 10);
    const QString triangle = areaOf({{0, 0}, {10, 0}, {0, 10}}, z);
    for (const bool byRectangle : {false, true}) {
        SCOPED_TRACE(byRectangle);
        MergeOptions options;
        options.byRectangle = byRectangle;
        options.noDataValue = 0xFFFFFF;  // a triangle has too few vertices for a no-data colour
        const auto merge = makeMerge(task(MapType::GoogleRoadMap, triangle, z), m_out, "demo",
                                     ImageCombineType::GeoTif, options);
        const MergeResult result = merge->run();
        ASSERT_TRUE(result.succeeded());
        const QString image = result.images.at(0);
        // Tile (2, 2) lies inside the triangle, since 2 + 2 ≤ 10. Tile (10, 10) lies beyond the
        // triangle's long edge and is drawn only when the whole bounding rectangle is merged.
        expectNear(pixelAt(image, 2 * kTile + 1, 2 * kTile + 1), colourOf(2, 2), 0);
        expectNear(pixelAt(image, 10 * kTile + 1, 10 * kTile + 1),
                   byRectangle ? colourOf(10, 10) : Rgb{0, 0, 0}, 0);
        GdalDataset dataset = openImage(image);
        int hasNoData = 0;
        GDALGetRasterNoDataValue(GDALGetRasterBand(dataset.get(), 1), &hasNoData);
        // The outside is marked by a mask and not by a no-data value, so a data pixel that happens
        // to equal the fill colour still counts as data.
        EXPECT_EQ(hasNoData, 0);
        // Only the tiles the polygon leaves out are masked.
        EXPECT_EQ(GDALGetMaskFlags(GDALGetRasterBand(dataset.get(), 1)),
                  byRectangle ? GMF_ALL_VALID : GMF_PER_DATASET);
        // The dataset is closed before maskAt reopens the image.
        dataset.reset();
        EXPECT_EQ(maskAt(image, 10 * kTile + 1, 10 * kTile + 1), byRectangle ? 255 : 0);
        EXPECT_EQ(maskAt(image, 2 * kTile + 1, 2 * kTile + 1), 255);
    }
}

TEST_F(MergeFixture, PolygonOutsideIsMaskedAndFilledWhileWhiteInsideStaysValid) {
    constexpr int z = 4;
    putTiles(MapType::GoogleRoadMap, z, 0, 0, 10, 10);
    putWhiteTile(MapType::GoogleRoadMap, 2, 2, z);  // a white road inside the area
    const QString pentagon = areaOf({{0, 0}, {10, 0}, {10, 4}, {5, 10}, {0, 10}}, z);
    struct Case {
        std::uint32_t colour;
        Rgb outside;
    };
    // Colours are written as 0x00BBGGRR, so 0x0080FF becomes red 0xFF, green 0x80, blue 0, which
    // is {255, 128, 0}.
    const Case cases[] = {{0x000000, {0, 0, 0}}, {0xFFFFFF, {255, 255, 255}}, {0x0080FF, {255, 128, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        MergeOptions options;
        options.byRectangle = false;
        options.noDataValue = c.colour;
        const auto merge = makeMerge(task(MapType::GoogleRoadMap, pentagon, z), m_out, "demo",
                                     ImageCombineType::GeoTif, options);
        const MergeResult result = merge->run();
        ASSERT_TRUE(result.succeeded());
        const QString image = result.images.at(0);
        {
            GdalDataset dataset = openImage(image);
            // No band carries a no-data value for any of the three background colours; only the
            // per-dataset mask marks the outside.
            for (int band = 1; band <= 3; ++band) {
                int has = 0;
                GDALGetRasterNoDataValue(GDALGetRasterBand(dataset.get(), band), &has);
                EXPECT_EQ(has, 0) << "band " << band;
            }
            EXPECT_EQ(GDALGetMaskFlags(GDALGetRasterBand(dataset.get(), 1)), GMF_PER_DATASET);
        }
        EXPECT_FALSE(QFile::exists(image + ".msk")) << "the mask lies inside the image";
        // Tile (10, 10) lies outside the pentagon: filled and masked; the white tile inside is data.
        expectNear(pixelAt(image, 10 * kTile + 1, 10 * kTile + 1), c.outside, 0);
        EXPECT_EQ(maskAt(image, 10 * kTile + 1, 10 * kTile + 1), 0);
        expectNear(pixelAt(image, 2 * kTile + 5, 2 * kTile + 5), {255, 255, 255}, 0);
        EXPECT_EQ(maskAt(image, 2 * kTile + 5, 2 * kTile + 5), 255);
        // Tile (9, 0), at pixel (147, 1), lies inside the pentagon near its top right corner and
        // counts as data.
        EXPECT_EQ(maskAt(image, 9 * kTile + 3, 1), 255);
    }
}

TEST_F(MergeFixture, BmpWithABackgroundColourKeepsTheMergesAuxFile) {
    constexpr int z = 4;
    putTiles(MapType::GoogleRoadMap, z, 0, 0, 10, 10);
    MergeOptions options;
    options.noDataValue = 0xFFFFFF;
    const auto merge =
        makeMerge(task(MapType::GoogleRoadMap, areaOf({{0, 0}, {10, 0}, {10, 4}, {5, 10}, {0, 10}}, z), z),
                  m_out, "demo", ImageCombineType::Bmp, options);
    ASSERT_TRUE(merge->run().succeeded());
    const std::string aux = readText(m_out + "/demo_L4/demo.bmp.aux.xml");
    // rfind with start position 0 can match only at the start, so this checks that the aux file
    // opens with the PAM root and a Pseudo-Mercator SRS.
    EXPECT_EQ(aux.rfind("<PAMDataset><SRS>PROJCS[\"WGS 84 / Pseudo-Mercator\"", 0), 0u) << aux;
}

TEST_F(MergeFixture, BaiduRowsGrowNorthward) {
    constexpr int z = 5;
    putTiles(MapType::BaiduRoadMap, z, 3, 7, 4, 9);
    MergeTask t = task(MapType::BaiduRoadMap, areaOf({{3, 7}, {4, 9}}, z), z);
    // For Baidu the run takes the task's stored tile bounds, here columns 3..4 and rows 7..9,
    // instead of deriving them from the coordinates.
    TileBound& bound = t.tileBounds[z];
    bound.minRow = 7;
    bound.maxRow = 9;
    bound.minCol = 3;
    bound.maxCol = 4;
    // The missing tiles are logged in the walking order, minRow first, whatever the image order.
    const std::string missing[] = {tilePath(MapType::BaiduRoadMap, 3, 8, z, ".png"),
                                   tilePath(MapType::BaiduRoadMap, 4, 9, z, ".png")};
    for (const std::string& file : missing) {
        ASSERT_TRUE(QFile::remove(QString::fromStdString(file)));
    }
    for (const ImageCombineType type : {ImageCombineType::GeoTif, ImageCombineType::Png}) {
        SCOPED_TRACE(static_cast<int>(type));
        QDir(m_out).removeRecursively();  // a fresh level log
        Events events;
        const auto merge = makeMerge(t, m_out, "demo", type, MergeOptions{}, events.callbacks());
        const MergeResult result = merge->run();
        ASSERT_TRUE(result.succeeded());
        const QString image = result.images.at(0);
        expectNear(pixelAt(image, 1, 1), colourOf(3, 9), 0);                      // maxRow on top
        expectNear(pixelAt(image, kTile + 1, 2 * kTile + 1), colourOf(4, 7), 0);  // minRow at the bottom
        const std::string log = readText(events.completedLog);
        // Both log lines are searched by their full tile path. Row 8 must come before row 9 in the
        // log even though row 9 is drawn at the top of the image.
        const std::size_t first = log.find("图片 " + missing[0] + " 不存在");
        const std::size_t second = log.find("图片 " + missing[1] + " 不存在");
        ASSERT_NE(first, std::string::npos) << log;
        ASSERT_NE(second, std::string::npos) << log;
        EXPECT_LT(first, second) << log;
        std::size_t lines = 0;
        // Counts every occurrence of the missing-tile marker, to show that no tile is logged twice
        // while the image rows are built.
        for (std::size_t at = log.find("不存在"); at != std::string::npos; at = log.find("不存在", at + 1)) {
            ++lines;
        }
        EXPECT_EQ(lines, 2u) << "each is logged once: " << log;
    }
}

TEST_F(MergeFixture, CancelRemovesTheUnfinishedImage) {
    constexpr int z = 4;
    // 11 × 11 = 121 tiles, so a cancel at position 30 comes well before the end.
    putTiles(MapType::GoogleRoadMap, z, 0, 0, 10, 10);
    for (const ImageCombineType type :
         {ImageCombineType::GeoTif, ImageCombineType::Png, ImageCombineType::Jpg, ImageCombineType::Bmp}) {
        SCOPED_TRACE(static_cast<int>(type));
        Events events;
        TileRun* self = nullptr;
        const auto merge = makeMerge(task(MapType::GoogleRoadMap, areaOf({{0, 0}, {10, 10}}, z), z), m_out,
                                     "demo", type, MergeOptions{}, events.callbacks(&self, 30));
        // self is filled in only now that the run exists; the callbacks read it only when they
        // fire during run.
        self = merge.get();
        const MergeResult result = merge->run();
        EXPECT_TRUE(result.cancelled);
        EXPECT_FALSE(result.succeeded());
        // Exactly one report arrives with cancelled set, and no further tile positions are
        // recorded after the cancel.
        EXPECT_EQ(events.cancelReports, 1);
        EXPECT_EQ(events.positions.back(), 30);
        // The completed callback still names the image path even though the file itself has been
        // removed.
        EXPECT_FALSE(events.completedImage.isEmpty());
        EXPECT_FALSE(QFile::exists(events.completedImage));
        EXPECT_TRUE(tempFiles().isEmpty());
        // No copy phase starts after a cancel, so JPEG and PNG never reach conversion.
        EXPECT_EQ(events.convertBegins, 0);
        // Only a log when it has lines: no partial image under any name, hidden or not, and no
        // side files, which are written once the image is in place.
        QStringList left =
            QDir(QFileInfo(events.completedImage).path()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll("demo.log");
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
        QDir(m_out).removeRecursively();
    }
}

// A merge that is stopped, or whose disk fills up (here: a file size limit), leaves the image of
// an earlier merge and its side files byte for byte as they were, and nothing beside them.
TEST_F(MergeFixture, AStoppedOrFailedLevelKeepsTheEarlierImageAndItsSideFiles) {
    constexpr int z = 4;
    // 16 × 16 noise tiles of 16 pixels make a 256 × 256 image of 196608 uncompressed bytes, far
    // over twice the 8 KiB limit, so a limited write always runs out of room partway through the
    // image.
    putNoiseTiles(MapType::GoogleRoadMap, z, 0, 0, 15, 15);
    const MergeTask t = task(MapType::GoogleRoadMap, areaOf({{0, 0}, {15, 15}}, z), z);
    const QString folder = m_out + "/demo_L4";
    constexpr rlim_t kRoom = 8 * 1024;
    enum class End { Cancel, NoRoom };
    struct Case {
        ImageCombineType type;
        const char* extension;
        End end;
    };
    const Case cases[] = {
        {ImageCombineType::Bmp, ".bmp", End::Cancel},    {ImageCombineType::Bmp, ".bmp", End::NoRoom},
        {ImageCombineType::Jpg, ".jpg", End::Cancel},    {ImageCombineType::Jpg, ".jpg", End::NoRoom},
        {ImageCombineType::Png, ".png", End::Cancel},    {ImageCombineType::Png, ".png", End::NoRoom},
        {ImageCombineType::GeoTif, ".tif", End::Cancel}, {ImageCombineType::GeoTif, ".tif", End::NoRoom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + (c.end == End::Cancel ? " stopped" : " without room"));
        // Each case starts from an empty output folder and first makes a complete image, which the
        // second run must then leave alone.
        QDir(m_out).removeRecursively();
        MergeOptions options;
        // No compression keeps the noise image large enough to pass the limit; both runs use the
        // same options.
        options.compressName = "NONE";
        ASSERT_TRUE(makeMerge(t, m_out, "demo", c.type, options)->run().complete());
        const std::map<QString, QByteArray> before = filesOf(folder);
        const QString image = folder + "/demo" + c.extension;
        ASSERT_EQ(before.count(QFileInfo(image).fileName()), 1u);
        ASSERT_GT(before.at(QFileInfo(image).fileName()).size(), 2 * static_cast<qsizetype>(kRoom));

        Events events;
        TileRun* self = nullptr;
        // Only the Cancel cases pass a cancel target; the NoRoom cases run until the size limit
        // stops them.
        const auto merge = makeMerge(t, m_out, "demo", c.type, options,
                                     events.callbacks(c.end == End::Cancel ? &self : nullptr, 30));
        self = merge.get();
        MergeResult result;
        std::string thrown;
        {
            // The size limit holds only while the second run runs and is gone before the files are
            // compared and the next case clears the folder.
            std::optional<testutil::FileSizeLimit> limit;
            if (c.end == End::NoRoom) {
                limit.emplace(kRoom);
            }
            // Running out of room may end the whole run with an IoError or fail only the level
            // with a failure entry. Both outcomes are accepted and checked for the same text.
            try {
                result = merge->run();
            } catch (const IoError& e) {
                thrown = e.what();
            }
        }
        if (c.end == End::Cancel) {
            EXPECT_TRUE(result.cancelled);
            EXPECT_EQ(thrown, "");
        } else {
            // Ending the run or failing its level: either way with the reason and the image.
            const std::string failure = !thrown.empty()           ? thrown
                                        : result.failures.empty() ? std::string()
                                                                  : result.failures[0].toStdString();
            EXPECT_EQ(failure, "文件太大 / file too large: " + image.toStdString());
            EXPECT_FALSE(result.succeeded());
        }
        // Neither way of ending lists an image, and the completed callback reports the image as
        // not written while still naming its path.
        EXPECT_TRUE(result.images.empty());
        EXPECT_FALSE(events.completedWritten);
        EXPECT_EQ(events.completedImage, image);
        // Byte-for-byte equal maps mean the old image and its side files were neither replaced nor
        // changed, and that no new file, hidden or not, was added.
        EXPECT_TRUE(filesOf(folder) == before) << "the earlier image and side files changed";
        EXPECT_TRUE(tempFiles().isEmpty());
    }
}

TEST_F(MergeFixture, TemporariesOfKilledRunsAreRemovedByTheNextRunInTheirFolder) {
    putTiles(MapType::GoogleRoadMap, kZ, 20, 11, 22, 12);
    const MergeTask t = task(MapType::GoogleRoadMap, areaOf(kCorners, kZ), kZ);
    struct Case {
        ImageCombineType type;
        QString folder;
    };
    const Case cases[] = {{ImageCombineType::GeoTif, m_out + "/demo_L5"},
                          {ImageCombineType::Bmp, m_out + "/demo_L5"},
                          {ImageCombineType::MBTiles, m_out + "/demo_MBTiles"},
                          {ImageCombineType::RMaps, m_out + "/demo_RMaps"}};
    // The stray names share one shape: a dot, the target file's name, a dot, twelve lowercase
    // hexadecimal digits and .part; the MBTiles one also has a -journal companion.
    const QStringList stray = {".demo.tif.0123456789ab.part", ".demo.bmp.a0b1c2d3e4f5.part",
                               ".demo.tfw.00000000ffff.part", ".demo.mbtiles.0123456789ab.part",
                               ".demo.mbtiles.0123456789ab.part-journal"};
    // Not of the pattern: somebody else's files stay.
    const QStringList kept = {".demo.tif.part", "demo.tif.0123456789ab.part", ".demo.tif.0123456789AB.part",
                              ".hidden", "notes.txt.0123456789ab.part"};
    // MBTiles and RMaps output goes into folders of their own, named after the prefix and the
    // format, instead of a level folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        QDir().mkpath(c.folder);
        // Every case writes all ten names, strays and kept ones alike, into its output folder
        // before the run.
        for (const QString& name : stray + kept) {
            QFile file(c.folder + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("half");
        }
        // Only a run writing into the same folder clears these names, so only that folder is
        // checked.
        ASSERT_TRUE(makeMerge(t, m_out, "demo", c.type, MergeOptions{})->run().succeeded());
        const QStringList left = QDir(c.folder).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : stray) {
            EXPECT_FALSE(left.contains(name)) << name.toStdString();
        }
        for (const QString& name : kept) {
            EXPECT_TRUE(left.contains(name)) << name.toStdString();
        }
        QDir(m_out).removeRecursively();
    }
}

TEST_F(MergeFixture, JpegWiderThan65535PixelsIsRefusedAndOtherLevelsGoOn) {
    // At zoom 13 with 16-pixel tiles this area spans more than 4096 columns.
    MergeTask t = task(MapType::GoogleRoadMap, "-100,10,100,10.001", 13);
    // Level 2 holds tiles 0..3 of row 1 and merges normally, which shows that the refused level
    // does not stop the run.
    t.zoomLevels[2] = true;
    putTiles(MapType::GoogleRoadMap, 2, 0, 1, 3, 1);
    Events events;
    const auto merge = makeMerge(t, m_out, "demo", ImageCombineType::Jpg, MergeOptions{}, events.callbacks());
    const MergeResult result = merge->run();
    // The refusal is shown once as a message and also recorded as the level's failure, with the
    // same text.
    EXPECT_EQ(events.messages, std::vector<QString>{"图片太大了，JPG不支持，请用GeoTif格式！"});
    EXPECT_EQ(result.images, std::vector<QString>{m_out + "/demo_L2/demo.jpg"});
    // The refused level gets no folder at all, not even a log.
    EXPECT_FALSE(QDir(m_out + "/demo_L13").exists());
    EXPECT_EQ(result.failures, std::vector<QString>{"图片太大了，JPG不支持，请用GeoTif格式！"});
    EXPECT_FALSE(result.succeeded());
}

TEST_F(MergeFixture, TwoLevelsGiveTwoFoldersAndReportTheLast) {
    MergeTask t = task(MapType::GoogleRoadMap, areaOf(kCorners, kZ), kZ);
    // Zoom 4's tiles 10..11 and 5..6 cover the same area as zoom 5's tiles 20..22 and 11..12,
    // halved and rounded down.
    t.zoomLevels[4] = true;
    putTiles(MapType::GoogleRoadMap, kZ, 20, 11, 22, 12);
    putTiles(MapType::GoogleRoadMap, 4, 10, 5, 11, 6);
    Events events;
    const auto merge = makeMerge(t, m_out, "demo", ImageCombineType::Png, MergeOptions{}, events.callbacks());
    const MergeResult result = merge->run();
    ASSERT_TRUE(result.succeeded());
    // Images are listed in ascending zoom order, and the completed callback names the last one.
    EXPECT_EQ(result.images,
              (std::vector<QString>{m_out + "/demo_L4/demo.png", m_out + "/demo_L5/demo.png"}));
    EXPECT_EQ(events.completedImage, m_out + "/demo_L5/demo.png");
    // The earlier level keeps its own world file and text file.
    EXPECT_TRUE(QFile::exists(m_out + "/demo_L4/demo.pgw"));
    EXPECT_TRUE(QFile::exists(m_out + "/demo_L4/demo.txt"));
}

TEST_F(MergeFixture, SubstituteTilesAndOverlays) {
    // ArcGIS street maps fall back to a PNG of the same number.
    {
        const PixelImage image = solid(kTile, {10, 250, 10});
        // The tile is written only as .png, so the merge has to find it through that fallback.
        writeBytes(tilePath(MapType::ArcGIS_StreetColor, 20, 11, kZ, ".png"), encodePng(image));
        const auto merge = makeMerge(task(MapType::ArcGIS_StreetColor, areaOf({{20, 11}}, kZ), kZ), m_out,
                                     "arc", ImageCombineType::GeoTif, MergeOptions{});
        const MergeResult result = merge->run();
        ASSERT_TRUE(result.succeeded());
        expectNear(pixelAt(result.images.at(0), 2, 2), {10, 250, 10}, 0);
    }
    // A missing Tianditu road tile is replaced by the program's 404_TDT.png, and still counted
    // as missing: the cache does not hold it.
    {
        // Only (21, 11) is written; (20, 11) stays missing and receives the substitute picture.
        putTiles(MapType::TDTRoadMap, kZ, 21, 11, 21, 11);
        const auto merge = makeMerge(task(MapType::TDTRoadMap, areaOf({{20, 11}, {21, 11}}, kZ), kZ), m_out,
                                     "tdt", ImageCombineType::GeoTif, MergeOptions{});
        const MergeResult result = merge->run();
        ASSERT_TRUE(result.succeeded());
        // The 256-pixel picture is scaled to the task's tile size: (5, 4) shows its pale ground.
        expectNear(pixelAt(result.images.at(0), 5, 4), {0xF2, 0xF2, 0xF2}, 0);
        expectNear(pixelAt(result.images.at(0), kTile + 5, 4), colourOf(21, 11), 0);
        // The summary counts one missing tile of two expected, while the level log stays empty:
        // the substitute counts as missing but is not logged.
        ASSERT_EQ(result.missing.size(), 1u);
        EXPECT_EQ(result.missing[0].missing, 1);
        EXPECT_EQ(result.missing[0].expected, 2);
        EXPECT_EQ(readText(m_out + "/tdt_L5/tdt.log"), "");
    }
    // A half-transparent overlay is drawn over the tile unless the task has no labels.
    const PixelImage overlay = solid(kTile, {255, 0, 0}, 128);
    // The overlay goes into the overlay layer's folder for the same map and tile, and the base
    // goes into the main layer as a JPEG.
    writeBytes(tileFilePath(overlayLayerFolder(m_tiles.toStdString(), MapType::GoogleHybrid_NoLabel),
                            Tile{20, 11, kZ}, 0, ".png"),
               encodePng(overlay));
    writeBytes(tilePath(MapType::GoogleHybrid_NoLabel, 20, 11, kZ, ".jpg"),
               encodeJpeg(solid(kTile, {0, 0, 255}), 100));
    for (const bool noLabel : {false, true}) {
        MergeTask t = task(MapType::GoogleHybrid_NoLabel, areaOf({{20, 11}}, kZ), kZ);
        t.noLabel = noLabel;
        const auto merge = makeMerge(t, m_out, "hybrid", ImageCombineType::GeoTif, MergeOptions{});
        const MergeResult result = merge->run();
        ASSERT_TRUE(result.succeeded());
        expectNear(pixelAt(result.images.at(0), 4, 4), noLabel ? Rgb{0, 0, 255} : Rgb{128, 0, 127}, 3);
    }
}

TEST_F(MergeFixture, FailedRasterCreationEndsTheRun) {
    MergeTask t = task(MapType::GoogleRoadMap, areaOf(kCorners, kZ), kZ);
    t.zoomLevels[4] = true;
    putTiles(MapType::GoogleRoadMap, 4, 10, 5, 11, 6);
    for (const char* format : {"png", "jpg", "tif"}) {
        SCOPED_TRACE(format);
        // The image's name is a link into a folder that does not exist: no image can be made
        // under it (even by root), while its side files and log can.
        const QString out = m_out + "/" + format;
        const QString image = out + "/demo_L4/demo." + format;
        QDir().mkpath(out + "/demo_L4");
        // QFile::link makes a symbolic link whose target lies in a folder that is never created,
        // so creating the image through the link fails.
        ASSERT_TRUE(QFile::link(m_dir.path() + "/missing/demo." + format, image));
        const ImageCombineType type = QString(format) == "png"   ? ImageCombineType::Png
                                      : QString(format) == "jpg" ? ImageCombineType::Jpg
                                                                 : ImageCombineType::GeoTif;
        Events events;
        const auto merge = makeMerge(t, out, "demo", type, MergeOptions{}, events.callbacks());
        // The error leaves run as an IoError instead of becoming a level failure, so level 5 is
        // never started.
        try {
            merge->run();
            ADD_FAILURE() << "the run went on";
        } catch (const IoError& e) {
            EXPECT_STREQ(e.what(), "GDALCreate 错误！");
        }
        EXPECT_FALSE(QDir(out + "/demo_L5").exists()) << "the run ends after the failed level";
        const std::string log = readText(out + "/demo_L4/demo.log");
        EXPECT_NE(log.find("] GDALCreate 错误！\n"), std::string::npos) << log;
        EXPECT_EQ(events.completedImage, image);
        // The failed create must not make the link's target folder.
        EXPECT_FALSE(QDir(m_dir.path() + "/missing").exists());
    }
}

TEST_F(MergeFixture, PolygonMaskedPngAndJpegAreFilledWithTheBackgroundWithoutAColourKey) {
    constexpr int z = 4;
    putTiles(MapType::GoogleRoadMap, z, 0, 0, 10, 10);
    putWhiteTile(MapType::GoogleRoadMap, 2, 2, z);
    const QString pentagon = areaOf({{0, 0}, {10, 0}, {10, 4}, {5, 10}, {0, 10}}, z);
    struct Case {
        ImageCombineType type;
        int tolerance;
    };
    const Case cases[] = {{ImageCombineType::Png, 0}, {ImageCombineType::Jpg, 8}, {ImageCombineType::Bmp, 0}};
    for (const std::uint32_t colour : {0x0080FFu, 0xFFFFFFu}) {  // 0x00BBGGRR: orange, white
        // Takes red from the low byte, then green and blue: 0x0080FF gives {255, 128, 0} and
        // 0xFFFFFF gives white.
        const Rgb background{static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                             static_cast<int>((colour >> 16) & 0xFF)};
        for (const Case& c : cases) {
            SCOPED_TRACE(static_cast<int>(c.type));
            SCOPED_TRACE(colour);
            MergeOptions options;
            options.byRectangle = false;
            options.noDataValue = colour;
            const auto merge =
                makeMerge(task(MapType::GoogleRoadMap, pentagon, z), m_out, "demo", c.type, options);
            const MergeResult result = merge->run();
            ASSERT_TRUE(result.succeeded()) << failuresOf(result);
            const QString image = result.images.at(0);
            {
                GdalDataset dataset = openImage(image);
                ASSERT_TRUE(dataset);
                // Three bands only, so no alpha band is added to mark the outside.
                EXPECT_EQ(GDALGetRasterCount(dataset.get()), 3);
                for (int band = 1; band <= 3; ++band) {
                    int has = 0;
                    GDALGetRasterNoDataValue(GDALGetRasterBand(dataset.get(), band), &has);
                    EXPECT_EQ(has, 0) << "no colour key: band " << band;
                }
            }
            // Tile (10, 10) lies outside the pentagon, (2, 2) inside: its white pixels are data.
            expectNear(pixelAt(image, 10 * kTile + 8, 10 * kTile + 8), background, c.tolerance);
            // White data inside the area next to a white background in the same image shows that
            // the fill is applied by position and not by colour.
            expectNear(pixelAt(image, 2 * kTile + 8, 2 * kTile + 8), {255, 255, 255}, c.tolerance);
            EXPECT_EQ(maskAt(image, 2 * kTile + 8, 2 * kTile + 8), 255);
            expectNear(pixelAt(image, 3 * kTile + 8, 2 * kTile + 8), colourOf(3, 2), c.tolerance);
        }
    }
}

TEST_F(MergeFixture, JpegBeyondTheEncodersLimitFailsItsLevelOnly) {
    // 4095 columns of 16 pixels: 65520 pixels, within the refusal limit but beyond libjpeg's.
    MergeTask t = task(MapType::GoogleRoadMap, areaOf({{0, 1500}, {4094, 1500}}, 12), 12);
    t.zoomLevels[2] = true;
    putTiles(MapType::GoogleRoadMap, 2, 0, 1, 3, 1);
    // Only tile (7, 1500) exists; every other tile would be logged as missing if the level read
    // any tiles.
    putTiles(MapType::GoogleRoadMap, 12, 7, 1500, 7, 1500);
    Events events;
    const auto merge = makeMerge(t, m_out, "demo", ImageCombineType::Jpg, MergeOptions{}, events.callbacks());
    const MergeResult result = merge->run();
    // No message is shown, because the width never passes 65535, the point at which the refusal
    // message appears.
    EXPECT_TRUE(events.messages.empty());
    EXPECT_EQ(result.images, std::vector<QString>{m_out + "/demo_L2/demo.jpg"});
    ASSERT_EQ(result.failures.size(), 1u);
    // The failure text quotes the encoder's 65500-pixel limit, both in the result and in the level
    // log.
    EXPECT_NE(result.failures[0].toStdString().find("65500"), std::string::npos) << failuresOf(result);
    const std::string log = readText(m_out + "/demo_L12/demo.log");
    EXPECT_NE(log.find("65500"), std::string::npos) << log;
    EXPECT_EQ(log.find("不存在"), std::string::npos) << "no tile is read for a refused image";
    const QStringList left = QDir(m_out + "/demo_L12").entryList(QDir::Files);
    EXPECT_FALSE(left.contains("demo.jpg"));
    // No side file describes an image that was never made.
    EXPECT_TRUE(left.filter("demo.jpg.").isEmpty()) << left.join(' ').toStdString();
}

TEST_F(MergeFixture, ComposeTileWritesTheBaseFormatWithTheOverlayOnTop) {
    const std::string dir = m_dir.path().toStdString();
    writeBytes(dir + "/over.png", encodePng(solid(8, {255, 0, 0}, 128)));
    writeBytes(dir + "/base.JPG", encodeJpeg(solid(16, {0, 0, 255}), 100));
    writeBytes(dir + "/base.png", encodePng(solid(16, {0, 255, 0}, 0)));
    writeBytes(dir + "/base.gif", encodePng(solid(16, {0, 255, 0})));
    TileDecoder decoder;
    std::vector<std::uint8_t> bytes;
    PixelImage out;

    // temporaryTileFile names a file starting with tmp in the fixture's temporary folder, and
    // composeTile writes the JPEG result there.
    const std::string jpg = temporaryTileFile();
    EXPECT_EQ(QFileInfo(QString::fromStdString(jpg)).fileName().left(3), "tmp");
    EXPECT_EQ(QFileInfo(QString::fromStdString(jpg)).path(), m_temp);
    // The 8-pixel overlay is drawn over a 16-pixel base at tile size 16. The upper-case .JPG
    // extension still yields JPEG output, as the byte check confirms.
    ASSERT_TRUE(composeTile(dir + "/over.png", dir + "/base.JPG", jpg, 16));
    ASSERT_TRUE(readFileBytes(jpg, bytes));
    EXPECT_EQ(detectImageType(bytes), ImageType::Jpg);
    ASSERT_TRUE(decoder.decode(bytes, 3, out));
    EXPECT_EQ(out.width, 16);
    // Half-transparent red over opaque blue gives about {128, 0, 127}.
    expectNear({out.pixels[0], out.pixels[1], out.pixels[2]}, {128, 0, 127}, 4);

    // Over a transparent base the overlay keeps its own colour and alpha.
    ASSERT_TRUE(composeTile(dir + "/over.png", dir + "/base.png", dir + "/composed.png", 16));
    ASSERT_TRUE(readFileBytes(dir + "/composed.png", bytes));
    ASSERT_TRUE(decoder.decode(bytes, 4, out));
    EXPECT_EQ(std::vector<int>(out.pixels.begin(), out.pixels.begin() + 4),
              (std::vector<int>{255, 0, 0, 128}));

    // base.gif holds PNG bytes under a .gif name, and composeTile returns false for it. A missing
    // overlay also returns false and leaves no output file.
    EXPECT_FALSE(composeTile(dir + "/over.png", dir + "/base.gif", dir + "/x.gif", 16));
    EXPECT_FALSE(composeTile(dir + "/none.png", dir + "/base.png", dir + "/y.png", 16));
    EXPECT_FALSE(QFile::exists(m_dir.path() + "/y.png"));
}

TEST(MergeSource, TilingOfTheRangeAndVertexTiles) {
    struct Case {
        MapType type;
        int tiandituIndex;
        TileRange expected;
    };
    // Around 39.9 N 116.4 E at zoom 10: Web-Mercator tile (843, 388), geographic tile (843, 142).
    const Case cases[] = {
        {MapType::TDTRoadMap, 0, {388, 388, 843, 843}},
        {MapType::TDTRoadMap, 2, {142, 142, 843, 843}},
        {MapType::GoogleRoadMap, 2, {388, 388, 843, 843}},
        {MapType::BaiduRoadMap, 0, {5, 6, 7, 8}},  // the task's stored range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ordinal(c.type));
        MergeTask task;
        task.mapType = c.type;
        task.tiandituIndex = c.tiandituIndex;
        // The three vertices lie within 0.01 degrees of each other, all in one tile at zoom 10:
        // the column is (116.4 + 180) / 360 × 1024 ≈ 843.1, so 843.
        task.coordinates = "116.40,39.90,116.41,39.89,116.405,39.895";
        // The stored bounds are used only for Baidu; the other map types compute the range from
        // the coordinates.
        task.tileBounds[10].minRow = 5;
        task.tileBounds[10].maxRow = 6;
        task.tileBounds[10].minCol = 7;
        task.tileBounds[10].maxCol = 8;
        const MergeSource source(task, false);
        const TileRange range = source.range(10);
        EXPECT_EQ(range.minRow, c.expected.minRow);
        EXPECT_EQ(range.maxRow, c.expected.maxRow);
        EXPECT_EQ(range.minCol, c.expected.minCol);
        EXPECT_EQ(range.maxCol, c.expected.maxCol);
        // Three vertices in one tile: one vertex tile, in the range's tiling (never Baidu's).
        const TilePointList vertexTiles = source.vertexTiles(10);
        ASSERT_EQ(vertexTiles.size(), 1u);
        // Tianditu with index 0 tiles in Web Mercator like Google does. A positive index switches
        // only Tianditu to geographic rows, and Google ignores it.
        const bool geographic = c.tiandituIndex > 0 && c.type == MapType::TDTRoadMap;
        EXPECT_EQ(vertexTiles[0], (TilePoint{843, geographic ? 142 : 388}));
    }
}

// korvane-cli merge, in-process.
using cli::testing::CliRun;

// Runs the merge subcommand in-process and returns its exit status together with the captured
// standard output and standard error.
CliRun runMerge(const std::vector<std::string>& args) {
    return cli::testing::run("merge", args);
}

TEST_F(MergeFixture, CliMergesATaskAndChecksItsArguments) {
    putTiles(MapType::GoogleRoadMap, kZ, 20, 11, 22, 12);
    // The task is saved as a profile file, which is the form that --task reads.
    ProfileStore store(m_dir.path() + "/profiles");
    TaskProfile profiles;
    profiles.setName("demo");
    profiles.setDirectory(m_tiles);
    profiles.setCoordinates(areaOf(kCorners, kZ));
    profiles.setMapTypeIndex(ordinal(MapType::GoogleRoadMap));
    profiles.setTileSize(kTile);
    ZoomLevelArray levels{};
    levels[kZ] = true;
    profiles.setZoomLevels(levels);
    store.save(profiles);
    const std::string file = store.fileName(profiles.name()).toStdString();
    const std::string out = m_out.toStdString();

    const CliRun ok =
        runMerge({"--task", file, "--format", "tif", "--out", out, "--set", "CompressTypeIndex=3"});
    EXPECT_EQ(ok.status, cli::kExitOk) << ok.err;
    // On success the CLI prints each image path on its own line on standard output.
    EXPECT_EQ(ok.out, out + "/demo_L5/demo.tif\n");
    EXPECT_EQ(ok.err, "");
    const std::string log = readText(m_out + "/demo_L5/demo.log");
    // The log must hold both the start line and the finish line, each ending in a newline.
    EXPECT_NE(log.find("] 开始拼图.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] 拼接完毕.\n"), std::string::npos) << log;

    struct Row {
        std::vector<std::string> args;
        int status;
        std::string errPart;
    };
    // Each malformed call exits with the usage status and names the bad part: a missing --format,
    // an unknown format, a zoom the task does not enable, an unknown --set key, and a task file
    // that does not exist.
    const Row rows[] = {
        {{"--task", file}, cli::kExitUsage, "--format"},
        {{"--task", file, "--format", "gif"}, cli::kExitUsage, "gif"},
        {{"--task", file, "--format", "png", "--zooms", "6", "--out", out}, cli::kExitUsage, "zoom level 6"},
        {{"--task", file, "--format", "png", "--set", "NoSuchKey=1", "--out", out},
         cli::kExitUsage,
         "NoSuchKey"},
        {{"--task", m_dir.path().toStdString() + "/none.vpx", "--format", "png"},
         cli::kExitUsage,
         "none.vpx"},
    };
    for (const Row& row : rows) {
        const CliRun run = runMerge(row.args);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_NE(run.err.find(row.errPart), std::string::npos) << run.err;
    }
}

// The same over-wide JPEG level as in the refusal test, run through the CLI: the level's failure
// becomes the failure exit status, and its text reaches standard error.
TEST_F(MergeFixture, CliReportsAFailedLevel) {
    ProfileStore store(m_dir.path() + "/profiles");
    TaskProfile profiles;
    profiles.setName("wide");
    profiles.setDirectory(m_tiles);
    profiles.setCoordinates("-100,10,100,10.001");
    profiles.setMapTypeIndex(ordinal(MapType::GoogleRoadMap));
    profiles.setTileSize(kTile);
    ZoomLevelArray levels{};
    levels[13] = true;
    profiles.setZoomLevels(levels);
    store.save(profiles);
    const CliRun run = runMerge({"--task", store.fileName(profiles.name()).toStdString(), "--format", "jpg",
                                 "--out", m_out.toStdString()});
    EXPECT_EQ(run.status, cli::kExitFailure);
    EXPECT_NE(run.err.find("图片太大了，JPG不支持，请用GeoTif格式！"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace korvane
