/*
 * Tests for the tile exports and for the korvane-cli merge and export commands, run against a
 * small tile cache in a temporary folder. ExportFixture builds a MergeTask and fills the cache
 * with distinct small images through putTiles. It then runs one export through makeTileRun,
 * passing an Events recorder that logs level begins, position reports, cancel reports and the
 * completion. Each test reads the output back, either through SQL on the written database or from
 * the written files, and compares it with the cached tile bytes. Several loops clear m_out before
 * each case so that one case's output cannot satisfy the next.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include "cli/cli.h"
#include "config/profile_store.h"
#include "core/error.h"
#include "core/tile_math.h"
#include "export/arcgis_export.h"
#include "export/gdal_writer.h"
#include "export/google_earth_export.h"
#include "export/tile_decoder.h"
#include "export/tile_run.h"
#include "io/sqlite.h"
#include "io/tile_cache_layout.h"
#include "support/cli_runner.h"
#include "tile_cache_fixture.h"

namespace korvane {
namespace {

using sqlite::Database;
using sqlite::Statement;

// Edge in pixels of every fixture tile. It is small so that encoding stays cheap, and the expected
// image sizes follow from it: three columns by two rows make 48 by 32.
constexpr int kTile = 16;

// Returns an empty array when the file cannot be opened. A missing output therefore compares equal
// to an empty one, and the checks that use this also test isEmpty.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE can only return from a void function, so this helper stops only itself on failure.
// The calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Reads the first column of the first row as an integer. It gives -1 when the query yields no row,
// so a missing aggregate never matches an expected count.
std::int64_t number(Database& db, const std::string& sql) {
    Statement query(db, sql);
    return query.step() ? query.columnInt64(0) : -1;
}

using testutil::areaOf;
using testutil::failuresOf;

// Records every callback of one run so the tests can check the order and the counts of the
// progress reports afterwards.
struct Events {
    // One entry per level begun, holding that level's step count and its log path (empty when the
    // export keeps no log).
    std::vector<std::pair<std::int64_t, QString>> begins;
    // Positions of the reports made without the cancelled flag, in the order they arrive. They are
    // counted from 1 within each level.
    std::vector<std::int64_t> positions;
    int cancelReports = 0;
    int completions = 0;
    QString completedLog;
    QString completedFile;
    // While this is set, every uncancelled report calls cancel on the run. The cancel test relies
    // on the run then sending exactly one report with the cancelled flag and stopping.
    TileRun* cancelOnFirstReport = nullptr;

    // The lambdas capture this, so the Events object must outlive the run that holds the
    // callbacks.
    MergeCallbacks callbacks() {
        MergeCallbacks c;
        c.begin = [this](std::int64_t steps, const QString& log) { begins.emplace_back(steps, log); };
        c.process = [this](std::int64_t position, bool cancelled) {
            if (cancelled) {
                ++cancelReports;
                return;
            }
            positions.push_back(position);
            if (cancelOnFirstReport != nullptr) {
                cancelOnFirstReport->cancel();
            }
        };
        // The third argument is ignored; only the completion count and the last log and file are
        // kept.
        c.convertCompleted = [this](const QString& log, const QString& file, bool) {
            ++completions;
            completedLog = log;
            completedFile = file;
        };
        return c;
    }
};

// A tile cache of one map in a temporary folder: every tile a distinct small image.
class ExportFixture : public testutil::TileCacheFixture {
protected:
    // Marks each listed zoom in the task's per-level array, indexed by zoom. Levels that are not
    // listed stay false.
    MergeTask task(MapType type, const QString& area, std::initializer_list<int> zooms) const {
        MergeTask t;
        t.name = "demo";
        t.directory = m_tiles;
        t.coordinates = area;
        t.mapType = type;
        t.tileSize = kTile;
        for (int z : zooms) {
            t.zoomLevels[static_cast<std::size_t>(z)] = true;
        }
        return t;
    }

    // Path under the main layer folder where the cache keeps tile (x, y, z), using variant 0 and
    // the extension of the map source's default tile type.
    QString tilePath(MapType type, int x, int y, int z) const {
        const auto extension = imageExtension(mapSource(type).defaultTileType);
        return QString::fromStdString(tileFilePath(mainLayerFolder(m_tiles.toStdString(), type),
                                                   Tile{x, y, static_cast<std::int8_t>(z)}, 0, extension));
    }

    // A tile for every position of the level's range except `skip`; returns how many.
    int putTiles(const MergeTask& t, int z, std::set<std::pair<int, int>> skip = {}) const {
        // The range comes from MergeSource for the task's area at this zoom, so the fixture writes
        // exactly the positions an export will visit.
        const TileRange range = MergeSource(t, true).range(z);
        // JPEG sources get JPEG bytes at quality 90 and all others get PNG, so the files match the
        // extension tilePath gives.
        const bool jpeg = mapSource(t.mapType).defaultTileType == ImageType::Jpg;
        int count = 0;
        for (int y = range.minRow; y <= range.maxRow; ++y) {
            for (int x = range.minCol; x <= range.maxCol; ++x) {
                if (skip.count({x, y}) > 0) {
                    continue;
                }
                // Each pixel is (x*13, y*29, z*7), wrapped to a byte, so neighbouring tiles
                // differ. For example, at x=20 the red channel is 260 wrapped to 4.
                PixelImage image{kTile, kTile, 3, {}};
                for (int i = 0; i < kTile * kTile; ++i) {
                    image.pixels.insert(image.pixels.end(),
                                        {static_cast<std::uint8_t>(x * 13), static_cast<std::uint8_t>(y * 29),
                                         static_cast<std::uint8_t>(z * 7)});
                }
                const std::vector<std::uint8_t> bytes = jpeg ? encodeJpeg(image, 90) : encodePng(image);
                const QString path = tilePath(t.mapType, x, y, z);
                // Parent folders are created per tile because the cache layout nests folders by
                // position.
                QDir().mkpath(QFileInfo(path).path());
                QFile file(path);
                EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
                ++count;
            }
        }
        return count;
    }

    // Saves `t` as a task file for korvane-cli; returns its file.
    std::string saveTask(const MergeTask& t) const {
        // Saves into a profiles folder beside the cache. The CLI then reads the task back from the
        // returned file name.
        ProfileStore store(m_dir.path() + "/profiles");
        TaskProfile profiles;
        profiles.setName(t.name);
        profiles.setDirectory(t.directory);
        profiles.setCoordinates(t.coordinates);
        profiles.setMapTypeIndex(ordinal(t.mapType));
        profiles.setTileSize(t.tileSize);
        profiles.setZoomLevels(t.zoomLevels);
        store.save(profiles);
        return store.fileName(profiles.name()).toStdString();
    }

    // Output goes to m_out under the task's name. Only byRectangle is set in the options; the
    // other fields keep their defaults.
    MergeResult run(const MergeTask& t, ImageCombineType type, Events& events,
                    bool byRectangle = true) const {
        MergeOptions options;
        options.byRectangle = byRectangle;
        return makeTileRun(type, {t, m_out, t.name, options, events.callbacks()})->run();
    }
};

// A 3 x 2 rectangle at zoom 5 (columns 20..22, rows 11..12), a larger one at zoom 6.
const std::vector<TilePoint> kCorners = {{20, 11}, {22, 12}};

TEST_F(ExportFixture, MbTilesHoldsThePresentTilesWithFlippedRowsAndTheLastLevelsMetadata) {
    const MergeTask t = task(MapType::GoogleRoadMap, areaOf(kCorners, 5), {5, 6});
    // Level 5 holds 5 of its 6 positions because (21, 12) is skipped; level 6 is filled in full.
    const int stored = putTiles(t, 5, {{21, 12}}) + putTiles(t, 6);
    Events events;
    const MergeResult result = run(t, ImageCombineType::MBTiles, events);
    ASSERT_TRUE(result.succeeded()) << failuresOf(result);

    const QString file = m_out + "/demo_MBTiles/demo.mbtiles";
    EXPECT_EQ(result.images, std::vector<QString>{file});
    EXPECT_EQ(events.completions, 1);
    EXPECT_EQ(events.completedLog, QString());
    EXPECT_EQ(events.completedFile, file);
    const TileRange range6 = MergeSource(t, true).range(6);
    ASSERT_EQ(events.begins.size(), 2u);
    // The first begin is level 5 with its 3 x 2 = 6 positions and no log path.
    EXPECT_EQ(events.begins[0], std::make_pair(std::int64_t{6}, QString()));
    EXPECT_EQ(events.begins[1], std::make_pair(range6.positions(), QString()));
    // The first position of a level always reports, the last one too.
    ASSERT_FALSE(events.positions.empty());
    EXPECT_EQ(events.positions.front(), 1);
    EXPECT_EQ(events.positions.back(), range6.positions());

    Database db(file, Database::Mode::ReadOnly);
    EXPECT_EQ(number(db, "SELECT COUNT(*) FROM tiles"), stored);
    // Column 21 at zoom 5 keeps only row 11, because row 12 was skipped.
    EXPECT_EQ(number(db, "SELECT COUNT(*) FROM tiles WHERE zoom_level = 5 AND tile_column = 21"), 1);
    Statement tile(db,
                   "SELECT tile_data FROM tiles WHERE zoom_level = 5 AND tile_column = 22 AND tile_row = 20");
    ASSERT_TRUE(tile.step());  // row 11 counted from the south: 31 - 11
    EXPECT_EQ(tile.columnBlob(0), readAll(tilePath(t.mapType, 22, 11, 5)));
    // At zoom 6 there are 64 rows, so the northmost cached row maps to the smallest flipped row,
    // 63 - maxRow.
    EXPECT_EQ(number(db, "SELECT MIN(tile_row) FROM tiles WHERE zoom_level = 6"), 63 - range6.maxRow);

    Statement meta(db, "SELECT value FROM metadata WHERE name = ?");
    // Scope resets the reused statement after each lookup, so the same prepared query can be bound
    // again for the next name.
    const auto value = [&meta](const char* name) {
        Statement::Scope scope(meta);
        meta.bind(1, std::string_view(name));
        return meta.step() ? meta.columnText(0).toStdString() : std::string("(none)");
    };
    EXPECT_EQ(value("minzoom"), "5");
    EXPECT_EQ(value("maxzoom"), "6");
    EXPECT_EQ(value("format"), "png");
    // The bounds are the tile-aligned rectangle of the last level.
    const LatLng west = tileToLatLng(range6.minCol, range6.maxRow + 1, 6);
    // Only the first comma-separated field, the west longitude, is compared, printed in the
    // shortest round-trip form.
    EXPECT_EQ(value("bounds").substr(0, value("bounds").find(',')),
              QString::number(west.lng, 'g', QLocale::FloatingPointShortest).toStdString());
}

TEST_F(ExportFixture, PolygonMaskAppliesToDatabasesOnly) {
    // Vertex tiles (0,0), (10,0), (0,10) at zoom 5: a triangle in an 11 x 11 range.
    const MergeTask t = task(MapType::GoogleRoadMap, areaOf({{0, 0}, {10, 0}, {0, 10}}, 5), {5});
    putTiles(t, 5);
    // masked says whether the triangle clips the output. Only MBTiles run by polygon (byRectangle
    // false) is expected to clip.
    struct Case {
        ImageCombineType type;
        bool byRectangle;
        bool masked;
    };
    const Case cases[] = {
        {ImageCombineType::MBTiles, false, true},
        {ImageCombineType::MBTiles, true, false},
        {ImageCombineType::GoogleEarth, false, false},
        {ImageCombineType::ArcGIS, false, false},
    };
    for (const Case& c : cases) {
        // The trace value is type * 10 plus 1 for rectangle runs, a unique number for each case.
        SCOPED_TRACE(static_cast<int>(c.type) * 10 + (c.byRectangle ? 1 : 0));
        QDir(m_out).removeRecursively();
        Events events;
        ASSERT_TRUE(run(t, c.type, events, c.byRectangle).succeeded());
        std::optional<Database> db;
        if (c.type == ImageCombineType::MBTiles) {
            db.emplace(m_out + "/demo_MBTiles/demo.mbtiles", Database::Mode::ReadOnly);
        }
        // Tells whether tile (x, y) at zoom 5 reached the output. The MBTiles check looks up the
        // flipped row 31 - y, while the other two check for their copied file.
        const auto exported = [&](int x, int y) {
            if (db) {
                return number(*db, "SELECT COUNT(*) FROM tiles WHERE zoom_level = 5 AND tile_column = " +
                                       std::to_string(x) + " AND tile_row = " + std::to_string(31 - y)) == 1;
            }
            if (c.type == ImageCombineType::GoogleEarth) {
                return QFile::exists(m_out + QString("/demo_L5/5/%1/%2.png").arg(x).arg(y));
            }
            return QFile::exists(arcGisTilePath(m_out + "/demo_ArcGIS瓦片/", x, y, 5, ".png"));
        };
        for (int y = 0; y <= 10; ++y) {
            for (int x = 0; x <= 10; ++x) {
                // Only the three corner tiles (0,0), (10,0) and (0,10) count as vertices. The
                // other cells on an edge are skipped, and every remaining cell is inside exactly
                // when x + y <= 10.
                const bool vertex = (x == 0 || x == 10) && (y == 0 || y == 10) && x + y <= 10;
                if (!vertex && (x == 0 || y == 0 || x + y == 10)) {
                    continue;  // on an edge: either side of the edge test
                }
                // Unmasked exports must hold every checked cell of the 11 x 11 range. A masked one
                // holds only the cells inside the triangle.
                EXPECT_EQ(exported(x, y), !c.masked || x + y <= 10) << x << "," << y;
            }
        }
    }
}

TEST_F(ExportFixture, OruxMapsNumbersEachLevelFromZeroAndCalibratesBothLevels) {
    const MergeTask t = task(MapType::GoogleRoadMap, areaOf(kCorners, 5), {5, 6});
    putTiles(t, 5);
    putTiles(t, 6);
    Events events;
    const MergeResult result = run(t, ImageCombineType::OruxMaps, events);
    ASSERT_TRUE(result.succeeded()) << failuresOf(result);
    const QString folder = m_out + "/demo_OruxMaps/";
    EXPECT_EQ(result.images, (std::vector<QString>{folder + "OruxMapsImages.db", folder + "demo.otrk2.xml"}));

    Database db(folder + "OruxMapsImages.db", Database::Mode::ReadOnly);
    const TileRange range6 = MergeSource(t, true).range(6);
    // Both levels are renumbered from 0: level 5 spans x 0..2 and y 0..1, and level 6 spans its
    // own column and row counts.
    for (const auto& [z, cols, rows] :
         {std::tuple{5, 3, 2}, std::tuple{6, int(range6.cols()), int(range6.rows())}}) {
        const std::string level = " FROM tiles WHERE z = " + std::to_string(z);
        EXPECT_EQ(number(db, "SELECT MIN(x)" + level), 0);
        EXPECT_EQ(number(db, "SELECT MIN(y)" + level), 0);
        EXPECT_EQ(number(db, "SELECT MAX(x)" + level), cols - 1);
        EXPECT_EQ(number(db, "SELECT MAX(y)" + level), rows - 1);
    }
    // Renumbered (2, 1) at zoom 5 is cache tile (20 + 2, 11 + 1) = (22, 12).
    Statement tile(db, "SELECT image FROM tiles WHERE z = 5 AND x = 2 AND y = 1");
    ASSERT_TRUE(tile.step());
    EXPECT_EQ(tile.columnBlob(0), readAll(tilePath(t.mapType, 22, 12, 5)));

    const QString calibration = QString::fromUtf8(readAll(folder + "demo.otrk2.xml"));
    // Each exported level has one calibration layer, and two levels give two.
    EXPECT_EQ(calibration.count("<MapCalibration layers=\"false\""), 2);
    EXPECT_TRUE(calibration.contains("layerLevel=\"5\"") && calibration.contains("layerLevel=\"6\""));
    // Level 5 measures 3 columns x 16 pixels = 48 wide by 2 rows x 16 = 32 high.
    EXPECT_TRUE(calibration.contains(R"(<MapDimensions height="32" width="48" />)"));
}

// A new map's database and calibration file appear together whatever the map's folder held
// before, and what killed runs left beside it is cleared away.
TEST_F(ExportFixture, OruxMapsNewMapAppearsWholeBesideWhatTheFolderHeld) {
    const MergeTask t = task(MapType::GoogleRoadMap, areaOf(kCorners, 5), {5});
    putTiles(t, 5);
    const QString folder = m_out + "/demo_OruxMaps";
    // A hidden .part folder of the kind a killed run leaves, planted before each case. The export
    // must remove it.
    const QString killedRun = m_out + "/.demo_OruxMaps.0123456789ab.part";
    struct Case {
        const char* name;
        bool folder;
        QStringList files;  // in the folder before the export
    };
    const Case cases[] = {
        {"no folder", false, {}},
        {"an empty folder", true, {}},
        {"a file of the user's and the calibration of a deleted database",
         true,
         {"notes.txt", "demo.otrk2.xml"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_out).removeRecursively();
        // The planted database holds text rather than SQLite data, so the export cannot mistake it
        // for a finished file.
        ASSERT_TRUE(QDir().mkpath(killedRun));
        writeFile(killedRun + "/OruxMapsImages.db", "partial");
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        for (const QString& name : c.files) {
            writeFile(folder + '/' + name, "old");
        }
        Events events;
        const MergeResult result = run(t, ImageCombineType::OruxMaps, events);
        ASSERT_TRUE(result.succeeded()) << failuresOf(result);

        Database db(folder + "/OruxMapsImages.db", Database::Mode::ReadOnly);
        EXPECT_EQ(number(db, "SELECT COUNT(*) FROM tiles"), 6);
        const QString calibration = QString::fromUtf8(readAll(folder + "/demo.otrk2.xml"));
        EXPECT_TRUE(calibration.contains("layerLevel=\"5\"")) << calibration.toStdString();
        if (c.files.contains("notes.txt")) {
            EXPECT_EQ(readAll(folder + "/notes.txt"), "old");
        }
        // Hidden entries are listed too, so a remaining .part folder would fail this check. Only
        // the map's folder may remain.
        EXPECT_EQ(QDir(m_out).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{"demo_OruxMaps"});
    }
}

TEST_F(ExportFixture, RMapsAndMbTilesExStoreEveryTile) {
    const MergeTask t = task(MapType::GoogleSatellite, areaOf(kCorners, 5), {5});
    putTiles(t, 5);
    Events events;
    ASSERT_TRUE(run(t, ImageCombineType::RMaps, events).succeeded());
    {
        Database db(m_out + "/demo_RMaps/demo.sqlitedb", Database::Mode::ReadOnly);
        // Expects these rows under z 12 for tiles cached at zoom 5. Only the shown numbers are
        // checked.
        EXPECT_EQ(number(db, "SELECT COUNT(*) FROM tiles WHERE z = 12"), 6);
        EXPECT_EQ(number(db, "SELECT COUNT(*) FROM tiles WHERE x = 20 AND y = 11"), 1);
        EXPECT_EQ(number(db, "SELECT minzoom FROM info"), 12);
    }
    // The same Events object is reused; this test reads no events after the RMaps run.
    ASSERT_TRUE(run(t, ImageCombineType::MBTilesEx, events).succeeded());
    Database db(m_out + "/demo_MBTilesEx/demo.mbtiles", Database::Mode::ReadOnly);
    // MBTilesEx keeps a map table beside an images table, and with six distinct tiles each table
    // holds six rows.
    EXPECT_EQ(number(db, "SELECT COUNT(*) FROM map"), 6);
    EXPECT_EQ(number(db, "SELECT COUNT(*) FROM images"), 6);
    Statement format(db, "SELECT value FROM metadata WHERE name = 'format'");
    ASSERT_TRUE(format.step());
    // GoogleSatellite tiles are JPEG, so the format is recorded as jpg.
    EXPECT_EQ(format.columnText(0), "jpg");
}

TEST_F(ExportFixture, DatabaseExportGoesOnAfterATileItCannotReadAndReportsIt) {
    const MergeTask t = task(MapType::GoogleRoadMap, areaOf(kCorners, 5), {5});
    // (21, 11) is left out of the cache so that the link below can take its place.
    putTiles(t, 5, {{21, 11}});
    const QString unreadable = tilePath(t.mapType, 21, 11, 5);
    ASSERT_TRUE(QFile::link(unreadable, unreadable));  // a link to itself: there, but never readable
    Events events;
    const MergeResult result = run(t, ImageCombineType::MBTiles, events);
    EXPECT_FALSE(result.succeeded());
    ASSERT_EQ(result.failures.size(), 1u);
    // The failure is counted and reported, yet the other 5 tiles are still written and the
    // database is still listed among the images.
    EXPECT_TRUE(result.failures[0].startsWith("1 of the tiles could not be stored")) << failuresOf(result);
    EXPECT_EQ(result.images, std::vector<QString>{m_out + "/demo_MBTiles/demo.mbtiles"});
    Database db(m_out + "/demo_MBTiles/demo.mbtiles", Database::Mode::ReadOnly);
    EXPECT_EQ(number(db, "SELECT COUNT(*) FROM tiles"), 5);
    // The metadata table is still written in full, at the same count the cancel test expects.
    EXPECT_EQ(number(db, "SELECT COUNT(*) FROM metadata"), 9);
}

TEST_F(ExportFixture, EveryExportSkipsPathsThatAreNoTileFiles) {
    const MergeTask t = task(MapType::GoogleRoadMap, areaOf(kCorners, 5), {5});
    // Two positions are skipped so that the folder and the named pipe below can sit at their tile
    // paths; stored is 4.
    const int stored = putTiles(t, 5, {{21, 11}, {22, 12}});
    ASSERT_TRUE(QDir().mkpath(tilePath(t.mapType, 21, 11, 5)));
    // A named pipe at a tile path is a file a plain read would wait on, so the exports must not
    // open it as a tile.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tilePath(t.mapType, 22, 12, 5)).constData(), 0600), 0);
    struct Case {
        ImageCombineType type;
        // An empty database path selects the file-copy check below rather than the table count.
        QString database;  // empty: a copying export
    };
    const Case cases[] = {
        {ImageCombineType::MBTiles, m_out + "/demo_MBTiles/demo.mbtiles"},
        {ImageCombineType::MBTilesEx, m_out + "/demo_MBTilesEx/demo.mbtiles"},
        {ImageCombineType::OruxMaps, m_out + "/demo_OruxMaps/OruxMapsImages.db"},
        {ImageCombineType::RMaps, m_out + "/demo_RMaps/demo.sqlitedb"},
        {ImageCombineType::GoogleEarth, {}},
        {ImageCombineType::ArcGIS, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Events events;
        const MergeResult result = run(t, c.type, events);
        EXPECT_TRUE(result.succeeded()) << failuresOf(result);
        if (!c.database.isEmpty()) {
            Database db(c.database, Database::Mode::ReadOnly);
            EXPECT_EQ(number(db, "SELECT COUNT(*) FROM tiles"), stored);
        }
    }
    // The copies hold the tiles that are there, nothing in place of the others.
    int copies = 0;
    // The Google Earth and ArcGIS copies are counted together, which is why the total is twice the
    // stored count.
    for (const QString& root : {m_out + "/demo_L5", m_out + "/demo_ArcGIS瓦片/_alllayers"}) {
        QDirIterator it(root, {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
        for (; it.hasNext(); it.next()) {
            ++copies;
        }
    }
    EXPECT_EQ(copies, 2 * stored);
    // The level KML describes only the copied tiles, one GroundOverlay each.
    EXPECT_EQ(readAll(m_out + "/demo_L5/demo5.kml").count("<GroundOverlay>"), stored);
}

TEST_F(ExportFixture, DatabaseExportUsesWebMercatorNumbersForTiandituGeographicTiling) {
    MergeTask t = task(MapType::TDTRoadMap, areaOf(kCorners, 5), {5});
    t.tiandituIndex = 3;
    t.noLabel = true;
    // The tiles are written through a copy of the task with index 0. The export with index 3 must
    // then find all six under that same numbering.
    MergeTask mercator = t;
    mercator.tiandituIndex = 0;
    EXPECT_EQ(putTiles(mercator, 5), 6);
    Events events;
    ASSERT_TRUE(run(t, ImageCombineType::MBTiles, events).succeeded());
    // Six positions are begun, the 3 x 2 range at zoom 5, which matches the positions putTiles
    // wrote.
    EXPECT_EQ(events.begins.front().first, 6);
    Database db(m_out + "/demo_MBTiles/demo.mbtiles", Database::Mode::ReadOnly);
    EXPECT_EQ(number(db, "SELECT COUNT(*) FROM tiles"), 6);
}

TEST_F(ExportFixture, CancelledDatabaseKeepsItsTilesAndCancelledKmlLevelIsNotWritten) {
    const MergeTask t = task(MapType::GoogleRoadMap, areaOf(kCorners, 5), {5, 6});
    // Only level 5 is cached; level 6 would fail if it began, so the begin count also shows the
    // run stopped.
    putTiles(t, 5);
    for (const ImageCombineType type : {ImageCombineType::MBTiles, ImageCombineType::GoogleEarth}) {
        // Cancelled at the first report: the first position is handled, nothing else.
        Events events;
        // The pointer is set after construction, because the callbacks read cancelOnFirstReport
        // only when a report arrives.
        const auto exportRun = makeTileRun(type, {t, m_out, "demo", MergeOptions{}, events.callbacks()});
        events.cancelOnFirstReport = exportRun.get();
        const MergeResult result = exportRun->run();
        EXPECT_TRUE(result.cancelled);
        EXPECT_EQ(events.cancelReports, 1);
        EXPECT_EQ(events.begins.size(), 1u);  // level 6 never begins
        EXPECT_EQ(events.completions, 1);
        if (type == ImageCombineType::MBTiles) {
            Database db(m_out + "/demo_MBTiles/demo.mbtiles", Database::Mode::ReadOnly);
            // Only the first tile was stored before the cancel, yet the metadata is written all
            // the same.
            EXPECT_EQ(number(db, "SELECT COUNT(*) FROM tiles"), 1);
            EXPECT_EQ(number(db, "SELECT COUNT(*) FROM metadata"), 9);
        } else {
            EXPECT_EQ(events.completedFile, m_out + "/demo_L5/demo5.kml");
            // The KML of a cancelled level is still named in the completion but never written to
            // disk. The copied first tile remains.
            EXPECT_FALSE(QFile::exists(events.completedFile));
            EXPECT_TRUE(QFile::exists(m_out + "/demo_L5/5/20/11.png"));
        }
    }
}

TEST_F(ExportFixture, OverlayCompositionFollowsEachExportsRule) {
    struct Case {
        MapType map;
        ImageCombineType type;
        bool noLabel;
        // A nonzero value is the width the decoded composed tile must have.
        int composedSize;  // 0: the tile is exported as it is
    };
    const Case cases[] = {
        {MapType::BingHybrid, ImageCombineType::ArcGIS, false, kTile},
        {MapType::BingHybrid, ImageCombineType::ArcGIS, true, 0},
        {MapType::SosoTerrain, ImageCombineType::ArcGIS, false, kTile},
        // Databases compose whatever NoLabel says, always into 256-pixel tiles, and not for
        // the terrain map.
        {MapType::BingHybrid, ImageCombineType::MBTiles, true, 256},
        {MapType::SosoTerrain, ImageCombineType::MBTiles, false, 0},
        {MapType::BingHybrid, ImageCombineType::GoogleEarth, false, 0},
    };
    for (const Case& c : cases) {
        // The trace value is map * 100 + type * 10 + noLabel, a unique number for each case.
        SCOPED_TRACE(ordinal(c.map) * 100 + static_cast<int>(c.type) * 10 + (c.noLabel ? 1 : 0));
        QDir(m_out).removeRecursively();
        MergeTask t = task(c.map, areaOf(kCorners, 5), {5});
        t.noLabel = c.noLabel;
        putTiles(t, 5);
        // A half-transparent red RGBA overlay, written only for tile (20, 11) in the overlay layer
        // folder.
        PixelImage overlay{kTile, kTile, 4, {}};
        for (int i = 0; i < kTile * kTile; ++i) {
            overlay.pixels.insert(overlay.pixels.end(), {255, 0, 0, 128});
        }
        const std::vector<std::uint8_t> png = encodePng(overlay);
        const QString overlayFile = QString::fromStdString(
            tileFilePath(overlayLayerFolder(m_tiles.toStdString(), c.map), Tile{20, 11, 5}, 0, ".png"));
        QDir().mkpath(QFileInfo(overlayFile).path());
        QFile file(overlayFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(png.data()), static_cast<qint64>(png.size()));
        file.close();

        Events events;
        ASSERT_TRUE(run(t, c.type, events).succeeded());
        QByteArray exported;
        if (c.type == ImageCombineType::MBTiles) {
            Database db(m_out + "/demo_MBTiles/demo.mbtiles", Database::Mode::ReadOnly);
            // Row 20 is zoom-5 row 11 flipped: 31 - 11.
            Statement tile(db, "SELECT tile_data FROM tiles WHERE tile_column = 20 AND tile_row = 20");
            ASSERT_TRUE(tile.step());
            exported = tile.columnBlob(0);
        } else if (c.type == ImageCombineType::ArcGIS) {
            // Both the ArcGIS and the Google Earth copies are read under a .jpg name in every
            // case, composed or not.
            exported = readAll(arcGisTilePath(m_out + "/demo_ArcGIS瓦片/", 20, 11, 5, ".jpg"));
        } else {
            exported = readAll(m_out + "/demo_L5/5/20/11.jpg");
        }
        // The unmodified cache tile. Uncomposed exports must match it byte for byte.
        const QByteArray original = readAll(tilePath(c.map, 20, 11, 5));
        ASSERT_FALSE(exported.isEmpty());
        if (c.composedSize == 0) {
            EXPECT_EQ(exported, original);
        } else {
            EXPECT_NE(exported, original);
            TileDecoder decoder;
            PixelImage image;
            // Decodes into 3 channels, so pixels[0] is the red of the first pixel.
            ASSERT_TRUE(decoder.decode(std::span(reinterpret_cast<const std::uint8_t*>(exported.constData()),
                                                 static_cast<std::size_t>(exported.size())),
                                       3, image));
            EXPECT_EQ(image.width, c.composedSize);
            // The cache tile's red is 20*13 wrapped to 4. Blending in red 255 at alpha 128 gives
            // about 130, above the 120 threshold.
            EXPECT_GT(image.pixels[0], 120);  // the red overlay shows
        }
        // Composed intermediate files go under m_temp, which must be empty again after each run.
        EXPECT_TRUE(QDir(m_temp).entryList(QDir::Files).isEmpty());  // composed files removed
    }
}

TEST_F(ExportFixture, EveryKindThrowsAFailureOfTheWholeRunAndStillReportsItsEnd) {
    // A task without an area cannot run at all, whatever it writes.
    MergeTask t = task(MapType::GoogleRoadMap, "", {5});
    // Loops over every export kind. Each one must throw ConfigError, report its completion exactly
    // once, and begin no level.
    for (int kind = 0; kind < kImageCombineTypeCount; ++kind) {
        SCOPED_TRACE(kind);
        Events events;
        EXPECT_THROW(run(t, static_cast<ImageCombineType>(kind), events), ConfigError);
        EXPECT_EQ(events.completions, 1);
        EXPECT_TRUE(events.begins.empty());
    }
    // A kind one past the last is rejected when the run is made, before any run starts.
    EXPECT_THROW(
        makeTileRun(static_cast<ImageCombineType>(kImageCombineTypeCount), {t, m_out, "demo", {}, {}}),
        std::invalid_argument);
}

TEST(GoogleEarthText, GroundOverlayLinesAndLevelFile) {
    const QByteArray expected =
        "        <GroundOverlay>\r\n"
        "            <name>Tile z=1 x=0 y=0</name>\r\n"
        "            <Icon>\r\n"
        "                <href>1/0/0.jpg</href>\r\n"
        "            </Icon>\r\n"
        "            <LatLonBox>\r\n"
        "                <north>85.0511287798066</north>\r\n"
        "                <south>0</south>\r\n"
        "                <east>0</east>\r\n"
        "                <west>-180</west>\r\n"
        "                <rotation>0</rotation>\r\n"
        "            </LatLonBox>\r\n"
        "        </GroundOverlay>\r\n";
    // The level name is XML-escaped ("a<b" becomes "a&lt;b") and suffixed with _L and the level
    // number. Every line ends in CRLF.
    EXPECT_EQ(levelKml("a<b", 7, {tileGroundOverlay(0, 0, 1, ".jpg")}),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<kml xmlns=\"http://earth.google.com/kml/2.0\">\r\n"
              "    <Folder>\r\n"
              "        <name>a&lt;b_L7</name>\r\n" +
                  expected +
                  "    </Folder>\r\n"
                  "</kml>\r\n");
    // Geographic tiles are boxed by their own corners: 90 degrees square at zoom 2.
    const KmlGroundOverlay geographic = tileGroundOverlay(3, 1, 2, ".png", Tiling::Geographic);
    // At zoom 2, geographic tiles are 90 degrees square. Column 3 spans 90..180 east, and row 1
    // spans 0..-90 counted from the north.
    EXPECT_EQ(geographic.north, "0");
    EXPECT_EQ(geographic.south, "-90");
    EXPECT_EQ(geographic.east, "180");
    EXPECT_EQ(geographic.west, "90");
}

TEST_F(ExportFixture, GoogleEarthCopiesTilesAndWritesOneKmlPerLevel) {
    const MergeTask t = task(MapType::GoogleRoadMap, areaOf({{20, 11}, {21, 12}}, 5), {5});
    putTiles(t, 5);
    Events events;
    const MergeResult result = run(t, ImageCombineType::GoogleEarth, events);
    ASSERT_TRUE(result.succeeded()) << failuresOf(result);
    const QString kml = m_out + "/demo_L5/demo5.kml";
    EXPECT_EQ(result.images, std::vector<QString>{kml});
    EXPECT_EQ(events.completedLog, m_out + "/demo/.log");
    EXPECT_EQ(events.completedFile, kml);
    // A Google Earth run has one level of 4 positions, and its log lies in a folder named after
    // the task.
    EXPECT_EQ(events.begins, (std::vector<std::pair<std::int64_t, QString>>{{4, m_out + "/demo/.log"}}));
    // Every position is reported here; with only four tiles, no report is skipped.
    EXPECT_EQ(events.positions, (std::vector<std::int64_t>{1, 2, 3, 4}));
    EXPECT_TRUE(QFileInfo(m_out + "/demo").isDir());

    std::vector<KmlGroundOverlay> overlays;
    for (int y = 11; y <= 12; ++y) {
        for (int x = 20; x <= 21; ++x) {
            const QString copy = m_out + QString("/demo_L5/5/%1/%2.png").arg(x).arg(y);
            EXPECT_EQ(readAll(copy), readAll(tilePath(t.mapType, x, y, 5))) << copy.toStdString();
            // Overlays are built row by row, y outer and x inner, in the order the KML must list
            // them.
            overlays.push_back(tileGroundOverlay(x, y, 5, ".png"));
        }
    }
    const QByteArray text = readAll(kml);
    EXPECT_TRUE(text.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_EQ(text.count("<GroundOverlay>"), 4);
    EXPECT_TRUE(text.contains("<href>5/21/12.png</href>"));
    // The whole file must equal the text levelKml gives for these overlays, not merely contain
    // them.
    EXPECT_EQ(text, levelKml("demo", 5, overlays));
}

TEST_F(ExportFixture, GoogleEarthEndsOnACopyFailureAndStillReports) {
    const MergeTask t = task(MapType::GoogleRoadMap, areaOf(kCorners, 5), {5, 6});
    putTiles(t, 5);
    QDir().mkpath(m_out);
    // A plain file at the level folder's path makes creating that folder fail, so the first copy
    // fails too.
    QFile blocker(m_out + "/demo_L5");  // a file where the level folder belongs
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Events events;
    // The copy failure ends the whole run with IoError rather than being recorded as a failure.
    EXPECT_THROW(run(t, ImageCombineType::GoogleEarth, events), IoError);
    EXPECT_EQ(events.begins.size(), 1u);  // the run ended in level 5
    EXPECT_EQ(events.completions, 1);
    // The completion still names the KML that level 5 would have written.
    EXPECT_EQ(events.completedFile, m_out + "/demo_L5/demo5.kml");
}

TEST(ArcGisPath, HexRowAndColumnUnderTheLevel) {
    // The level is two decimal digits; the row and column are eight upper-case hex digits. Here
    // row 12 becomes R0000000C and column 26 becomes C0000001A.
    EXPECT_EQ(arcGisTilePath("/out/t_ArcGIS瓦片/", 26, 12, 5, ".png"),
              "/out/t_ArcGIS瓦片//_alllayers/L05/R0000000C/C0000001A.png");
    // Column 0xABCDEF and row 255 show the zero padding to eight hex digits.
    EXPECT_EQ(arcGisTilePath("/o/", 0xABCDEF, 255, 18, ".jpg"), "/o//_alllayers/L18/R000000FF/C00ABCDEF.jpg");
}

TEST_F(ExportFixture, ArcGisCacheHoldsTilesUnderHexPathsAndDescribesEveryLevel) {
    const MergeTask t = task(MapType::GoogleSatellite, areaOf(kCorners, 5), {5, 6});
    putTiles(t, 5);
    Events events;
    MergeOptions options;
    const auto merge = makeTileRun(ImageCombineType::ArcGIS, {t, m_out, "demo", options, events.callbacks()});
    ZoomLevelArray levels{};
    levels[5] = true;
    levels[6] = true;
    // Both levels are set again on the run itself, so level 6 is requested even though the cache
    // holds no level 6 tile.
    merge->setZoomLevels(levels);
    const MergeResult result = merge->run();
    // Level 6 has no tile in the cache: a failure, and nothing of it is written.
    EXPECT_EQ(result.failures,
              std::vector<QString>{noTilesText(6, QString::fromStdString(mainLayerFolder(
                                                      m_tiles.toStdString(), MapType::GoogleSatellite)))});
    // One missing level does not stop the run; level 5 is written and counted as output.
    EXPECT_TRUE(result.images.size() == 1 && result.outputWritten);
    const QString root = m_out + "/demo_ArcGIS瓦片/";
    EXPECT_EQ(events.completedLog, QString());
    EXPECT_EQ(events.completedFile, root + "conf.xml");
    EXPECT_TRUE(QFile::exists(root + "conf.cdi"));
    const QByteArray conf = readAll(root + "conf.xml");
    EXPECT_TRUE(conf.contains("<LevelID>5</LevelID>"));
    // Tile (22, 11) sits at row 0x0B and column 0x16.
    EXPECT_EQ(readAll(root + "_alllayers/L05/R0000000B/C00000016.jpg"),
              readAll(tilePath(t.mapType, 22, 11, 5)));
    // Only the cached rows 11 and 12 get folders, R0000000B and R0000000C.
    EXPECT_EQ(QDir(root + "_alllayers/L05").entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"R0000000B", "R0000000C"}));
    EXPECT_EQ(QDir(root + "_alllayers/L05/R0000000C").entryList(QDir::Files),
              (QStringList{"C00000014.jpg", "C00000015.jpg", "C00000016.jpg"}));
    EXPECT_FALSE(QDir(root + "_alllayers/L06").exists());  // no tiles cached at level 6
}

// A source that served PNG where the catalogue says JPEG: the download stored *.png, and the
// merge and every export find those tiles.
TEST_F(ExportFixture, TilesStoredUnderAnotherImageExtensionAreFoundByTheMergeAndEveryExport) {
    const MergeTask t = task(MapType::GoogleSatellite, areaOf(kCorners, 5), {5});
    std::map<std::pair<int, int>, QByteArray> stored;
    for (int y = 11; y <= 12; ++y) {
        for (int x = 20; x <= 22; ++x) {
            PixelImage image{kTile, kTile, 3, {}};
            for (int i = 0; i < kTile * kTile; ++i) {
                // Red is x * 10: 200, 210 and 220 for columns 20 to 22, all within a byte.
                image.pixels.insert(image.pixels.end(), {static_cast<std::uint8_t>(x * 10), 100, 50});
            }
            const std::vector<std::uint8_t> png = encodePng(image);
            const QString path = QString::fromStdString(
                tileFilePath(mainLayerFolder(m_tiles.toStdString(), t.mapType), Tile{x, y, 5}, 0, ".png"));
            QDir().mkpath(QFileInfo(path).path());
            stored[{x, y}] =
                QByteArray(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
            writeFile(path, stored[{x, y}]);
        }
    }
    struct Case {
        ImageCombineType type;
        QString database;  // the database holding the tiles, if any
        QString copy;      // the copy of tile (22, 11), if any
    };
    const Case cases[] = {
        {ImageCombineType::MBTiles, m_out + "/demo_MBTiles/demo.mbtiles", {}},
        {ImageCombineType::MBTilesEx, m_out + "/demo_MBTilesEx/demo.mbtiles", {}},
        {ImageCombineType::OruxMaps, m_out + "/demo_OruxMaps/OruxMapsImages.db", {}},
        {ImageCombineType::RMaps, m_out + "/demo_RMaps/demo.sqlitedb", {}},
        // The Google Earth copy keeps its extension, which its overlay names.
        {ImageCombineType::GoogleEarth, {}, m_out + "/demo_L5/5/22/11.png"},
        // The ArcGIS cache keeps the extension its description names.
        {ImageCombineType::ArcGIS, {}, arcGisTilePath(m_out + "/demo_ArcGIS瓦片/", 22, 11, 5, ".jpg")},
        {ImageCombineType::GeoTif, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        Events events;
        const MergeResult result = run(t, c.type, events);
        // complete() is stricter than succeeded(): no tile may be missing either, and the count of
        // missing tiles is printed on failure.
        ASSERT_TRUE(result.complete()) << failuresOf(result) << result.missingTiles() << " missing";
        if (!c.database.isEmpty()) {
            Database db(c.database, Database::Mode::ReadOnly);
            // The MBTilesEx layout holds the tile rows in its map table rather than in a tiles
            // table.
            const bool shared = c.type == ImageCombineType::MBTilesEx;
            EXPECT_EQ(number(db, shared ? "SELECT COUNT(*) FROM map" : "SELECT COUNT(*) FROM tiles"), 6);
        }
        if (!c.copy.isEmpty()) {
            EXPECT_EQ(readAll(c.copy), stored.at({22, 11}));
        }
        if (c.type == ImageCombineType::GoogleEarth) {
            EXPECT_TRUE(readAll(m_out + "/demo_L5/demo5.kml").contains("<href>5/22/11.png</href>"));
        }
        if (c.type == ImageCombineType::GeoTif) {
            GdalDataset image = openImage(m_out + "/demo_L5/demo.tif");
            ASSERT_TRUE(image);
            std::uint8_t red = 0;
            // Pixel (35, 3) is 2 tiles plus 3 pixels across from column 20 and 3 pixels down in
            // row 11, which places it inside tile (22, 11).
            ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(image.get(), 1), GF_Read, 2 * kTile + 3, 3, 1, 1, &red,
                                   1, 1, GDT_Byte, 0, 0),
                      CE_None);
            EXPECT_EQ(red, 220);  // tile (22, 11), not the black of a missing tile
        }
    }
}

using cli::testing::CliRun;

// The exit status of korvane-cli merge and export says whether the output is whole: 1 and
// nothing written (an earlier output kept) when a level has no tile in the cache, 3 with a
// line per level when tiles are missing, 0 when none is.
TEST_F(ExportFixture, CliExitStatusSaysWhetherTheOutputIsWhole) {
    const MergeTask t = task(MapType::GoogleRoadMap, areaOf(kCorners, 5), {5});
    const std::string file = saveTask(t);
    const std::string out = m_out.toStdString();
    const std::string noTiles =
        noTilesText(5, QString::fromStdString(mainLayerFolder(m_tiles.toStdString(), t.mapType)))
            .toStdString();
    struct Case {
        const char* command;
        const char* format;
        QString output;
    };
    const Case cases[] = {
        {"merge", "tif", m_out + "/demo_L5/demo.tif"},
        {"merge", "jpg", m_out + "/demo_L5/demo.jpg"},
        {"export", "mbtiles", m_out + "/demo_MBTiles/demo.mbtiles"},
        {"export", "mbtiles-ex", m_out + "/demo_MBTilesEx/demo.mbtiles"},
        {"export", "orux", m_out + "/demo_OruxMaps/OruxMapsImages.db"},
        {"export", "rmaps", m_out + "/demo_RMaps/demo.sqlitedb"},
        {"export", "kml", m_out + "/demo_L5/demo5.kml"},
        {"export", "arcgis", m_out + "/demo_ArcGIS瓦片/conf.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.format);
        // Both folders are cleared so that each format starts from an empty cache and no earlier
        // output.
        QDir(m_tiles).removeRecursively();
        QDir(m_out).removeRecursively();
        const std::vector<std::string> args = {"--task", file, "--format", c.format, "--out", out};

        const CliRun empty = cli::testing::run(c.command, args);
        EXPECT_EQ(empty.status, cli::kExitFailure) << empty.err;
        EXPECT_NE(empty.err.find(noTiles), std::string::npos) << empty.err;
        EXPECT_EQ(empty.out, "");
        // A failure on an empty cache must leave no file and no folder behind.
        EXPECT_TRUE(QDir(m_out).isEmpty()) << QDir(m_out).entryList().join(' ').toStdString();

        // Five of the six tiles are cached, which gives the partial status and the per-level
        // missing line.
        putTiles(t, 5, {{21, 11}});
        const CliRun partial = cli::testing::run(c.command, args);
        EXPECT_EQ(partial.status, cli::kExitPartial) << partial.err;
        EXPECT_NE(partial.err.find("level 5: 1 of 6 tiles missing"), std::string::npos) << partial.err;
        const QByteArray written = readAll(c.output);
        EXPECT_FALSE(written.isEmpty());

        // The cache emptied again: the run fails and the earlier output stays as it was.
        QDir(m_tiles).removeRecursively();
        // A failing run must leave the partial output from the step before untouched.
        EXPECT_EQ(cli::testing::run(c.command, args).status, cli::kExitFailure);
        EXPECT_EQ(readAll(c.output), written);

        putTiles(t, 5);
        const CliRun whole = cli::testing::run(c.command, args);
        EXPECT_EQ(whole.status, cli::kExitOk) << whole.err;
        // A whole run prints nothing to the error stream.
        EXPECT_EQ(whole.err, "");
    }
}

// Runs the export subcommand through the in-process CLI runner with the given arguments.
CliRun runExport(const std::vector<std::string>& args) {
    return cli::testing::run("export", args);
}

TEST_F(ExportFixture, CliExportsATaskAndChecksItsArguments) {
    const MergeTask t = task(MapType::GoogleRoadMap, areaOf(kCorners, 5), {5});
    putTiles(t, 5);
    // The task file is built here directly, the same way saveTask builds it, so that its profile
    // can be changed and saved again for the no-area case.
    ProfileStore store(m_dir.path() + "/profiles");
    TaskProfile profiles;
    profiles.setName("demo");
    profiles.setDirectory(m_tiles);
    profiles.setCoordinates(t.coordinates);
    profiles.setMapTypeIndex(ordinal(MapType::GoogleRoadMap));
    profiles.setTileSize(kTile);
    profiles.setZoomLevels(t.zoomLevels);
    store.save(profiles);
    const std::string file = store.fileName(profiles.name()).toStdString();
    const std::string out = m_out.toStdString();

    struct Ok {
        const char* format;
        std::string printed;
    };
    // Each format prints the paths of its outputs, one per line. ArcGIS prints its folder without
    // a trailing slash.
    const Ok oks[] = {
        {"mbtiles", out + "/demo_MBTiles/demo.mbtiles\n"},
        {"orux", out + "/demo_OruxMaps/OruxMapsImages.db\n" + out + "/demo_OruxMaps/demo.otrk2.xml\n"},
        {"kml", out + "/demo_L5/demo5.kml\n"},
        {"arcgis", out + "/demo_ArcGIS瓦片\n"},
    };
    for (const Ok& ok : oks) {
        const CliRun run = runExport({"--task", file, "--format", ok.format, "--out", out});
        EXPECT_EQ(run.status, cli::kExitOk) << ok.format << ": " << run.err;
        EXPECT_EQ(run.out, ok.printed);
        EXPECT_EQ(run.err, "");
    }
    // The mbtiles file written in the loop above must hold all six cached tiles.
    Database db(m_out + "/demo_MBTiles/demo.mbtiles", Database::Mode::ReadOnly);
    EXPECT_EQ(number(db, "SELECT COUNT(*) FROM tiles"), 6);

    struct Row {
        std::vector<std::string> args;
        int status;
        std::string errPart;
    };
    // Each row gives arguments that must fail as a usage error, along with a part of the message
    // that names the fault.
    const Row rows[] = {
        {{"--task", file}, cli::kExitUsage, "--format"},
        {{"--format", "mbtiles"}, cli::kExitUsage, "--task"},
        {{"--task", file, "--format", "tif"}, cli::kExitUsage, "tif"},
        {{"--task", file, "--format", "kml", "--zooms", "6", "--out", out}, cli::kExitUsage, "zoom level 6"},
        {{"--task", file, "--format", "kml", "--zooms", "x"}, cli::kExitUsage, "x"},
        {{"--task", file, "--format", "rmaps", "--set", "NoSuchKey=1", "--out", out},
         cli::kExitUsage,
         "NoSuchKey"},
        {{"--task", file, "--format", "rmaps", "extra"}, cli::kExitUsage, "positional"},
        {{"--task", m_dir.path().toStdString() + "/none.vpx", "--format", "rmaps"},
         cli::kExitUsage,
         "none.vpx"},
    };
    for (const Row& row : rows) {
        const CliRun run = runExport(row.args);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_NE(run.err.find(row.errPart), std::string::npos) << run.err;
    }

    // A task without an area fails its export (status 1), it is no bad command line.
    profiles.setCoordinates("");
    store.save(profiles);
    const CliRun noArea = runExport({"--task", file, "--format", "mbtiles", "--out", out});
    EXPECT_EQ(noArea.status, cli::kExitFailure) << noArea.err;
    EXPECT_NE(noArea.err.find("the task has no area"), std::string::npos) << noArea.err;
}

}  // namespace
}  // namespace korvane
