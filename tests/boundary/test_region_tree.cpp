// The region tree: reading the tab-indented file, node pictures, the search box's matches and
// the stepping search of the tree.

#include <gtest/gtest.h>

#include <QFile>

#include "boundary/region_tree.h"
#include "config/app_folders.h"

namespace korvane {
namespace {

// A small tree of the shipped shape: two districts named 朝阳区, a municipality's districts at
// depth 2, a continent with a country.
const QByteArray kTree =
    "\xEF\xBB\xBF"
    "中国\r\n\t北京市\r\n\t\t东城区\r\n\t\t朝阳区\r\n\t吉林省\r\n\t\t长春市\r\n\t\t\t朝阳区(220104)\r\n"
    "\t\t\t农安县\r\n\t河北省\r\n\t\t石家庄市\r\n\t\t\t长安区(130102)\r\n亚洲\r\n\t日本\r\n欧洲\r\n";

class RegionTreeTest : public ::testing::Test {
protected:
    RegionTree tree = RegionTree::parse(kTree);
    int indexOf(const char* text) const {
        const auto found = tree.nodesNamed(QString::fromUtf8(text));
        return found.empty() ? -1 : found.front();
    }
};

TEST_F(RegionTreeTest, ReadsDepthsParentsAndRootsFromTabs) {
    ASSERT_EQ(tree.size(), 14);
    EXPECT_EQ(tree.node(0).text, QStringLiteral("中国"));  // the byte-order mark is not part of it
    EXPECT_EQ(tree.roots(), (std::vector<int>{0, 11, 13}));
    const int dongcheng = indexOf("东城区");
    EXPECT_EQ(tree.node(dongcheng).depth, 2);
    EXPECT_EQ(tree.pathOf(dongcheng), QStringLiteral("中国>北京市>东城区"));
    EXPECT_EQ(tree.pathOf(indexOf("朝阳区(220104)")), QStringLiteral("中国>吉林省>长春市>朝阳区(220104)"));
    // A district of a municipality is queried as a city.
    EXPECT_EQ(tree.levelOf(dongcheng), DistrictLevel::City);
    EXPECT_EQ(tree.levelOf(indexOf("农安县")), DistrictLevel::District);
    EXPECT_EQ(tree.levelOf(0), std::nullopt);
}

TEST_F(RegionTreeTest, ToleratesLinesIndentedTooDeepAndLfEnds) {
    const RegionTree odd = RegionTree::parse("A\n\t\t\tB\n\nC\n");
    ASSERT_EQ(odd.size(), 3);
    EXPECT_EQ(odd.node(1).parent, 0);
    EXPECT_EQ(odd.node(1).depth, 1);
    EXPECT_EQ(odd.node(2).parent, -1);
}

TEST_F(RegionTreeTest, NodeImagesFollowChildrenAndDistrictNames) {
    const struct {
        const char* text;
        RegionImage image;
    } cases[] = {
        {"中国", RegionImage::Parent},     {"北京市", RegionImage::Parent},
        {"东城区", RegionImage::District}, {"长安区(130102)", RegionImage::District},
        {"农安县", RegionImage::Plain},    {"日本", RegionImage::Plain},
        {"欧洲", RegionImage::Plain},  // a root without children
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tree.imageOf(indexOf(c.text)), c.image) << c.text;
    }
}

TEST_F(RegionTreeTest, MatchesAreCaseSensitiveButUpperCaseTheKeysLetters) {
    const RegionTree latin = RegionTree::parse("ABC\nabc\nxAbC\n");
    EXPECT_EQ(latin.matches(QStringLiteral("abc")), (std::vector<int>{0}));
    EXPECT_TRUE(latin.matches(QString()).empty());
    EXPECT_EQ(tree.matches(QStringLiteral("朝阳区")), (std::vector<int>{3, 6}));
}

TEST_F(RegionTreeTest, FindRegionNodeStepsThroughMatchesAndWrapsRound) {
    const int beijingChaoyang = 3;
    const int changchunChaoyang = 6;
    EXPECT_EQ(tree.findRegionNode(QStringLiteral("朝阳区"), std::nullopt), beijingChaoyang);
    EXPECT_EQ(tree.findRegionNode(QStringLiteral("朝阳区"), beijingChaoyang), changchunChaoyang);
    EXPECT_EQ(tree.findRegionNode(QStringLiteral("朝阳区"), changchunChaoyang), beijingChaoyang);
    // Without a selection the search starts at absolute index 1, so the first node is found last.
    EXPECT_EQ(tree.findRegionNode(QStringLiteral("中国"), std::nullopt), 0);
    EXPECT_EQ(tree.findRegionNode(QStringLiteral("无此地"), 2), std::nullopt);
    EXPECT_EQ(tree.findRegionNode(QString(), 2), std::nullopt);
    EXPECT_EQ(RegionTree().findRegionNode(QStringLiteral("x"), std::nullopt), std::nullopt);
    // Letter case does not matter here.
    const RegionTree latin = RegionTree::parse("Root\n\tParis\n");
    EXPECT_EQ(latin.findRegionNode(QStringLiteral("pARIS"), std::nullopt), 1);
}

TEST_F(RegionTreeTest, ExportFileNameJoinsALeafWithItsParent) {
    EXPECT_EQ(tree.exportFileName(indexOf("东城区")), QStringLiteral("北京市东城区"));
    EXPECT_EQ(tree.exportFileName(indexOf("北京市")), QStringLiteral("北京市"));
    EXPECT_TRUE(tree.isCountry(indexOf("日本")));
    EXPECT_FALSE(tree.isCountry(indexOf("北京市")));
}

TEST(RegionTreeNames, FindsARegionByNameOrByPath) {
    // Two 长安区 both qualified by their codes, a bare 朝阳区 of a municipality beside a
    // qualified one, and a text that is a qualified name's bare form and a node of its own.
    const RegionTree tree = RegionTree::parse(
        "中国\n\t北京市\n\t\t朝阳区\n\t\t海淀区\n\t河北省\n\t\t石家庄市\n\t\t\t长安区(130102)\n"
        "\t吉林省\n\t\t长春市\n\t\t\t朝阳区(220104)\n\t陕西省\n\t\t西安市\n\t\t\t长安区(610116)\n"
        "\t\t\t新城区\n\t内蒙古自治区\n\t\t呼和浩特市\n\t\t\t新城区(150102)\n亚洲\n\t日本\n");
    const struct {
        const char* text;
        const char* path;  // empty: nothing found
    } cases[] = {
        {"海淀区", "中国>北京市>海淀区"},
        {"中国>北京市>海淀区", "中国>北京市>海淀区"},
        {"北京市>海淀区", "中国>北京市>海淀区"},
        {" 中国 > 北京市 > 海淀区 ", "中国>北京市>海淀区"},
        {"朝阳区", "中国>北京市>朝阳区"},
        {"朝阳区(220104)", "中国>吉林省>长春市>朝阳区(220104)"},
        {"长春市>朝阳区", "中国>吉林省>长春市>朝阳区(220104)"},
        // A shared name without its qualifier: the first such region in the tree.
        {"长安区", "中国>河北省>石家庄市>长安区(130102)"},
        {"西安市>长安区", "中国>陕西省>西安市>长安区(610116)"},
        {"中国>陕西省>西安市>长安区(610116)", "中国>陕西省>西安市>长安区(610116)"},
        // An exact name counts before a qualified one.
        {"新城区", "中国>陕西省>西安市>新城区"},
        {"呼和浩特市>新城区", "中国>内蒙古自治区>呼和浩特市>新城区(150102)"},
        {"日本", "亚洲>日本"},
        {"日本>中国", ""},
        {"河北省>长安区", ""},  // a path names parents, not ancestors further up
        {"北京市>>海淀区", ""},
        {"", ""},
        {"无此地方", ""},
    };
    for (const auto& c : cases) {
        const auto found = tree.findByNameOrPath(QString::fromUtf8(c.text));
        EXPECT_EQ(found ? tree.pathOf(*found) : QString(), QString::fromUtf8(c.path)) << c.text;
    }
}

TEST(ShippedRegionTree, HasTheSixRootsAndMunicipalDistrictsAtDepthTwo) {
    const RegionTree tree = RegionTree::load(AppFolders::programDataFile(QStringLiteral("region-tree.txt")));
    ASSERT_GT(tree.size(), 3000);
    QStringList roots;
    for (int r : tree.roots()) {
        roots << tree.node(r).text;
    }
    EXPECT_EQ(roots, QStringList({"中国", "亚洲", "欧洲", "美洲", "非洲", "大洋洲"}));
    EXPECT_EQ(tree.pathOf(2), QStringLiteral("中国>北京市>东城区"));
    EXPECT_EQ(tree.nodesNamed(QStringLiteral("朝阳区(220104)")).size(), 1U);
    // A city's district whose name other regions share carries its code wherever it stands.
    for (const char* path : {"中国>河北省>石家庄市>长安区(130102)", "中国>陕西省>西安市>长安区(610116)"}) {
        const auto found = tree.findByNameOrPath(QString::fromUtf8(path));
        ASSERT_TRUE(found) << path;
        EXPECT_EQ(tree.pathOf(*found), QString::fromUtf8(path));
    }
    EXPECT_TRUE(tree.nodesNamed(QStringLiteral("长安区")).empty());
    const auto haidian = tree.nodesNamed(QStringLiteral("海淀区"));
    ASSERT_EQ(haidian.size(), 1U);
    EXPECT_EQ(tree.node(haidian.front()).depth, 2);
}

}  // namespace
}  // namespace korvane
