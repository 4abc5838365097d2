// korvane-cli merges and exports killed with SIGKILL at random moments: the output under its
// final name is always either the earlier complete one or the new complete one, never a part
// of one, and the next run succeeds without any cleaning up by hand.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "config/profile_store.h"
#include "config/task_profile.h"
#include "core/map_source.h"
#include "export/gdal_writer.h"
#include "export/output_file.h"
#include "export/tile_decoder.h"
#include "io/sqlite.h"
#include "io/tile_cache_layout.h"
#include "tile_cache_fixture.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;

constexpr MapType kMap = MapType::GoogleRoadMap;  // PNG tiles
constexpr int kKills = 4;

QByteArray hashOf(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&in);
    return hash.result();
}

// Hidden temporary files anywhere under `folder`.
QStringList temporariesUnder(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (isTemporaryOutputName(it.fileName())) {
            found << it.filePath();
        }
    }
    return found;
}

class KillSafetyTest : public testutil::TileCacheFixture {
protected:
    void SetUp() override {
        TileCacheFixture::SetUp();
        m_home = m_dir.path() + "/home";
        QDir().mkpath(m_home);
        m_random.seed(std::random_device{}());
    }

    // Tiles (x1..x2, y1..y2) at zoom z, every one a link to the same file of `bytes`.
    void putTiles(int z, int x1, int y1, int x2, int y2, const QByteArray& bytes) const {
        const QString first = m_dir.path() + QString("/tile%1.png").arg(z);
        QFile file(first);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        for (int x = x1; x <= x2; ++x) {
            for (int y = y1; y <= y2; ++y) {
                const std::string path = tileFilePath(mainLayerFolder(m_tiles.toStdString(), kMap),
                                                      Tile{x, y, static_cast<std::int8_t>(z)}, 0, ".png");
                const QString name = QString::fromStdString(path);
                QDir().mkpath(QFileInfo(name).path());
                ASSERT_EQ(::link(QFile::encodeName(first).constData(), path.c_str()), 0) << path;
            }
        }
    }

    // Saves the task of the rectangle (x1, y1)..(x2, y2) at zoom z into `folder`; returns its
    // file.
    std::string saveTask(const QString& folder, const QString& name, int z, int x1, int y1, int x2,
                         int y2) const {
        ProfileStore store(m_dir.path() + "/" + folder);
        TaskProfile profile;
        profile.setName(name);
        profile.setDirectory(m_tiles);
        profile.setCoordinates(testutil::areaOf({{x1, y1}, {x2, y2}}, z));
        profile.setMapTypeIndex(ordinal(kMap));
        profile.setTileSize(256);
        ZoomLevelArray levels{};
        levels[static_cast<std::size_t>(z)] = true;
        profile.setZoomLevels(levels);
        store.save(profile);
        return store.fileName(name).toStdString();
    }

    // The task named `name` of a square of side x side tiles at zoom z, all stored. Exports
    // store the bytes as they are: a PNG signature and some padding do.
    QString exportTask(const QString& name, int z, int side) const {
        constexpr int kFirst = 1000;
        const int last = kFirst + side - 1;
        putTiles(z, kFirst, kFirst, last, last, QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(8000, 'p'));
        return QString::fromStdString(saveTask("profiles", name, z, kFirst, kFirst, last, last));
    }

    void start(QProcess& process, const QStringList& arguments) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("KORVANE_HOME", m_home);
        environment.insert("KORVANE_NO_KEYRING", "1");
        process.setProcessEnvironment(environment);
        process.start(KORVANE_CLI_PATH, arguments);
        ASSERT_TRUE(process.waitForStarted(10'000)) << process.errorString().toStdString();
    }

    // Runs korvane-cli to its end; returns how long it took.
    std::chrono::milliseconds runToEnd(const QStringList& arguments) const {
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        start(process, arguments);
        EXPECT_TRUE(process.waitForFinished(120'000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return std::chrono::milliseconds(timer.elapsed());
    }

    // Starts korvane-cli and kills it after a random share of `duration` (a kill may land
    // after its end too, which must be just as safe).
    void killSomewhereIn(const QStringList& arguments, std::chrono::milliseconds duration) {
        std::uniform_int_distribution<long> delay(0, duration.count() * 11 / 10);
        QProcess process;
        start(process, arguments);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(m_random)));
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        ASSERT_TRUE(process.waitForFinished(10'000));
    }

    QString m_home;
    std::mt19937 m_random;
};

// A PNG tile of noise, slow enough to decode that a merge of a few hundred takes a while.
QByteArray noiseTile() {
    PixelImage image{256, 256, 3, std::vector<std::uint8_t>(256 * 256 * 3)};
    std::mt19937 random(7);
    for (std::uint8_t& value : image.pixels) {
        value = static_cast<std::uint8_t>(random());
    }
    const std::vector<std::uint8_t> bytes = encodePng(image);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

TEST_F(KillSafetyTest, KilledMergesLeaveTheEarlierImageOrTheNewOne) {
    constexpr int z = 10;
    putTiles(z, 100, 100, 115, 115, noiseTile());
    const QString task = QString::fromStdString(saveTask("profiles", "merge", z, 100, 100, 115, 115));
    // The earlier image is one column narrower, under the same name.
    const QString narrower = QString::fromStdString(saveTask("narrower", "merge", z, 100, 100, 114, 115));
    for (const QString format : {"tif", "bmp"}) {
        SCOPED_TRACE(format.toStdString());
        const QString out = m_out + "/" + format;
        const QString image = out + "/merge_L10/merge." + format;
        const QStringList merge = {"merge", "--task", task, "--format", format, "--out", out};
        const QStringList earlier = {"merge", "--task", narrower, "--format", format, "--out", out};
        runToEnd(earlier);
        const QByteArray before = hashOf(image);
        ASSERT_FALSE(before.isEmpty());
        const auto duration = runToEnd(merge);
        const QByteArray after = hashOf(image);
        ASSERT_NE(before, after);
        runToEnd(earlier);

        for (int kill = 0; kill < kKills; ++kill) {
            SCOPED_TRACE(kill);
            killSomewhereIn(kill % 2 == 0 ? merge : earlier, duration);
            const QByteArray now = hashOf(image);
            EXPECT_TRUE(now == before || now == after) << "a partial image under the final name";
        }
        runToEnd(merge);
        EXPECT_EQ(hashOf(image), after);
        EXPECT_TRUE(temporariesUnder(out).isEmpty()) << temporariesUnder(out).join(' ').toStdString();
        GdalDataset dataset = openImage(image);
        ASSERT_TRUE(dataset);
        EXPECT_EQ(GDALGetRasterXSize(dataset.get()), 16 * 256);
    }
}

TEST_F(KillSafetyTest, KilledDatabaseExportsLeaveNoPartialOrMalformedDatabase) {
    constexpr int z = 12;
    constexpr int side = 70;
    const QString task = exportTask("db", z, side);
    struct Case {
        const char* format;
        const char* file;
        const char* countSql;
    };
    const Case cases[] = {
        {"mbtiles", "/db_MBTiles/db.mbtiles", "SELECT COUNT(*) FROM tiles"},
        {"rmaps", "/db_RMaps/db.sqlitedb", "SELECT COUNT(*) FROM tiles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const QString out = m_out + "/" + c.format;
        const QString database = out + c.file;
        const QStringList exportArgs = {"export", "--task", task, "--format", c.format, "--out", out};
        const auto duration = runToEnd(exportArgs);
        const auto count = [&] {
            sqlite::Database db(database, sqlite::Database::Mode::ReadWrite);  // rolls a journal back
            sqlite::Statement check(db, "PRAGMA integrity_check");
            EXPECT_TRUE(check.step());
            EXPECT_EQ(check.columnText(0).toStdString(), "ok");
            sqlite::Statement tiles(db, c.countSql);
            return tiles.step() ? tiles.columnInt64(0) : -1;
        };
        ASSERT_EQ(count(), side * side);
        for (int kill = 0; kill < kKills; ++kill) {
            SCOPED_TRACE(kill);
            // Every other kill lands in the building of a new database, the others in adding
            // to the existing one.
            const bool fresh = kill % 2 == 0;
            if (fresh) {
                QDir(out).removeRecursively();
            }
            const bool existed = QFile::exists(database);
            killSomewhereIn(exportArgs, duration);
            if (!QFile::exists(database)) {
                EXPECT_FALSE(existed) << "the existing database was lost";
                continue;
            }
            // A new database shows only complete; an added-to one keeps every earlier tile.
            EXPECT_EQ(count(), side * side);
        }
        runToEnd(exportArgs);
        EXPECT_EQ(count(), side * side);
        EXPECT_TRUE(temporariesUnder(out).isEmpty()) << temporariesUnder(out).join(' ').toStdString();
    }
}

// OruxMaps lists a map by its calibration file and reads the tiles from the database beside it:
// a killed export must leave both or neither, never a map without its tiles or tiles without
// their map.
TEST_F(KillSafetyTest, KilledOruxMapsExportsLeaveTheDatabaseAndItsCalibrationTogether) {
    constexpr int z = 12;
    constexpr int side = 70;
    const QString task = exportTask("orux", z, side);
    const QString out = m_out + "/orux";
    const QString database = out + "/orux_OruxMaps/OruxMapsImages.db";
    const QString calibration = out + "/orux_OruxMaps/orux.otrk2.xml";
    const QStringList exportArgs = {"export", "--task", task, "--format", "orux", "--out", out};
    const auto checkComplete = [&] {
        sqlite::Database db(database, sqlite::Database::Mode::ReadWrite);
        sqlite::Statement tiles(db, "SELECT COUNT(*) FROM tiles");
        ASSERT_TRUE(tiles.step());
        EXPECT_EQ(tiles.columnInt64(0), side * side);
        QFile file(calibration);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().endsWith("</MapCalibration></OruxTracker>\r\n"));
    };
    const auto duration = runToEnd(exportArgs);
    checkComplete();
    for (int kill = 0; kill < 2 * kKills; ++kill) {
        SCOPED_TRACE(kill);
        QDir(out).removeRecursively();
        killSomewhereIn(exportArgs, duration);
        const bool hasDatabase = QFile::exists(database);
        EXPECT_EQ(QFile::exists(calibration), hasDatabase)
            << "a map without its tiles or tiles without their map";
        if (hasDatabase) {
            checkComplete();
        }
    }
    runToEnd(exportArgs);
    checkComplete();
    // Nothing hidden is left: no temporary files, no temporary folders of killed runs.
    const QStringList hidden = QDir(out).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_TRUE(std::none_of(hidden.begin(), hidden.end(), [](const QString& name) {
        return name.startsWith('.');
    })) << hidden.join(' ').toStdString();
    EXPECT_TRUE(temporariesUnder(out).isEmpty()) << temporariesUnder(out).join(' ').toStdString();
}

}  // namespace
}  // namespace korvane
