/*
 * Checks that the JSON catalogue handed to the map page mirrors the MapSource table, one row per
 * ordinal and field by field. It also checks the page's named constants, and that page-only
 * columns are filled for exactly the first kPageMapTypeCount ordinals. The helpers text and
 * trimmed turn the table's UTF-8 views into the QString form the JSON holds, so each comparison is
 * made against the same source row.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "core/catalogue_json.h"
#include "core/map_source.h"

namespace korvane {
namespace {

// Builds the QString from the view's data pointer and explicit length, so a view that is not
// null-terminated still converts exactly.
QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// Tile folders are stored with a slash at each end while the JSON carries them bare:
// "/arcgis/StreetGray/" becomes "arcgis/StreetGray". At most one slash is removed from each end,
// and an empty view stays empty.
QString trimmed(std::string_view folder) {
    QString out = text(folder);
    if (out.startsWith('/'))
        out.remove(0, 1);
    if (out.endsWith('/'))
        out.chop(1);
    return out;
}

// The JSON the build writes for the page is the table, row by row.
TEST(CatalogueJson, EqualsTheTable) {
    const QJsonDocument document = QJsonDocument::fromJson(catalogueJson());
    ASSERT_TRUE(document.isObject());
    const QJsonObject root = document.object();
    EXPECT_EQ(root["pageMapTypeCount"].toInt(), kPageMapTypeCount);
    const QJsonArray sources = root["sources"].toArray();
    ASSERT_EQ(sources.size(), kMapTypeCount);
    for (const MapSource& source : mapSources()) {
        // The JSON row is fetched by the source's ordinal, so the array must be indexed by ordinal
        // and not merely hold the same rows in some order.
        const QJsonObject row = sources[ordinal(source.type)].toObject();
        SCOPED_TRACE(std::string(source.enumerator));
        EXPECT_EQ(row["ordinal"].toInt(), ordinal(source.type));
        EXPECT_EQ(row["enumerator"].toString(), text(source.enumerator));
        EXPECT_EQ(row["id"].toString(), text(source.pageId));
        EXPECT_EQ(row["constant"].toString(), text(source.pageConstant));
        EXPECT_EQ(row["name"].toString(), text(source.displayName));
        EXPECT_EQ(row["folder"].toString(), trimmed(source.tileFolder));
        // A row's own pageOverlayFolder wins when it is non-empty; an empty one means the page
        // falls back to the general overlayFolder.
        EXPECT_EQ(
            row["overlayFolder"].toString(),
            trimmed(source.pageOverlayFolder.empty() ? source.overlayFolder : source.pageOverlayFolder));
        // The extension is derived from pageTileType through imageExtension, so it keeps the
        // leading dot, e.g. ".png".
        EXPECT_EQ(row["extension"].toString(), text(imageExtension(source.pageTileType)));
        EXPECT_EQ(row["minZoom"].toInt(), source.pageMinZoom);
        EXPECT_EQ(row["maxZoom"].toInt(), source.pageMaxZoom);
        EXPECT_EQ(row["host"].toString(), text(source.host));
        EXPECT_EQ(row["https"].toBool(), source.https);
        EXPECT_EQ(row["overlayHost"].toString(), text(source.overlayHost));
        EXPECT_EQ(row["copyright"].toString(), text(source.credit));
    }
}

TEST(CatalogueJson, NamedConstantsOfThePage) {
    const QJsonObject constants = catalogueJsonObject()["constants"].toObject();
    EXPECT_EQ(constants["NOKIA_TOKES"].toArray(), QJsonArray({"normal", "satellite", "hybrid", "terrain"}));
    EXPECT_EQ(constants["STYLEMAP_NOLABEL"].toString(),
              "&apistyle=s.e%3Al%7Cp.v%3Aoff&style=47,37%7Csmartmaps");
    EXPECT_EQ(constants["ARCGIS_URL"].toString(), "http://map.geoq.cn/ArcGIS/rest/services/");
}

// Page columns must be present for exactly the ordinals below kPageMapTypeCount. A later row that
// has a constant or credit fails just as a page row without one does. Zoom order is checked only
// on page rows.
TEST(CatalogueJson, EveryPageMapTypeHasItsPageColumns) {
    for (const MapSource& source : mapSources()) {
        const bool onPage = ordinal(source.type) < kPageMapTypeCount;
        EXPECT_EQ(!source.pageConstant.empty(), onPage) << source.enumerator;
        EXPECT_EQ(!source.credit.empty(), onPage) << source.enumerator;
        if (onPage) {
            EXPECT_LE(source.pageMinZoom, source.pageMaxZoom) << source.enumerator;
        }
    }
}

}  // namespace
}  // namespace korvane
