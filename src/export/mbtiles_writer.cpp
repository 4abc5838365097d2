/*
 * Writes tiles into MBTiles databases through SQLite and completes them with metadata. Each writer
 * creates its schema in its constructor and prepares its insert statements once. insertRow stores
 * one tile with its column, south-counted row and zoom, and records the tile's encoding.
 * finishAtlasCreation reads the zoom range back from the stored tiles and writes all metadata rows
 * in one transaction, so it belongs after the last tile.
 */
#include "export/mbtiles_writer.h"

#include <algorithm>
#include <cmath>
#include <span>

#include <QCryptographicHash>
#include <QDateTime>
#include <QLocale>

namespace korvane {
namespace {

constexpr const char* kMbTilesSchema =
    "CREATE TABLE IF NOT EXISTS tiles (zoom_level integer, tile_column integer, tile_row integer, "
    "tile_data blob, PRIMARY KEY (zoom_level,tile_column,tile_row));"
    "CREATE INDEX IF NOT EXISTS tiles_idx on tiles (zoom_level, tile_column, tile_row);"
    "CREATE TABLE IF NOT EXISTS metadata (name text, value text);"
    "CREATE UNIQUE INDEX IF NOT EXISTS metadata_idx ON metadata (name);";

// OR IGNORE keeps a tile already stored at the same zoom, column and row, so a second export over
// the same file does not replace it.
constexpr const char* kMbTilesInsert =
    "INSERT OR IGNORE INTO tiles (tile_column,tile_row,zoom_level,tile_data) "
    "VALUES(:tile_column,:tile_row,:zoom_level,:tile_data)";

constexpr const char* kMbTilesExSchema =
    "CREATE TABLE IF NOT EXISTS map(zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, "
    "tile_id TEXT, PRIMARY KEY(zoom_level,tile_column,tile_row));"
    "CREATE TABLE IF NOT EXISTS metadata (name text, value text);"
    "CREATE UNIQUE INDEX IF NOT EXISTS metadata_idx  ON metadata (name);"
    "CREATE TABLE IF NOT EXISTS images (tile_data BLOB, tile_id TEXT, PRIMARY KEY(tile_id));"
    "CREATE INDEX IF NOT EXISTS images_idx on images (tile_id);"
    "CREATE VIEW IF NOT EXISTS tiles AS SELECT map.zoom_level AS zoom_level, map.tile_column AS "
    "tile_column, map.tile_row AS tile_row,images.tile_data AS tile_data FROM map JOIN images ON "
    "images.tile_id = map.tile_id;";

constexpr const char* kMbTilesExInsertMap =
    "INSERT OR IGNORE INTO map(tile_column,tile_row,zoom_level,tile_id) "
    "VALUES (:tile_column,:tile_row,:zoom_level,:tile_id);";
// OR IGNORE skips content already stored under the same digest, so identical tiles share one image
// row.
constexpr const char* kMbTilesExInsertImage =
    "INSERT OR IGNORE INTO images(tile_data,tile_id) VALUES (:tile_data,:tile_id);";

// The unique index on name makes OR REPLACE overwrite a row of the same name instead of adding a
// second one.
constexpr const char* kMetadataInsert = "INSERT OR REPLACE INTO metadata(name,value) VALUES (:name,:value);";
constexpr const char* kMinZoom = "SELECT MIN(zoom_level) AS zoom_level FROM tiles LIMIT 1;";
constexpr const char* kMaxZoom = "SELECT MAX(zoom_level) AS zoom_level FROM tiles LIMIT 1;";
constexpr const char* kStoredTile = "SELECT tile_data FROM tiles LIMIT 1;";

#ifdef KORVANE_VERSION
constexpr const char* kProgramVersion = KORVANE_VERSION;
#else
constexpr const char* kProgramVersion = "0.1.0";
#endif

// A zoom level query over the tiles; an empty database reads as level 0.
std::int64_t zoomQuery(sqlite::Database& db, const char* sql) {
    sqlite::Statement query(db, sql);
    return query.step() ? query.columnInt64(0) : 0;
}

QString formatName(ImageType type) {
    return type == ImageType::Jpg ? QStringLiteral("jpg") : QStringLiteral("png");
}

ImageType detect(const QByteArray& bytes) {
    return detectImageType(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// The shortest decimal text that reads back as the same double: a reader that takes the
// bounds for the extent meets the tile edges themselves, not a rounding of them.
QString exactNumber(double value) {
    // "+ 0.0" turns a negative zero into zero, which prints without a sign.
    return QString::number(value + 0.0, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

QString mbTilesCenterText(const LatLngBound& bounds, int minZoom) {
    // A plain midpoint of the two corners, so which corner holds which value does not matter.
    const double lng = (bounds.northEast.lng + bounds.southWest.lng) / 2;
    const double lat = (bounds.northEast.lat + bounds.southWest.lat) / 2;
    // A position to show first, not an edge: 15 significant digits read well and are far
    // below a pixel.
    return QString::number(lng + 0.0, 'g', 15) + ',' + QString::number(lat + 0.0, 'g', 15) + ',' +
           QString::number(minZoom);
}

QString mbTilesBoundsText(const LatLngBound& bounds) {
    // min and max make the text independent of which corner holds which value.
    const double west = std::min(bounds.northEast.lng, bounds.southWest.lng);
    const double east = std::max(bounds.northEast.lng, bounds.southWest.lng);
    const double south = std::min(bounds.northEast.lat, bounds.southWest.lat);
    const double north = std::max(bounds.northEast.lat, bounds.southWest.lat);
    return exactNumber(west) + ',' + exactNumber(south) + ',' + exactNumber(east) + ',' + exactNumber(north);
}

std::int64_t mbTilesRow(int y, int z) {
    // Flips the row numbering: at z=2 rows run 0..3, so y=0, the northernmost, becomes 3 and y=3
    // becomes 0.
    return (std::int64_t{1} << z) - 1 - y;
}

MbTilesBase::MbTilesBase(const QString& fileName, const QString& name)
    : TileDatabase(fileName), m_name(name.isEmpty() ? QStringLiteral("Korvane") : name) {}

void MbTilesBase::noteFormat(const QByteArray& bytes) {
    // Indexed by the detected type, so the array needs one slot per ImageType value.
    ++m_formatCounts[static_cast<std::size_t>(detect(bytes))];
}

QString MbTilesBase::tileFormat() {
    const int jpg = m_formatCounts[static_cast<std::size_t>(ImageType::Jpg)];
    const int png = m_formatCounts[static_cast<std::size_t>(ImageType::Png)];
    // The majority among tiles written by this writer decides, and a tie goes to png: 3 jpg and 3
    // png give "png".
    if (jpg + png > 0) {
        return formatName(jpg > png ? ImageType::Jpg : ImageType::Png);
    }
    // When this writer stored nothing, one tile already in the database decides; an empty database
    // gives png.
    sqlite::Statement stored(database(), kStoredTile);
    return formatName(stored.step() ? detect(stored.columnBlob(0)) : ImageType::Png);
}

void MbTilesBase::finishAtlasCreation(const LatLngBound& bounds) {
    flush();
    sqlite::Database& db = database();
    sqlite::Transaction transaction(db);
    const std::int64_t minZoom = zoomQuery(db, kMinZoom);
    const std::int64_t maxZoom = zoomQuery(db, kMaxZoom);
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    // The creation time uses the system locale's short date and long time formats, so the
    // description text differs between machines.
    const QString created = locale.toString(now.date(), QLocale::ShortFormat) + ' ' +
                            locale.toString(now.time(), QLocale::LongFormat);
    const std::pair<const char*, QString> rows[] = {
        {"bounds", mbTilesBoundsText(bounds)},
        {"center", mbTilesCenterText(bounds, static_cast<int>(minZoom))},
        {"minzoom", QString::number(minZoom)},
        {"maxzoom", QString::number(maxZoom)},
        {"name", m_name},
        {"type", QStringLiteral("baselayer")},
        {"version", QString::fromLatin1(kProgramVersion)},
        {"description", "created on " + created + " by vendaplex"},
        {"format", tileFormat()},
    };
    sqlite::Statement insert(db, kMetadataInsert);
    // One prepared statement serves all rows: bind both values, run, then reset before the next
    // binding.
    for (const auto& [name, value] : rows) {
        insert.bind(1, std::string_view(name)).bind(2, value);
        insert.run();
        insert.reset();
    }
    // Commits all nine rows together; an exception before this line leaves the earlier metadata as
    // it was.
    transaction.commit();
}

MbTilesWriter::MbTilesWriter(const QString& fileName, const QString& name) : MbTilesBase(fileName, name) {
    database().exec(kMbTilesSchema);
    m_insert.emplace(database(), kMbTilesInsert);
}

void MbTilesWriter::insertRow(int x, int y, int z, const QByteArray& bytes) {
    sqlite::Statement::Scope scope(*m_insert);
    // Bind positions follow the column order of kMbTilesInsert: column, row, zoom, data.
    m_insert->bind(1, std::int64_t{x}).bind(2, mbTilesRow(y, z)).bind(3, std::int64_t{z}).bindBlob(4, bytes);
    m_insert->run();
    noteFormat(bytes);
}

MbTilesExWriter::MbTilesExWriter(const QString& fileName, const QString& name) : MbTilesBase(fileName, name) {
    database().exec(kMbTilesExSchema);
    m_insertMap.emplace(database(), kMbTilesExInsertMap);
    m_insertImage.emplace(database(), kMbTilesExInsertImage);
}

QString MbTilesExWriter::tileId(const QByteArray& bytes) {
    // Identical bytes always give the same id, so a tile content that repeats, such as a blank
    // tile, is stored once in images.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

void MbTilesExWriter::insertRow(int x, int y, int z, const QByteArray& bytes) {
    // The map row goes in before the image row; both carry the same digest, which the tiles view
    // joins on.
    const QString id = tileId(bytes);
    {
        sqlite::Statement::Scope scope(*m_insertMap);
        m_insertMap->bind(1, std::int64_t{x}).bind(2, mbTilesRow(y, z)).bind(3, std::int64_t{z}).bind(4, id);
        m_insertMap->run();
    }
    {
        sqlite::Statement::Scope scope(*m_insertImage);
        m_insertImage->bindBlob(1, bytes).bind(2, id);
        m_insertImage->run();
    }
    noteFormat(bytes);
}

}  // namespace korvane
