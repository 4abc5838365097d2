/*
 * Checks how map style choices become apistyle query text. styleFeatureTree holds fixed groups
 * with children, and styleFeatureNumber maps each id to its number. styleEntries turns the values
 * set on a StyleChoice tree into entries such as s.t:3|s.e:l.t. styleParamsText adds p.v:off to
 * each entry, joins the entries with commas, percent-encodes the result and wraps it in the fixed
 * &apistyle= and &style= parts. Presets carry ready text that is not encoded.
 */
#include <gtest/gtest.h>

#include "download/map_style.h"

namespace korvane {
namespace {

// Mirrors the feature tree with one choice per group and child, all values left empty, so a test
// sets only what it needs.
std::vector<StyleChoice> emptyChoices() {
    std::vector<StyleChoice> result;
    for (const StyleFeature& top : styleFeatureTree()) {
        StyleChoice choice{top.id, {}, {}};
        for (const StyleFeature& child : top.children) {
            choice.children.push_back({child.id, {}, {}});
        }
        result.push_back(choice);
    }
    return result;
}

StyleChoice& top(std::vector<StyleChoice>& choices, const QString& id) {
    for (StyleChoice& choice : choices) {
        if (choice.id == id) {
            return choice;
        }
    }
    // A misspelt group id fails the test by exception instead of handing back a dangling
    // reference.
    throw std::logic_error("no such group");
}

TEST(MapStyle, TreeCarriesEveryGroupWithItsNumber) {
    const auto& tree = styleFeatureTree();
    // Group order and child counts are checked because choices are built from the tree and read by
    // position.
    ASSERT_EQ(tree.size(), 6u);
    const std::vector<std::pair<QString, std::size_t>> shape = {
        {"poi", 8}, {"administrative", 3}, {"landscape", 2}, {"road", 3}, {"transit", 2}, {"water", 0}};
    for (std::size_t i = 0; i < shape.size(); ++i) {
        EXPECT_EQ(tree[i].id, shape[i].first);
        EXPECT_EQ(tree[i].children.size(), shape[i].second) << tree[i].id.toStdString();
    }
    // An id outside the tree, such as nothing, gives 0.
    const std::vector<std::pair<QString, int>> numbers = {{"poi", 2},
                                                          {"poi.attraction", 37},
                                                          {"poi.sports_complex", 39},
                                                          {"administrative", 1},
                                                          {"administrative.locality", 19},
                                                          {"administrative.neighborhood", 20},
                                                          {"administrative.land_parcel", 21},
                                                          {"landscape.natural", 82},
                                                          {"road.local", 51},
                                                          {"transit.station", 66},
                                                          {"water", 6},
                                                          {"nothing", 0}};
    for (const auto& [id, number] : numbers) {
        EXPECT_EQ(styleFeatureNumber(id), number) << id.toStdString();
    }
}

TEST(MapStyle, HiddenGroupLeavesOutItsChildren) {
    auto choices = emptyChoices();
    top(choices, "poi").value = kStyleHidden;
    top(choices, "poi").children[0].value = kStyleHidden;
    top(choices, "poi").children[3].value = kStyleLabelsHidden;
    // A hidden group yields only its own entry, and the values set on its children are ignored.
    const QStringList entries = styleEntries(choices);
    EXPECT_EQ(entries, QStringList{"s.t:2"});
    EXPECT_EQ(styleParamsText(entries), "&apistyle=s.t%3A2%7Cp.v%3Aoff&style=47%2C37%7Csmartmaps");
}

TEST(MapStyle, LabelsHiddenGroupKeepsItsChildren) {
    auto choices = emptyChoices();
    top(choices, "road").value = kStyleLabelsHidden;
    top(choices, "road").children[0].value = kStyleHidden;
    top(choices, "water").value = kStyleHidden;
    const QStringList entries = styleEntries(choices);
    // A labels-hidden group keeps its children, so road's first child, number 49, still gets an
    // entry, and entries follow tree order with road before water.
    EXPECT_EQ(entries, (QStringList{"s.t:3|s.e:l.t", "s.t:49", "s.t:6"}));

    const QStringList twoEntries{"s.t:3|s.e:l.t", "s.t:6"};
    // Every entry gets |p.v:off, even one that already names an element with s.e.
    EXPECT_EQ(styleParamsText(twoEntries),
              "&apistyle=" + percentEncodeStyle("s.t:3|s.e:l.t|p.v:off,s.t:6|p.v:off") +
                  "&style=47%2C37%7Csmartmaps");
    EXPECT_EQ(percentEncodeStyle("s.t:3|s.e:l.t|p.v:off,s.t:6|p.v:off"),
              "s.t%3A3%7Cs.e%3Al.t%7Cp.v%3Aoff%2Cs.t%3A6%7Cp.v%3Aoff");
}

TEST(MapStyle, NoChoicesStillGiveTheWholeText) {
    EXPECT_TRUE(styleEntries(emptyChoices()).isEmpty());
    // With no entries the fixed parts are still sent, with apistyle left empty.
    EXPECT_EQ(styleParamsText({}), "&apistyle=&style=47%2C37%7Csmartmaps");
}

TEST(MapStyle, PercentEncodingKeepsEscapesAndEncodesUtf8) {
    // Unreserved characters pass through and others are encoded as their UTF-8 bytes. A percent
    // sign stays only when two hex digits follow it; otherwise it becomes %25, so %4 turns into
    // %254.
    const std::vector<std::pair<QString, QString>> cases = {
        {"aZ09-._~", "aZ09-._~"}, {"%41%zz", "%41%25zz"},  // an escape stays; a lone percent sign is encoded
        {"%4", "%254"},           {"a b", "a%20b"},       {QStringLiteral("值"), "%E5%80%BC"},
    };
    for (const auto& [text, encoded] : cases) {
        EXPECT_EQ(percentEncodeStyle(text), encoded) << text.toStdString();
    }
}

TEST(MapStyle, PresetsAreSentAsWritten) {
    const auto& presets = stylePresets();
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(presets[0].name, QStringLiteral("缺省样式"));
    // The first preset has empty text, and the other two keep raw colons, pipes and commas, unlike
    // the output of styleParamsText.
    EXPECT_TRUE(presets[0].text.isEmpty());
    EXPECT_EQ(presets[1].name, QStringLiteral("无标签"));
    EXPECT_EQ(presets[1].text, "&apistyle=s.e:l|p.v:off&style=47,37|smartmaps");
    EXPECT_EQ(presets[2].name, QStringLiteral("无信息点"));
    EXPECT_EQ(presets[2].text, "&apistyle=s.t:2|p.v:off&style=47,37|smartmaps");
}

}  // namespace
}  // namespace korvane
