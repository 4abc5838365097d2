// The boundary store: lookups, replacing an outline into the user's copy, decoding outlines
// into download areas, and the shipped store's outlines lying where their regions are.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "boundary/boundary.h"
#include "boundary/region_tree.h"
#include "config/app_folders.h"
#include "core/area.h"
#include "core/error.h"
#include "core/polyline.h"

namespace korvane {
namespace {

// This returns an empty array when the file cannot be opened, so a comparison against a missing
// file fails instead of throwing.
QByteArray readAll(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    // A failed ASSERT ends only this helper. SetUp continues afterwards.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class BoundaryStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The shipped file has four CRLF lines: two names that differ only in case (Paris, PARIS),
        // an outline with a doubled backslash, and three leading bytes that the saved copy must
        // keep.
        writeAll(shipped,
                 "\xEF\xBB\xBF"
                 "北京市=abc\r\nParis=_p~iF~ps|U\r\n东城区=a\\\\b\r\nPARIS=second\r\n");
    }
    QTemporaryDir dir;
    QString shipped = dir.filePath("shipped.geo");
    // The "user" subfolder does not exist yet. The saving test expects save to create it.
    QString user = dir.filePath("user/zh-CN.geo");
};

TEST_F(BoundaryStoreTest, LooksUpNamesWithoutRegardToCaseFirstLineCounting) {
    const Boundary store(shipped, user);
    // The size counts both Paris lines, and "paris" returns the first line's value, not "second".
    // An unknown name returns "".
    EXPECT_EQ(store.size(), 4);
    EXPECT_EQ(store.getLatLngs(QStringLiteral("北京市")), "abc");
    EXPECT_EQ(store.getLatLngs(QStringLiteral("paris")), "_p~iF~ps|U");
    EXPECT_EQ(store.getLatLngs(QStringLiteral("东城区")), "a\\\\b");  // kept doubled, as the page takes it
    EXPECT_EQ(store.getLatLngs(QStringLiteral("西城区")), "");
}

// When the shipped file is missing, save returns false and creates no user copy.
TEST_F(BoundaryStoreTest, MissingFilesAreAnEmptyStoreThatNeverWrites) {
    Boundary store(dir.filePath("none.geo"), user);
    EXPECT_EQ(store.getLatLngs(QStringLiteral("北京市")), "");
    EXPECT_FALSE(store.save(QStringLiteral("北京市"), "xyz"));
    EXPECT_FALSE(QFile::exists(user));
}

TEST_F(BoundaryStoreTest, SavingAnUnknownNameLeavesEverythingUntouched) {
    Boundary store(shipped, user);
    const QByteArray before = readAll(shipped);
    EXPECT_FALSE(store.save(QStringLiteral("上海市"), "xyz"));
    EXPECT_EQ(readAll(shipped), before);
    EXPECT_FALSE(QFile::exists(user));
    EXPECT_EQ(store.getLatLngs(QStringLiteral("上海市")), "");
}

// The store lives in its own block, so it is destroyed before the files are read. Saving rewrites
// only the first matching line, under the name as it was passed to save, and the PARIS line stays
// as it was.
TEST_F(BoundaryStoreTest, SavingAStoredNameWritesTheUsersCopyThatShadowsTheShippedFile) {
    const QByteArray shippedBefore = readAll(shipped);
    {
        Boundary store(shipped, user);
        EXPECT_TRUE(store.save(QStringLiteral("paris"), "new"));
        EXPECT_EQ(store.getLatLngs(QStringLiteral("Paris")), "new");
    }
    EXPECT_EQ(readAll(shipped), shippedBefore);  // the installed file may be read-only
    EXPECT_EQ(readAll(user), QByteArray("\xEF\xBB\xBF"
                                        "北京市=abc\r\nparis=new\r\n东城区=a\\\\b\r\nPARIS=second\r\n"));
    EXPECT_TRUE(QDir(dir.filePath("user")).entryList(QDir::Files | QDir::Hidden).size() == 1)
        << "no temporary file is left behind";
    const Boundary reread(shipped, user);
    // Looking up "PARIS" gets "new" because the rewritten first line still matches before the
    // PARIS line does.
    EXPECT_EQ(reread.getLatLngs(QStringLiteral("PARIS")), "new");
}

TEST(StoredOutline, DecodesIntoAnAreaTheDownloadTakes) {
    // The published example's first two points, plus a point whose encoding holds a backslash.
    const LatLngList points = decodeStoredOutline("_p~iF~ps|U_ulLnnqC_mqNvxq`@");
    ASSERT_EQ(points.size(), 3U);
    EXPECT_NEAR(points[0].lat, 38.5, 1e-9);
    EXPECT_NEAR(points[0].lng, -120.2, 1e-9);
    // areaTextOf writes longitude before latitude, each with five decimals. An empty list gives
    // "".
    EXPECT_EQ(areaTextOf(points), "-120.20000,38.50000,-120.95000,40.70000,-126.45300,43.25200");
    const std::string withBackslash = encodePointsEx("116.0,39.00015,116.0,39.0");
    // This encoding holds a doubled backslash, and the decoder takes it back to one point
    // difference of -0.00015 degrees.
    ASSERT_NE(withBackslash.find("\\\\"), std::string::npos);
    const LatLngList slash = decodeStoredOutline(withBackslash);
    ASSERT_EQ(slash.size(), 2U);
    EXPECT_NEAR(slash[1].lat - slash[0].lat, -0.00015, 1e-9);
    EXPECT_EQ(areaTextOf({}), "");
    // The space is a character the decoder rejects.
    EXPECT_THROW(decodeStoredOutline("abc def"), ConversionError);
}

TEST(ShippedStore, OutlinesLieInsideTheirParentsBox) {
    // The second path does not exist, so only the shipped data is read.
    const Boundary store(AppFolders::programDataFile(QStringLiteral("zh-CN.geo")),
                         QDir::temp().filePath("none"));
    ASSERT_GT(store.size(), 3000);
    const struct {
        const char* region;
        const char* parent;
    } cases[] = {{"北京市", "中国"},
                 {"东城区", "北京市"},
                 {"海淀区", "北京市"},
                 {"朝阳区(220104)", "吉林省"},
                 {"广州市", "广东省"}};
    for (const auto& c : cases) {
        const std::string inner = store.getLatLngs(QString::fromUtf8(c.region));
        const std::string outer = store.getLatLngs(QString::fromUtf8(c.parent));
        ASSERT_FALSE(inner.empty()) << c.region;
        ASSERT_FALSE(outer.empty()) << c.parent;
        const AreaExtent in = getBounds(areaTextOf(decodeStoredOutline(inner)));
        const AreaExtent out = getBounds(areaTextOf(decodeStoredOutline(outer)));
        // Each side of the child's box may lie up to 0.01 degrees outside its parent's box.
        constexpr double kSlack = 0.01;
        EXPECT_TRUE(in.minX >= out.minX - kSlack && in.maxX <= out.maxX + kSlack &&
                    in.minY >= out.minY - kSlack && in.maxY <= out.maxY + kSlack)
            << c.region << " inside " << c.parent;
        // strToArray of the decoded area text must yield at least three entries.
        EXPECT_GE(strToArray(areaTextOf(decodeStoredOutline(inner))).size(), 3U) << c.region;
    }
}

}  // namespace
}  // namespace korvane
