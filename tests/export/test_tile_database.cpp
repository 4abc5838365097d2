/*
 * Tests the tile database writers (MBTiles, MBTiles with shared images, RMaps and OruxMaps), their
 * coordinate and text formulas, and the read-ahead that feeds tiles to an export. A writer is
 * opened on a file in a temporary folder and fed tiles with writeData, where a trailing true marks
 * the last tile of a level. Then it is finished or destroyed, and the SQLite file is reopened
 * read-only and queried through the fixture's text, number and column helpers. Most tiles are only
 * signature bytes plus an id, because the writers store bytes as given. A real PNG is encoded only
 * where GDAL must decode the tiles.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "config/profile_text.h"
#include "core/error.h"
#include "core/tile_math.h"
#include "export/gdal_writer.h"
#include "export/mbtiles_writer.h"
#include "export/orux_writer.h"
#include "export/rmaps_writer.h"
#include "export/tile_database.h"
#include "export/tile_decoder.h"
#include "export/tile_read_ahead.h"
#include "io/sqlite.h"

namespace korvane {
namespace {

using sqlite::Database;
using sqlite::Statement;

// Tile files are stored as they are, so a tile only needs the first bytes of its format.
QByteArray jpegTile(int id) {
    // The signature is followed by the decimal id, so each id gives different bytes. For example,
    // jpegTile(12) is the 4 JPEG bytes then "12".
    return QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray::number(id);
}
QByteArray pngTile(int id) {
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray::number(id);
}

// 116.2..116.6 east, 39.7..40.1 north.
const LatLngBound kBeijing{{40.1, 116.6}, {39.7, 116.2}};

class TileDatabaseTest : public ::testing::Test {
protected:
    // The folder name has a space in it and does not exist until a writer or a test creates it.
    QString path(const QString& name) const { return m_dir.path() + "/out folder/" + name; }

    // "<no row>" and -1 make an empty result show up as a readable mismatch instead of an error.
    static std::string text(Database& db, const std::string& sql) {
        Statement query(db, sql);
        return query.step() ? query.columnText(0).toStdString() : std::string("<no row>");
    }
    static std::int64_t number(Database& db, const std::string& sql) {
        Statement query(db, sql);
        return query.step() ? query.columnInt64(0) : -1;
    }
    // Collects the first column of every row, in the query's order.
    static std::vector<std::string> column(Database& db, const std::string& sql) {
        Statement query(db, sql);
        std::vector<std::string> values;
        while (query.step()) {
            values.push_back(query.columnText(0).toStdString());
        }
        return values;
    }

    QTemporaryDir m_dir;
};

TEST(MbTilesFormulas, RowsCountFromTheSouthAndNumbersReadBackExactly) {
    // The MBTiles row is 2^z - 1 - y. Here 4 - 1 - 1 = 2 at z = 2, and at z = 21 the top row 0
    // becomes 2^21 - 1.
    EXPECT_EQ(mbTilesRow(1, 2), 2);
    EXPECT_EQ(mbTilesRow(0, 0), 0);
    EXPECT_EQ(mbTilesRow(0, 21), (1 << 21) - 1);
    EXPECT_EQ(mbTilesCenterText(kBeijing, 10), "116.4,39.9,10");  // not a float's 116.399993896484
    // Midpoint of the longitudes: (116.615 + 116.2) / 2 = 116.4075. Both latitudes are 40, and
    // trailing zeros are dropped.
    EXPECT_EQ(mbTilesCenterText({{40.0, 116.615}, {40.0, 116.2}}, 3), "116.4075,40,3");
    struct Case {
        LatLngBound bounds;
        const char* text;
    };
    // The text is west, south, east, north. In the second case the longitudes are -1.00001 and
    // -0.0, and the latitudes are -10.99999 and -10.00001, so -0.0 becomes "0" as the east edge.
    const Case cases[] = {
        {kBeijing, "116.2,39.7,116.6,40.1"},
        // West, south, east, north whichever corners are given; no sign on a zero.
        {{{-10.99999, -1.00001}, {-10.00001, -0.0}}, "-1.00001,-10.99999,0,-10.00001"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mbTilesBoundsText(c.bounds).toStdString(), c.text);
    }
    // Tile edges keep every digit: the text reads back as the very same numbers.
    const LatLng northEast = tileToLatLng(13497, 6203, 14);
    const LatLng southWest = tileToLatLng(13489, 6210, 14);
    // The texts of real tile edges must parse back to exactly the same doubles, so no digits may
    // be lost in formatting.
    const QStringList fields = mbTilesBoundsText({northEast, southWest}).split(',');
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields[0].toDouble(), southWest.lng);
    EXPECT_EQ(fields[1].toDouble(), southWest.lat);
    EXPECT_EQ(fields[2].toDouble(), northEast.lng);
    EXPECT_EQ(fields[3].toDouble(), northEast.lat);
}

TEST_F(TileDatabaseTest, GdalReadsTheMbTilesAtTheFullSizeOfItsTiles) {
    // The rectangle of tiles is given by its outer edges, as the export gives it.
    struct Case {
        int z;
        int x0;
        int y0;
        int columns;
        int rows;
    };
    // The expected raster is columns * 256 by rows * 256, for zooms from 10 up to 21.
    const Case cases[] = {
        {10, 840, 385, 5, 5},
        {14, 13489, 6203, 8, 7},  // 2048 x 1792
        {18, 215829, 99255, 8, 7},
        {21, 1726635, 794044, 3, 2},
    };
    // A real uniform grey PNG, because GDAL has to decode the tiles to size the raster.
    PixelImage image{256, 256, 3, std::vector<std::uint8_t>(256 * 256 * 3, 90)};
    const std::vector<std::uint8_t> png = encodePng(image);
    const QByteArray tile(reinterpret_cast<const char*>(png.data()), static_cast<qsizetype>(png.size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        const QString file = path(QString("full%1.mbtiles").arg(c.z));
        {
            MbTilesWriter writer(file);
            for (int y = c.y0; y < c.y0 + c.rows; ++y) {
                for (int x = c.x0; x < c.x0 + c.columns; ++x) {
                    writer.writeData(x, y, c.z, tile);
                }
            }
            // The corners are the outer tile edges. x0 + columns is the right edge of the last
            // column, and y0 + rows the bottom edge of the last row.
            writer.finishAtlasCreation(
                {tileToLatLng(c.x0 + c.columns, c.y0, c.z), tileToLatLng(c.x0, c.y0 + c.rows, c.z)});
        }
        GdalDataset dataset = openImage(file);
        ASSERT_TRUE(dataset) << lastGdalError();
        EXPECT_EQ(GDALGetRasterXSize(dataset.get()), c.columns * 256);
        EXPECT_EQ(GDALGetRasterYSize(dataset.get()), c.rows * 256);
    }
}

TEST_F(TileDatabaseTest, MbTilesStoresFlippedRowsAndNineMetadataRows) {
    {
        MbTilesWriter writer(path("a.mbtiles"), "北京 2024");
        writer.writeData(3, 1, 2, jpegTile(1));
        writer.writeData(0, 0, 0, jpegTile(2));
        writer.writeData(5, 6, 4, pngTile(3), true);
        writer.finishAtlasCreation(kBeijing);
    }
    Database db(path("a.mbtiles"), Database::Mode::ReadOnly);
    // Flipped rows: y = 1 at z = 2 gives 2, y = 0 at z = 0 gives 0, and y = 6 at z = 4 gives 16 -
    // 1 - 6 = 9.
    EXPECT_EQ(number(db, "SELECT tile_row FROM tiles WHERE zoom_level = 2 AND tile_column = 3"), 2);
    EXPECT_EQ(number(db, "SELECT tile_row FROM tiles WHERE zoom_level = 0 AND tile_column = 0"), 0);
    EXPECT_EQ(number(db, "SELECT tile_row FROM tiles WHERE zoom_level = 4 AND tile_column = 5"), 9);
    Statement blob(db, "SELECT tile_data FROM tiles WHERE zoom_level = 2");
    ASSERT_TRUE(blob.step());
    EXPECT_EQ(blob.columnBlob(0), jpegTile(1));

    const std::vector<std::string> names = {"bounds", "center",  "minzoom",     "maxzoom", "name",
                                            "type",   "version", "description", "format"};
    // Exactly these nine rows, in this order of insertion.
    EXPECT_EQ(column(db, "SELECT name FROM metadata ORDER BY rowid"), names);
    auto meta = [&](const std::string& name) {
        return text(db, "SELECT value FROM metadata WHERE name = '" + name + "'");
    };
    EXPECT_EQ(meta("bounds"), "116.2,39.7,116.6,40.1");
    // The centre is the midpoint of kBeijing. Its zoom field is 0 here, the lowest zoom written.
    EXPECT_EQ(meta("center"), "116.4,39.9,0");
    EXPECT_EQ(meta("minzoom"), "0");
    // The highest zoom written is the tile at z = 4, and the lowest is the tile at z = 0.
    EXPECT_EQ(meta("maxzoom"), "4");
    EXPECT_EQ(meta("type"), "baselayer");
    EXPECT_EQ(meta("name"), "北京 2024");  // the task's name
    EXPECT_FALSE(meta("version").empty());
    EXPECT_EQ(meta("description").rfind("created on ", 0), 0u);
    EXPECT_TRUE(meta("description").ends_with(" by vendaplex"));
    // Readers decode by this row, so it follows the tiles (mostly JPEG here).
    EXPECT_EQ(meta("format"), "jpg");
}

TEST_F(TileDatabaseTest, MbTilesFormatFollowsTheTiles) {
    struct Case {
        QByteArray tile;
        std::string format;
    };
    // PNG bytes give "png" and JPEG bytes give "jpg". GIF bytes match neither and come out as
    // "png".
    const Case cases[] = {{pngTile(1), "png"}, {jpegTile(1), "jpg"}, {QByteArray("GIF89a"), "png"}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const QString file = path(QString("f%1.mbtiles").arg(++n));
        {
            MbTilesExWriter writer(file);
            writer.writeData(1, 1, 1, c.tile);
            writer.finishAtlasCreation(kBeijing);
        }
        {
            // A later export with no tiles of its own judges by the stored ones.
            MbTilesExWriter writer(file);
            writer.finishAtlasCreation(kBeijing);
        }
        Database db(file, Database::Mode::ReadOnly);
        EXPECT_EQ(text(db, "SELECT value FROM metadata WHERE name = 'format'"), c.format);
    }
}

TEST_F(TileDatabaseTest, MbTilesExSharesIdenticalImages) {
    const QByteArray blank = pngTile(0);
    {
        MbTilesExWriter writer(path("ex.mbtiles"));
        for (int i = 0; i < 1500; ++i) {
            // Columns run 0..49 and rows 0..29 at z = 10. The first 1000 tiles (rows 0..19) share
            // one blank image, and the other 500 are all different, so there are 501 images.
            writer.writeData(i % 50, i / 50, 10, i < 1000 ? blank : pngTile(i + 1), i == 1499);
        }
        writer.finishAtlasCreation(kBeijing);
    }
    Database db(path("ex.mbtiles"), Database::Mode::ReadOnly);
    EXPECT_EQ(number(db, "SELECT COUNT(*) FROM map"), 1500);
    EXPECT_EQ(number(db, "SELECT COUNT(*) FROM images"), 501);
    EXPECT_EQ(number(db, "SELECT COUNT(*) FROM tiles"), 1500);
    // Rows 0..19 flip to 1023..1004, so every blank position must point at one single tile_id.
    EXPECT_EQ(
        number(db, "SELECT COUNT(DISTINCT tile_id) FROM map WHERE tile_column < 50 AND tile_row > 1003"), 1);
    EXPECT_EQ(text(db, "SELECT value FROM metadata WHERE name = 'minzoom'"), "10");
    // The row of tile (7, 25): 2^10 - 1 - 25.
    Statement tile(db,
                   "SELECT tile_data, (SELECT tile_id FROM map WHERE tile_column = 7 AND tile_row = 998) "
                   "FROM tiles WHERE tile_column = 7 AND tile_row = 998");
    ASSERT_TRUE(tile.step());
    // Tile (7, 25) was written at i = 25 * 50 + 7 = 1257 as pngTile(1258). Its map entry must
    // carry the id of exactly those bytes.
    EXPECT_EQ(tile.columnBlob(0), pngTile(25 * 50 + 7 + 1));
    EXPECT_EQ(tile.columnText(1), MbTilesExWriter::tileId(pngTile(25 * 50 + 7 + 1)));
}

TEST(MbTilesEx, TileIdIsTheMd5OfTheRawBytes) {
    // These are the standard MD5 digests of the empty input and of "abc", in lowercase hex.
    EXPECT_EQ(MbTilesExWriter::tileId(QByteArray()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MbTilesExWriter::tileId("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // Bytes that are not text in any code page keep distinct digests.
    EXPECT_NE(MbTilesExWriter::tileId(QByteArray("\xFF\xFE", 2)),
              MbTilesExWriter::tileId(QByteArray("\xFF\xFD", 2)));
}

TEST_F(TileDatabaseTest, BatchesCommitEveryThousandRowsAndAtTheEndOfALevel) {
    {
        RMapsWriter writer(path("batches.sqlitedb"));
        for (int i = 0; i < 2500; ++i) {
            writer.writeData(i % 100, i / 100, 12, jpegTile(i));
            if (i == 999 || i == 1999) {
                // Each 1000th row commits, so nothing is pending after rows 1000 and 2000.
                EXPECT_EQ(writer.pendingRows(), 0) << i;
            }
        }
        EXPECT_EQ(writer.pendingRows(), 500);
        // A level of 999 tiles whose last tile is stored is committed at that tile.
        for (int i = 0; i < 999; ++i) {
            // The count runs across levels. The 500 left from zoom 12 reach 1000 at i = 499 and
            // commit. The last 499 are committed by the last-tile flag at i = 998.
            writer.writeData(i, 0, 13, jpegTile(i), i == 998);
        }
        EXPECT_EQ(writer.pendingRows(), 0);
        writer.writeData(0, 0, 14, jpegTile(0));
        EXPECT_EQ(writer.pendingRows(), 1);
        EXPECT_EQ(writer.droppedTiles(), 0);
        // Destroyed without a finish: the pending row is still written.
    }
    Database db(path("batches.sqlitedb"), Database::Mode::ReadOnly);
    // RMaps stores 17 - zoom, so zoom 12 is z = 5, zoom 13 is 4 and zoom 14 is 3.
    EXPECT_EQ(number(db, "SELECT COUNT(*) FROM tiles WHERE z = 5"), 2500);
    EXPECT_EQ(number(db, "SELECT COUNT(*) FROM tiles WHERE z = 4"), 999);
    EXPECT_EQ(number(db, "SELECT COUNT(*) FROM tiles WHERE z = 3"), 1);
}

TEST_F(TileDatabaseTest, RefusedBatchIsDroppedAndCountedWhileTheExportGoesOn) {
    {
        // A trigger stands in for a database that refuses a write (full disk, I/O error).
        QDir().mkpath(path(""));
        Database db(path("refuse.mbtiles"));
        // The trigger aborts any insert of column 1500, whatever batch it falls in.
        db.exec(
            "CREATE TABLE tiles (zoom_level integer, tile_column integer, tile_row integer, tile_data blob, "
            "PRIMARY KEY (zoom_level,tile_column,tile_row));"
            "CREATE TRIGGER refuse BEFORE INSERT ON tiles WHEN NEW.tile_column = 1500 "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    }
    {
        MbTilesWriter writer(path("refuse.mbtiles"));
        for (int i = 0; i < 2500; ++i) {
            writer.writeData(i, 0, 12, jpegTile(i));
        }
        writer.finishAtlasCreation(kBeijing);
        // Columns 0..999 commit as one batch. The batch that hits column 1500 loses its 501 rows
        // (1000..1500). A fresh batch then takes columns 1501..2499, 999 rows, which are stored at
        // the finish.
        EXPECT_EQ(writer.droppedTiles(), 501);
        EXPECT_NE(writer.lastError().indexOf("disk full"), -1);
    }
    Database db(path("refuse.mbtiles"), Database::Mode::ReadOnly);
    EXPECT_EQ(number(db, "SELECT COUNT(*) FROM tiles WHERE tile_column < 1000"), 1000);
    EXPECT_EQ(number(db, "SELECT COUNT(*) FROM tiles WHERE tile_column BETWEEN 1000 AND 1500"), 0);
    EXPECT_EQ(number(db, "SELECT COUNT(*) FROM tiles WHERE tile_column > 1500"), 999);
    // Metadata is still written after a dropped batch.
    EXPECT_EQ(text(db, "SELECT value FROM metadata WHERE name = 'maxzoom'"), "12");
}

TEST_F(TileDatabaseTest, UnreadableTileFileRaisesAndStoresNothing) {
    RMapsWriter writer(path("missing.sqlitedb"));
    // A missing tile file throws and adds no pending row. A readable file at the same position
    // adds one.
    EXPECT_THROW(writer.write(1, 2, 3, m_dir.path() + "/no such tile.png"), IoError);
    EXPECT_EQ(writer.pendingRows(), 0);
    QFile tile(m_dir.path() + "/tile 1.jpg");
    ASSERT_TRUE(tile.open(QIODevice::WriteOnly));
    tile.write(jpegTile(7));
    tile.close();
    writer.write(1, 2, 3, tile.fileName());
    EXPECT_EQ(writer.pendingRows(), 1);
}

TEST_F(TileDatabaseTest, RMapsInvertsZoomAndRecordsTheStoredRange) {
    struct Case {
        int zoom;
        int stored;
    };
    for (const Case c : {Case{17, 0}, Case{0, 17}, Case{18, -1}, Case{10, 7}}) {
        // Stored zoom is 17 - zoom: 17 gives 0, 0 gives 17, 18 gives -1 and 10 gives 7.
        EXPECT_EQ(RMapsWriter::storedZoom(c.zoom), c.stored) << c.zoom;
    }
    {
        RMapsWriter writer(path("r.sqlitedb"));
        for (int z = 10; z <= 12; ++z) {
            // Zooms 10..12 are stored as z = 7, 6 and 5, so info must read 5..7. Sorting on the
            // stored z lists zoom 12 first.
            writer.writeData(z, z + 1, z, jpegTile(z), true);
        }
        writer.updateTileMetaInfo();
    }
    Database db(path("r.sqlitedb"), Database::Mode::ReadOnly);
    EXPECT_EQ(column(db, "SELECT minzoom || ',' || maxzoom FROM info"), std::vector<std::string>{"5,7"});
    EXPECT_EQ(column(db, "SELECT x || ',' || y || ',' || z || ',' || s FROM tiles ORDER BY z"),
              (std::vector<std::string>{"12,13,5,0", "11,12,6,0", "10,11,7,0"}));
    EXPECT_EQ(text(db, "SELECT locale FROM android_metadata"), "zh_CN");
}

TEST_F(TileDatabaseTest, ExportingAgainAddsToTheFile) {
    for (int round = 0; round < 2; ++round) {
        auto mbtiles = createTileDatabase(TileDatabaseKind::MbTiles, path("again.mbtiles"), "t");
        auto rmaps = createTileDatabase(TileDatabaseKind::RMaps, path("again.sqlitedb"), "t");
        for (TileDatabase* writer : {mbtiles.get(), rmaps.get()}) {
            // The first tile is in both rounds with new content; the second is new each round.
            writer->writeData(1, 1, 3, jpegTile(100 + round));
            writer->writeData(2, 2, 3 + round, jpegTile(round), true);
            writer->finish(round == 0 ? kBeijing : LatLngBound{{1.0, 2.0}, {0.5, 1.5}});
        }
    }
    Database mb(path("again.mbtiles"), Database::Mode::ReadOnly);
    EXPECT_EQ(number(mb, "SELECT COUNT(*) FROM tiles"), 3);
    Statement kept(mb, "SELECT tile_data FROM tiles WHERE zoom_level = 3 AND tile_column = 1");
    ASSERT_TRUE(kept.step());
    EXPECT_EQ(kept.columnBlob(0), jpegTile(100));
    EXPECT_EQ(number(mb, "SELECT COUNT(*) FROM metadata"), 9);
    // Metadata is replaced, not appended: still nine rows. The round-1 bounds give west 1.5, south
    // 0.5, east 2 and north 1, and maxzoom 4 comes from round 1's tile at zoom 4.
    EXPECT_EQ(text(mb, "SELECT value FROM metadata WHERE name = 'bounds'"), "1.5,0.5,2,1");
    EXPECT_EQ(text(mb, "SELECT value FROM metadata WHERE name = 'maxzoom'"), "4");

    // One info row describing the whole database, not a stale first row from the first export.
    Database rm(path("again.sqlitedb"), Database::Mode::ReadOnly);
    EXPECT_EQ(number(rm, "SELECT COUNT(*) FROM tiles"), 3);
    // The zooms 3 and 4 written over both rounds are stored as 14 and 13, and one info row must
    // cover both.
    EXPECT_EQ(column(rm, "SELECT minzoom || ',' || maxzoom FROM info"), std::vector<std::string>{"13,14"});
}

TEST_F(TileDatabaseTest, OruxMapsStoresGivenOffsetsAndWritesTheCalibration) {
    const QString db = path("OruxMapsImages.db");
    {
        auto writer = createTileDatabase(TileDatabaseKind::OruxMaps, db, "Bei jing");
        // World bounds at level 1: the calibration clamps the latitude to the Mercator limit
        // ±85.0511, with 2x2 tiles of 256 making 512x512.
        writer->beginLevel({{60.0, 90.0}, {-60.0, -90.0}}, 1, 256);
        writer->writeData(0, 0, 1, pngTile(1));
        writer->writeData(1, 1, 1, pngTile(2), true);
        // The tile-aligned rectangle of columns 3370..3372 and rows 1551..1552, as an export
        // passes it.
        const LatLng nw = tileToLatLng(3370, 1551, 12);
        const LatLng se = tileToLatLng(3373, 1553, 12);
        // Passed as the north-east and south-west corners. Three columns and two rows of 512-pixel
        // tiles give 1536 x 1024.
        writer->beginLevel({{nw.lat, se.lng}, {se.lat, nw.lng}}, 12, 512);
        writer->writeData(2, 1, 12, pngTile(3), true);
        writer->finish(kBeijing);
    }
    Database tiles(db, Database::Mode::ReadOnly);
    // The x and y go into the table exactly as given to writeData.
    EXPECT_EQ(column(tiles, "SELECT x || ',' || y || ',' || z FROM tiles ORDER BY z, x"),
              (std::vector<std::string>{"0,0,1", "1,1,1", "2,1,12"}));

    // The calibration is written beside the database, named after the map name given to the
    // writer.
    QFile file(path("Bei jing.otrk2.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    ASSERT_TRUE(content.startsWith("\xEF\xBB\xBF"));
    ASSERT_TRUE(content.endsWith("</MapCalibration></OruxTracker>\r\n"));
    // Drop the 3-byte UTF-8 BOM and the final CRLF. The rest is four CRLF lines: a header, one
    // line per level and a closing line.
    const QList<QByteArray> lines = content.mid(3).chopped(2).split('\n');
    ASSERT_EQ(lines.size(), 4);
    for (const QByteArray& line : lines.mid(0, 3)) {
        EXPECT_TRUE(line.endsWith('\r'));
    }
    EXPECT_EQ(lines[0].chopped(1).toStdString(),
              R"(<?xml version="1.0" encoding="UTF-8"?>)"
              R"(<OruxTracker xmlns="http://oruxtracker.com/app/res/calibration" versionCode="3.0">)"
              R"(<MapCalibration layers="true" layerLevel="0"><MapName><![CDATA[Bei jing]]></MapName>)");
    EXPECT_EQ(lines[1].chopped(1).toStdString(),
              R"(<OruxTracker xmlns="http://oruxtracker.com/app/res/calibration" versionCode="2.1">)"
              R"(<MapCalibration layers="false" layerLevel="1"><MapName><![CDATA[Bei jing1]]></MapName>)"
              R"(<MapChunks xMax="2" yMax="2" datum="WGS84" projection="Mercator" img_height="256" )"
              R"(img_width="256"/><MapDimensions height="512" width="512" />)"
              R"(<MapBounds minLat="-85.051128779807" maxLat="85.051128779807" minLon="-180.000000000000" )"
              R"(maxLon="180.000000000000"/><CalibrationPoints>)"
              R"(<CalibrationPoint corner="TL" lon="-180.000000" lat="85.051129"/>)"
              R"(<CalibrationPoint corner="BR" lon="180.000000" lat="-85.051129"/>)"
              R"(<CalibrationPoint corner="TR" lon="180.000000" lat="85.051129"/>)"
              R"(<CalibrationPoint corner="BL" lon="-180.000000" lat="-85.051129"/>)"
              R"(</CalibrationPoints></MapCalibration></OruxTracker>)");
    const std::string level12 = lines[2].toStdString();
    EXPECT_NE(level12.find(R"(layerLevel="12"><MapName><![CDATA[Bei jing12]]></MapName>)"),
              std::string::npos);
    EXPECT_NE(
        level12.find(R"(<MapChunks xMax="3" yMax="2" datum="WGS84" projection="Mercator" )"
                     R"(img_height="512" img_width="512"/><MapDimensions height="1024" width="1536" />)"),
        std::string::npos)
        << level12;
    EXPECT_NE(level12.find(R"(<MapBounds minLat="39.842286020743" maxLat="39.977120098440" )"
                           R"(minLon="116.191406250000" maxLon="116.455078125000"/>)"),
              std::string::npos)
        << level12;
    EXPECT_EQ(lines[3].toStdString(), "</MapCalibration></OruxTracker>");
}

TEST_F(TileDatabaseTest, OruxMapsLevelCoversExactlyTheTilesOfItsRectangle) {
    struct Case {
        int z;
        int minCol, minRow, maxCol, maxRow;  // tiles of the level
        double inset;                        // rectangle inside the tiles' edges, in tiles
        std::string chunks;
    };
    const Case cases[] = {
        {12, 3370, 1551, 3372, 1552, 0.0, R"(xMax="3" yMax="2")"},
        {18, 215680, 99264, 215682, 99265, 0.0, R"(xMax="3" yMax="2")"},
        {18, 215680, 99264, 215682, 99265, 0.25, R"(xMax="3" yMax="2")"},
        {5, 26, 12, 26, 12, 0.0, R"(xMax="1" yMax="1")"},
        {5, 26, 12, 26, 12, 0.5, R"(xMax="1" yMax="1")"},
    };
    OruxMapsWriter writer(path("levels.db"), "m");
    for (const Case& c : cases) {
        const LatLng nw = tileToLatLng(c.minCol, c.minRow, c.z);
        const LatLng se = tileToLatLng(c.maxCol + 1, c.maxRow + 1, c.z);
        // Moves each edge inwards by `inset` of one tile. With inset 0.5 on a single tile, the
        // rectangle shrinks to the tile's centre.
        const double dLat = (nw.lat - se.lat) * c.inset / (c.maxRow - c.minRow + 1);
        const double dLng = (se.lng - nw.lng) * c.inset / (c.maxCol - c.minCol + 1);
        // Whether the rectangle is exact or inset, each level must still cover the whole tiles it
        // touches, with the same chunk counts.
        writer.addConfigLevel({{nw.lat - dLat, se.lng - dLng}, {se.lat + dLat, nw.lng + dLng}}, c.z, 256);
    }
    writer.finishAtlasCreation();
    QFile file(writer.calibrationFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // A header, five levels and a closing line, plus the empty piece after the last line break,
    // make 8.
    ASSERT_EQ(lines.size(), std::size(cases) + 3);  // first line, levels, last line, empty rest
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string line = lines[i + 1].toStdString();
        SCOPED_TRACE(line);
        const LatLng nw = tileToLatLng(c.minCol, c.minRow, c.z);
        EXPECT_NE(line.find("<MapChunks " + c.chunks), std::string::npos);
        // The TL corner must be the north-west edge of the tile, printed with six decimals, not
        // the inset corner.
        EXPECT_NE(
            line.find(
                QString::asprintf(R"(corner="TL" lon="%.6f" lat="%.6f")", nw.lng, nw.lat).toStdString()),
            std::string::npos);
    }
}

TEST_F(TileDatabaseTest, OruxMapsRefusesMapNamesThatLeaveTheFolder) {
    for (const char* name : {"../evil", "a/b", ".."}) {
        // Names with a slash, or made of "..", could place the calibration outside the output
        // folder, so they throw TaskNameError.
        EXPECT_THROW(OruxMapsWriter(path("o.db"), name), TaskNameError) << name;
    }
}

TEST_F(TileDatabaseTest, OpeningSomethingThatIsNoDatabaseFails) {
    QDir().mkpath(path(""));
    QFile file(path("text.mbtiles"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes of text: opening this as a database must throw, not overwrite it.
    file.write(QByteArray(4096, 'x'));
    file.close();
    EXPECT_THROW(MbTilesWriter{path("text.mbtiles")}, sqlite::DatabaseError);
}

TEST(TileReadAhead, HandsOverEachTileInTheWalkingOrderAndSkipsWhatIsLeftOut) {
    // Columns 10..14, rows 20..23: odd columns are left out, column 12 has no file, row 22
    // holds a folder where a tile should be.
    QTemporaryDir dir;
    // Rows 20..23, columns 10..14.
    const TileRange range{20, 23, 10, 14};
    for (int y = range.minRow; y <= range.maxRow; ++y) {
        for (int x = range.minCol; x <= range.maxCol; ++x) {
            const QString file = dir.path() + QString("/%1_%2").arg(x).arg(y);
            if (y == 22) {
                QDir().mkpath(file);
            } else if (x != 12) {
                QFile out(file);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(QByteArray::number(x * 100 + y));
            }
        }
    }
    const auto leftOut = [](int x) { return x % 2 == 1; };
    // The callback gives the file path of a position, or nullopt for a position the export leaves
    // out.
    TileReadAhead readAhead(range, [&](int x, int y) -> std::optional<QString> {
        if (leftOut(x)) {
            return std::nullopt;
        }
        return dir.path() + QString("/%1_%2").arg(x).arg(y);
    });
    for (int y = range.minRow; y <= range.maxRow; ++y) {
        for (int x = range.minCol; x <= range.maxCol; ++x) {
            SCOPED_TRACE(QString("%1,%2").arg(x).arg(y).toStdString());
            if (leftOut(x)) {
                continue;  // the export asks only for the positions it stores
            }
            const std::optional<TileReadAhead::Tile> tile = readAhead.take(x, y);
            ASSERT_TRUE(tile);
            EXPECT_EQ(tile->x, x);
            EXPECT_EQ(tile->y, y);
            EXPECT_TRUE(tile->error.empty()) << tile->error;
            // A missing file and a folder both give a tile with no bytes and an empty error.
            if (y == 22 || x == 12) {
                EXPECT_FALSE(tile->bytes) << "no tile file there";
            } else {
                ASSERT_TRUE(tile->bytes);
                EXPECT_EQ(*tile->bytes, QByteArray::number(x * 100 + y));
            }
        }
    }
    // Column 15 is past maxCol, so there is no tile.
    EXPECT_FALSE(readAhead.take(range.maxCol + 1, range.maxRow)) << "past the range";
}

TEST(TileReadAhead, StopsAtItsBoundAndWhenTheExportEndsEarly) {
    // Far more tiles than the read-ahead holds: taking a few and dropping it (a cancelled
    // export) must end its thread at once, and the tiles taken must still be the right ones.
    QTemporaryDir dir;
    QFile out(dir.path() + "/tile");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("tile bytes");
    out.close();
    const TileRange range{0, 99, 0, 99};
    // Atomic, because the callback may run on the read-ahead's own thread.
    std::atomic<int> reads{0};
    {
        TileReadAhead readAhead(range, [&](int, int) -> std::optional<QString> {
            ++reads;
            return dir.path() + "/tile";
        });
        for (int x = 0; x < 5; ++x) {
            const auto tile = readAhead.take(x, 0);
            ASSERT_TRUE(tile && tile->bytes);
            EXPECT_EQ(tile->x, x);
        }
        // Passing over positions drops their tiles.
        const auto later = readAhead.take(3, 1);
        ASSERT_TRUE(later);
        EXPECT_EQ(later->x, 3);
        EXPECT_EQ(later->y, 1);
    }
    // The reads stay within kMaxTiles plus a small margin, far below the 10,000 positions, so the
    // thread stopped when the read-ahead was destroyed.
    EXPECT_LE(reads.load(), static_cast<int>(TileReadAhead::kMaxTiles) + 110);
}

}  // namespace
}  // namespace korvane
