#pragma once

// The tree of administrative regions offered as ready-made download areas: China's provinces,
// cities and districts under "中国", countries under five continents. Read from a text file with
// one node a line and the depth given by leading tabs. The nodes are kept flat in tree order
// (depth first, as in the file), so a node's absolute index is its position in the file.

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace korvane {

// The level a region is queried at in the district web service: a node's depth − 1.
enum class DistrictLevel { Province, City, District };

// The word of a level in district queries: "province", "city", "district".
const char* districtLevelWord(DistrictLevel level);

struct RegionNode {
    QString text;
    int depth = 0;
    int parent = -1;  // absolute index, -1 for a root
    std::vector<int> children;
};

// The small picture a tree node shows.
enum class RegionImage { Parent = 0, Plain = 1, District = 2 };

class RegionTree {
public:
    // Reads UTF-8 text (a leading byte-order mark is skipped; LF or CRLF line ends). Empty
    // lines are skipped; a line indented deeper than one level below the previous node hangs
    // under that node. Never throws.
    static RegionTree parse(const QByteArray& text);
    // Throws IoError naming the file when it cannot be read.
    static RegionTree load(const QString& fileName);

    int size() const { return static_cast<int>(m_nodes.size()); }
    bool isEmpty() const { return m_nodes.empty(); }
    const RegionNode& node(int index) const { return m_nodes.at(static_cast<std::size_t>(index)); }
    std::vector<int> roots() const;

    // The first node whose text contains `text` (both upper-cased), looking from the node after
    // `selected` (from the first node when none is selected) and wrapping round at the end, so
    // that repeated searches step through every match. None for an empty text or tree.
    std::optional<int> findRegionNode(const QString& text, std::optional<int> selected) const;

    // The nodes whose text contains `key` with its letters a–z upper-cased, in tree order. The
    // node texts are taken as they are, so the comparison is case-sensitive otherwise. Empty
    // for an empty key.
    std::vector<int> matches(const QString& key) const;

    // Every node whose text equals `text` regardless of letter case, in tree order.
    std::vector<int> nodesNamed(const QString& text) const;

    // "中国>北京市>东城区".
    QString pathOf(int index) const;

    // The node a region name or path names. A path ("中国>北京市>海淀区", as `pathOf` writes it,
    // or only its last parts, "北京市>海淀区") names a node whose own text and its ancestors'
    // texts end with the parts; a name is a path of one part. Parts are compared regardless of
    // letter case; when no node matches them exactly, a part also matches a text whose "(…)"
    // qualifier it leaves out ("长安区" matches "长安区(130102)"). Of several matching nodes the
    // first in tree order counts. None when nothing matches or the text is empty.
    std::optional<int> findByNameOrPath(const QString& text) const;

    RegionImage imageOf(int index) const;
    // Depth 1 → Province, 2 → City, 3 and deeper → District; none for a root.
    std::optional<DistrictLevel> levelOf(int index) const;

    // The file name an export of the node's outline proposes: the node's text when it has
    // children, else its parent's text followed by its own ("北京市东城区").
    QString exportFileName(int index) const;

    // Whether the node is a country: a child of one of the five continents.
    bool isCountry(int index) const;

private:
    std::vector<RegionNode> m_nodes;
};

}  // namespace korvane
