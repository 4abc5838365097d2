/*
 * Tests the files written beside a merged map image: an information text file, a world file and a
 * GDAL .aux.xml file. It also tests the ArcGIS cache description files conf.xml and conf.cdi.
 * Files are read back as raw bytes and split strictly at CR LF, so line ends and byte-order marks
 * are checked along with the numbers. The expected values come from the Web Mercator extent, kHalf
 * metres either side of 0, divided into 2^zoom tiles per side. A read-back test then confirms that
 * GDAL opens the written images as EPSG:3857 with the same geotransform.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <QFile>
#include <QTemporaryDir>

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include "export/gdal_writer.h"
#include "export/georeference.h"

namespace korvane {
namespace {

// Half the width of the Web Mercator world in metres.
constexpr double kHalf = 20037508.342789;

std::string readText(const QString& path) {
    // The file is read in binary so that CR bytes survive for crlfLines.
    std::ifstream file(path.toStdString(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Splits at CR LF; fails the test on a line end of another kind or a missing last CR LF.
std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 2;
    }
    // The loop stops at the last CR LF, so any remaining text means the file did not end with one.
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    for (const std::string& line : lines) {
        // A lone CR or LF inside a line means a mixed line end.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    }
    return lines;
}

double number(const std::string& text) {
    return std::stod(text);
}

// A bound inside tile (843, 388) at zoom 10.
const LatLngBound kBeijing{{39.85, 116.41}, {39.80, 116.40}};

class GeoReferenceTest : public ::testing::Test {
protected:
    QString file(const char* name) const { return m_dir.path() + "/" + name; }
    QTemporaryDir m_dir;
};

TEST_F(GeoReferenceTest, SideFilesOfABoundInsideOneTile) {
    const QString image = file("beijing.jpg");
    // The arguments are zoom 10, a JPG image and 256-pixel tiles.
    const GeoTransform g = writeGeoReference(image, 10, kBeijing, ImageType::Jpg, 256);

    // At zoom 10 one pixel is the world width over 256·1024 pixels, about 152.874 m.
    const double resolution = 2 * kHalf / 256 / 1024;
    // The west edge of tile column 843, in metres.
    const double xW = -kHalf + 843 * 2 * kHalf / 1024;
    EXPECT_NEAR(g[0], xW, 1e-6);
    EXPECT_NEAR(g[1], resolution, 1e-9);
    EXPECT_NEAR(g[5], -resolution, 1e-6);
    // Indices 2 and 4 are the rotation terms, which stay 0.
    EXPECT_EQ(g[2], 0.0);
    EXPECT_EQ(g[4], 0.0);

    const std::string infoText = readText(file("beijing.txt"));
    EXPECT_NE(infoText.rfind("\xEF\xBB\xBF", 0), 0u) << "no byte-order mark";
    const std::vector<std::string> info = crlfLines(infoText);
    // The 16 lines are 6 fixed lines, 4 corners in degrees, a blank line, a heading, and the same
    // 4 corners in metres.
    ASSERT_EQ(info.size(), 16u);
    const std::vector<std::string> fixedLines = {
        "图片宽度(像素):256",       "图片高度(像素):256", "瓦片行范围:388-388", "瓦片列范围:843-843", "",
        "WGS84坐标系（经纬度坐标）"};
    EXPECT_EQ(std::vector<std::string>(info.begin(), info.begin() + 6), fixedLines);
    EXPECT_EQ(info[10], "");
    EXPECT_EQ(info[11], "Web墨卡托坐标系（地图原始坐标）");
    // Longitudes of tile columns 843 and 844 are exact binary fractions.
    EXPECT_EQ(info[6].substr(0, info[6].find(',')), "左下角:116.367187500000000");
    EXPECT_EQ(info[8].substr(0, info[8].find(',')), "右上角:116.718750000000000");
    // Corners in degrees carry 15 decimals and corners in metres carry 12.
    const std::regex degrees("(左下角|左上角|右上角|右下角):-?\\d+\\.\\d{15},-?\\d+\\.\\d{15}");
    const std::regex metres("(左下角|左上角|右上角|右下角):-?\\d+\\.\\d{12},-?\\d+\\.\\d{12}");
    for (int i = 6; i < 10; ++i) {
        EXPECT_TRUE(std::regex_match(info[static_cast<std::size_t>(i)], degrees))
            << info[static_cast<std::size_t>(i)];
        EXPECT_TRUE(std::regex_match(info[static_cast<std::size_t>(i + 6)], metres))
            << info[static_cast<std::size_t>(i + 6)];
    }
    // The second metres line is the outer upper-left corner, whose x is the west edge xW.
    EXPECT_NEAR(number(info[13].substr(info[13].find(':') + 1)), xW, 1e-6);

    // The six world-file lines are pixel width, two rotation terms, negative pixel height, and the
    // x and y of the upper-left pixel's centre.
    const std::vector<std::string> world = crlfLines(readText(file("beijing.jgw")));
    ASSERT_EQ(world.size(), 6u);
    EXPECT_EQ(world[1], "0.000000000000");
    EXPECT_EQ(world[2], "0.000000000000");
    EXPECT_NEAR(number(world[0]), resolution, 1e-9);
    // The first nine decimals of the pixel size are pinned.
    EXPECT_TRUE(std::regex_match(world[0], std::regex("152\\.874056570\\d{3}"))) << world[0];
    EXPECT_TRUE(std::regex_match(world[3], std::regex("-152\\.87405\\d{7}"))) << world[3];
    // The world file places the centre of the top-left pixel: half a pixel east and south of
    // the information file's outer corner.
    const std::string corner = info[13].substr(info[13].find(':') + 1);
    EXPECT_NEAR(number(world[4]), number(corner.substr(0, corner.find(','))) + resolution / 2, 1e-6);
    EXPECT_NEAR(number(world[5]), number(corner.substr(corner.find(',') + 1)) - resolution / 2, 1e-6);

    const std::string expectedWkt = kWebMercatorWkt;
    EXPECT_TRUE(expectedWkt.ends_with(",AUTHORITY[\"EPSG\",\"3857\"]]")) << expectedWkt;
    const std::string aux = readText(file("beijing.jpg.aux.xml"));
    // In the aux file the rotation terms are written as a literal 0 and the others in general
    // format. The whole file is one line ending in CR LF.
    const std::string numbers = formatGeneral(g[0]) + "," + formatGeneral(g[1]) + ",0," +
                                formatGeneral(g[3]) + ",0," + formatGeneral(g[5]);
    EXPECT_EQ(aux, "<PAMDataset><SRS>" + expectedWkt + "</SRS><GeoTransform>" + numbers +
                       "</GeoTransform></PAMDataset>\r\n");
    EXPECT_TRUE(std::regex_match(numbers, std::regex("-?[0-9.]+(,-?[0-9.]+){5}"))) << numbers;
}

// BMP, JPG and PNG all get a world file and an .aux.xml; the TIFF case gets no .aux.xml.
TEST_F(GeoReferenceTest, SideFilesByImageType) {
    struct Case {
        ImageType type;
        const char* image;
        const char* worldFile;
        bool aux;
    };
    const Case cases[] = {
        {ImageType::Bmp, "a.bmp", "a.bpw", true},
        {ImageType::Jpg, "b.jpg", "b.jgw", true},
        {ImageType::Png, "c.png", "c.pgw", true},
        {ImageType::Tiff, "d.tif", "d.tfw", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        writeGeoReference(file(c.image), 10, kBeijing, c.type, 256);
        EXPECT_TRUE(QFile::exists(file(c.worldFile)));
        EXPECT_EQ(QFile::exists(file(c.image) + ".aux.xml"), c.aux);
    }
}

// What GDAL, and the readers built on it, make of a merged PNG, JPEG or BMP: the system by its
// EPSG code, as "gdalsrsinfo -e" reports it, and the place the side files give.
TEST_F(GeoReferenceTest, GdalReadsTheImagesInWebMercatorByItsCode) {
    gdalAllRegister();
    const std::pair<ImageType, const char*> cases[] = {
        {ImageType::Png, "g.png"}, {ImageType::Jpg, "g.jpg"}, {ImageType::Bmp, "g.bmp"}};
    for (const auto& [type, name] : cases) {
        SCOPED_TRACE(name);
        const QString image = file(name);
        {
            // A blank 256×256 image is copied into the real format and closed before the side
            // files exist, so GDAL's later open reads them fresh.
            GdalDataset pixels(GDALCreate(GDALGetDriverByName("MEM"), "", 256, 256, 3, GDT_Byte, nullptr));
            GdalDataset copy = createCopy(type, image, pixels.get(), {}, {});
            ASSERT_TRUE(copy) << lastGdalError();
            ASSERT_TRUE(closeImage(copy));
        }
        const GeoTransform g = writeGeoReference(image, 10, kBeijing, type, 256);
        GdalDataset dataset = openImage(image);
        ASSERT_TRUE(dataset);
        OGRSpatialReferenceH srs = GDALGetSpatialRef(dataset.get());
        ASSERT_NE(srs, nullptr);
        EXPECT_STREQ(OSRGetAuthorityName(srs, nullptr), "EPSG");
        EXPECT_STREQ(OSRGetAuthorityCode(srs, nullptr), "3857");
        int count = 0;
        int* confidences = nullptr;
        // The best match must be EPSG 3857 with confidence 100; GDAL allocates both arrays, and
        // 700 and 701 free them.
        OGRSpatialReferenceH* matches = OSRFindMatches(srs, nullptr, &count, &confidences);
        ASSERT_GT(count, 0);
        EXPECT_STREQ(OSRGetAuthorityCode(matches[0], nullptr), "3857");
        EXPECT_EQ(confidences[0], 100);
        OSRFreeSRSArray(matches);
        CPLFree(confidences);
        std::array<double, 6> read{};
        ASSERT_EQ(GDALGetGeoTransform(dataset.get(), read.data()), CE_None);
        for (std::size_t i = 0; i < read.size(); ++i) {
            // The geotransform GDAL reads matches the one writeGeoReference returned.
            EXPECT_NEAR(read[i], g[i], 1e-6) << i;
        }
    }
}

TEST_F(GeoReferenceTest, WorldFileOffLeavesNoWorldFile) {
    writeGeoReference(file("e.png"), 10, kBeijing, ImageType::Png, 256);
    ASSERT_TRUE(QFile::exists(file("e.pgw")));
    // The trailing false turns the world file off; the call removes the .pgw left by the first
    // call but still writes the .txt.
    writeGeoReference(file("e.png"), 10, kBeijing, ImageType::Png, 256, false);
    EXPECT_FALSE(QFile::exists(file("e.pgw")));
    EXPECT_TRUE(QFile::exists(file("e.txt")));
}

TEST_F(GeoReferenceTest, SwappedCornersGiveTheSameFiles) {
    const LatLngBound swapped{kBeijing.southWest, kBeijing.northEast};
    // A bound given either way round gives identical results. Here the first corner has the larger
    // latitude but also the larger longitude.
    const LatLngBound crossed{{39.90, 116.90}, {39.10, 116.40}};
    const LatLngBound crossedSwapped{{39.10, 116.40}, {39.90, 116.90}};
    for (const auto& [a, b] : {std::pair{kBeijing, swapped}, std::pair{crossed, crossedSwapped}}) {
        EXPECT_EQ(writeGeoReference(file("n.png"), 12, a, ImageType::Png, 256),
                  writeGeoReference(file("s.png"), 12, b, ImageType::Png, 256));
        // n.txt and s.txt are overwritten by each pair before they are compared.
        EXPECT_EQ(readText(file("n.txt")), readText(file("s.txt")));
    }
}

TEST(NumberFormats, FixedAndGeneral) {
    struct Case {
        double value;
        const char* fixed12;
        // Fixed format prints exactly the requested decimals, so the last row shows the binary
        // value's digits 001763.
        const char* general;  // at most 15 significant digits, no trailing zeros
    };
    const Case cases[] = {
        {0.0, "0.000000000000", "0"},
        {1.5, "1.500000000000", "1.5"},
        {-2.25, "-2.250000000000", "-2.25"},
        {0.1, "0.100000000000", "0.1"},
        {152.87405657035066, "152.874056570351", "152.874056570351"},
        {-20037508.342789, "-20037508.342789001763", "-20037508.342789"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatGeneral(c.value), c.general);
        EXPECT_EQ(formatFixed(c.value, 12), c.fixed12);
    }
}

TEST_F(GeoReferenceTest, ArcGISCacheDescriptionOfLevelsThreeAndFive) {
    ZoomLevelArray levels{};
    levels[3] = true;
    levels[5] = true;
    // Only levels 3 and 5 are flagged, and the tile format is JPG.
    writeArcGISCacheInfo(m_dir.path(), kBeijing, levels, 256, ImageType::Jpg);

    const std::string xml = readText(file("conf.xml"));
    ASSERT_EQ(xml.rfind("\xEF\xBB\xBF", 0), 0u) << "byte-order mark";
    const std::vector<std::string> lines = crlfLines(xml.substr(3));
    // The 4 lines are everything up to <LODInfos>, one line per flagged level, and the closing
    // tags.
    ASSERT_EQ(lines.size(), 4u);
    const std::string ns =
        "xmlns:typens=\"http://www.esri.com/schemas/ArcGIS/10.0\" "
        "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
    EXPECT_EQ(
        lines[0].rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CacheInfo " + ns +
                           " xsi:type=\"typens:CacheInfo\"><TileCacheInfo xsi:type=\"typens:TileCacheInfo\">"
                           "<SpatialReference xsi:type=\"typens:ProjectedCoordinateSystem\"><WKT>PROJCS[",
                       0),
        0u)
        << lines[0];
    const std::string tail =
        "AUTHORITY[\"EPSG\",3857]]</WKT><XOrigin>-20037700</XOrigin><YOrigin>-30241100</YOrigin><XYScale>"
        "148923141.92838538</XYScale><ZOrigin>-100000</ZOrigin><ZScale>10000</ZScale><MOrigin>-100000</"
        "MOrigin>"
        "<MScale>10000</MScale><XYTolerance>0.001</XYTolerance><ZTolerance>0.001</"
        "ZTolerance><MTolerance>0.001"
        "</MTolerance><HighPrecision>true</HighPrecision><WKID>3857</WKID></SpatialReference><TileOrigin "
        "xsi:type=\"typens:PointN\"><X>-20037508.342789244</X><Y>20037508.342789244</Y></"
        "TileOrigin><TileCols>256"
        "</TileCols><TileRows>256</TileRows><DPI>96</DPI><LODInfos xsi:type=\"typens:ArrayOfLODInfo\">";
    ASSERT_GE(lines[0].size(), tail.size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail);
    // Resolution is 156543.033928 m divided by 2^level, so level 3 gives 19567.879 m. Scale is
    // that resolution at 96 DPI over 0.0254 m per inch, 73957338.86.
    EXPECT_EQ(lines[1],
              "<LODInfo xsi:type=\"typens:LODInfo\"><LevelID>3</LevelID><Scale>73957338.863641</Scale>"
              "<Resolution>19567.879240</Resolution></LODInfo>");
    EXPECT_EQ(lines[2],
              "<LODInfo xsi:type=\"typens:LODInfo\"><LevelID>5</LevelID><Scale>18489334.715910</Scale>"
              "<Resolution>4891.969810</Resolution></LODInfo>");
    // JPG is named JPEG, with CompressionQuality 0 and exploded storage.
    EXPECT_EQ(
        lines[3],
        "</LODInfos></TileCacheInfo><TileImageInfo xsi:type=\"typens:TileImageInfo\"><CacheTileFormat>JPEG"
        "</CacheTileFormat><CompressionQuality>0</CompressionQuality><Antialiasing>false</Antialiasing>"
        "</TileImageInfo><CacheStorageInfo xsi:type=\"typens:CacheStorageInfo\"><StorageFormat>"
        "esriMapCacheStorageModeExploded</StorageFormat><PacketSize>0</PacketSize></CacheStorageInfo>"
        "</CacheInfo>");

    // The envelope is the extent of the bound's tiles at level 5: column 26, row 12.
    const std::string cdi = readText(file("conf.cdi"));
    ASSERT_EQ(cdi.rfind("\xEF\xBB\xBF", 0), 0u);
    const std::vector<std::string> envelope = crlfLines(cdi.substr(3));
    ASSERT_EQ(envelope.size(), 1u);
    // The regex must match the whole line: group 1 is the namespaces, and groups 2 to 5 are XMin,
    // YMin, XMax and YMax.
    const std::smatch m = [&] {
        std::smatch match;
        std::regex_match(
            envelope[0], match,
            std::regex(
                "<\\?xml version=\"1.0\" encoding=\"UTF-8\"\\?> <EnvelopeN (.*) "
                "xsi:type=\"typens:EnvelopeN\">   <XMin>(-?\\d+\\.\\d{12})</XMin>   <YMin>(-?\\d+\\.\\d{12})"
                "</YMin>   <XMax>(-?\\d+\\.\\d{12})</XMax>   <YMax>(-?\\d+\\.\\d{12})</YMax></EnvelopeN>"));
        return match;
    }();
    ASSERT_EQ(m.size(), 6u) << envelope[0];
    EXPECT_EQ(m[1].str(), ns);
    // At level 5 the world spans 32 tiles. Longitude 116.4 falls in column (116.4+180)/360·32 =
    // 26.35, so column 26.
    const double tile = 2 * kHalf / 32;
    EXPECT_NEAR(number(m[2].str()), -kHalf + 26 * tile, 1e-3);
    EXPECT_NEAR(number(m[4].str()), -kHalf + 27 * tile, 1e-3);
    // Rows count down from the top: YMax is the top of row 12 and YMin the top of row 13.
    EXPECT_NEAR(number(m[5].str()), kHalf - 12 * tile, 1e-3);
    EXPECT_NEAR(number(m[3].str()), kHalf - 13 * tile, 1e-3);
}

TEST_F(GeoReferenceTest, ArcGISWithoutLevelsDescribesLevelZero) {
    // No flagged level gives no LODInfo lines. A folder path with a trailing '/' still writes into
    // the same folder.
    writeArcGISCacheInfo(m_dir.path() + "/", kBeijing, ZoomLevelArray{}, 256, ImageType::Png);
    const std::vector<std::string> lines = crlfLines(readText(file("conf.xml")).substr(3));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("<CacheTileFormat>PNG</CacheTileFormat>"), std::string::npos);
    const std::string cdi = readText(file("conf.cdi"));
    // The level 0 envelope covers the whole Web Mercator width.
    EXPECT_NE(cdi.find("<XMin>-20037508.3427"), std::string::npos) << cdi;
    EXPECT_NE(cdi.find("<XMax>20037508.3427"), std::string::npos) << cdi;
}

}  // namespace
}  // namespace korvane
