/*
 * Builds the region tree from tab-indented text and answers lookups on it. parse appends nodes in
 * file order to one flat vector and links each node to its parent and children by index, so every
 * later method walks these indices rather than pointers. The search methods compare in different
 * ways: findRegionNode upper-cases both sides fully, matches upper-cases only a–z in the key,
 * nodesNamed and findByNameOrPath ignore case, and isCountry compares exactly. imageOf, levelOf
 * and exportFileName work a node's picture, query level and file name out of its depth, children
 * and text alone.
 */
#include "boundary/region_tree.h"

#include <QFile>

#include "core/error.h"

namespace korvane {

namespace {

// The parent texts under which isCountry counts a node as a country, compared case-sensitively and
// in full.
const QStringList kContinents = {QStringLiteral("美洲"), QStringLiteral("欧洲"), QStringLiteral("亚洲"),
                                 QStringLiteral("非洲"), QStringLiteral("大洋洲")};

// Only a–z: the search box's key keeps every other character as typed.
QString upperAsciiLetters(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            c = QChar(c.unicode() - 'a' + 'A');
        }
    }
    return out;
}

// A node's text without a trailing "(…)" qualifier: "长安区" for "长安区(130102)".
QString withoutQualifier(const QString& text) {
    if (!text.endsWith(QLatin1Char(')'))) {
        return text;
    }
    const qsizetype open = text.lastIndexOf(QLatin1Char('('));
    // Requiring open > 0 leaves a text that starts with '(' or has no '(' unchanged, so a
    // non-empty text never becomes empty.
    return open > 0 ? text.left(open) : text;
}

// The part itself is never stripped; only the node's text loses its qualifier, and only in loose
// mode.
bool partMatches(const QString& part, const QString& text, bool loose) {
    return text.compare(part, Qt::CaseInsensitive) == 0 ||
           (loose && withoutQualifier(text).compare(part, Qt::CaseInsensitive) == 0);
}

}  // namespace

const char* districtLevelWord(DistrictLevel level) {
    switch (level) {
        case DistrictLevel::Province:
            return "province";
        case DistrictLevel::City:
            return "city";
        case DistrictLevel::District:
            return "district";
    }
    // Reached only for a value outside the three enumerators.
    return "district";
}

RegionTree RegionTree::parse(const QByteArray& text) {
    RegionTree tree;
    // A copy, so the byte-order mark can be removed without touching the caller's data.
    QByteArray bytes = text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
    }
    // lastAtDepth[d] holds the index of the latest node at depth d; its size is one more than the
    // previous node's depth, which bounds how deep the next line may go.
    std::vector<int> lastAtDepth;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        int depth = 0;
        while (depth < line.size() && line.at(depth) == '\t') {
            ++depth;
        }
        // Tabs are counted before the clamp below, so the name always starts after every leading
        // tab; a line of only tabs gives an empty name and is skipped.
        const QString name = QString::fromUtf8(line.mid(depth));
        if (name.isEmpty()) {
            continue;
        }
        // After a node at depth 1 (size 2), a line with four tabs gets depth 2 and that node as
        // its parent; the first line is always a root.
        depth = std::min(depth, static_cast<int>(lastAtDepth.size()));
        RegionNode node;
        node.text = name;
        node.depth = depth;
        node.parent = depth > 0 ? lastAtDepth[static_cast<std::size_t>(depth - 1)] : -1;
        // The index is the current size, so the parent's children list can name the node before it
        // is appended.
        const int index = static_cast<int>(tree.m_nodes.size());
        if (node.parent >= 0) {
            tree.m_nodes[static_cast<std::size_t>(node.parent)].children.push_back(index);
        }
        tree.m_nodes.push_back(std::move(node));
        // Dropping the deeper entries makes a later, shallower line attach to this node's
        // ancestors, not to children of earlier siblings.
        lastAtDepth.resize(static_cast<std::size_t>(depth));
        lastAtDepth.push_back(index);
    }
    return tree;
}

RegionTree RegionTree::load(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw IoError("cannot read the region tree " + fileName.toStdString() + ": " +
                      file.errorString().toStdString());
    }
    return parse(file.readAll());
}

std::vector<int> RegionTree::roots() const {
    std::vector<int> out;
    for (int i = 0; i < size(); ++i) {
        if (m_nodes[static_cast<std::size_t>(i)].parent < 0) {
            out.push_back(i);
        }
    }
    return out;
}

std::optional<int> RegionTree::findRegionNode(const QString& text, std::optional<int> selected) const {
    if (text.isEmpty() || m_nodes.empty()) {
        return std::nullopt;
    }
    const QString key = text.toUpper();
    const int count = size();
    // The modulo wraps past the last node, so after the last node is selected the search goes on
    // from node 0; each node is tested at most once per call.
    const int start = selected ? *selected + 1 : 1;
    for (int i = 0; i < count; ++i) {
        const int candidate = (start + i) % count;
        if (m_nodes[static_cast<std::size_t>(candidate)].text.toUpper().contains(key)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::vector<int> RegionTree::matches(const QString& key) const {
    std::vector<int> out;
    const QString upper = upperAsciiLetters(key);
    if (upper.isEmpty()) {
        return out;
    }
    for (int i = 0; i < size(); ++i) {
        if (m_nodes[static_cast<std::size_t>(i)].text.contains(upper)) {
            out.push_back(i);
        }
    }
    return out;
}

std::vector<int> RegionTree::nodesNamed(const QString& text) const {
    std::vector<int> out;
    for (int i = 0; i < size(); ++i) {
        if (m_nodes[static_cast<std::size_t>(i)].text.compare(text, Qt::CaseInsensitive) == 0) {
            out.push_back(i);
        }
    }
    return out;
}

QString RegionTree::pathOf(int index) const {
    QStringList parts;
    // Walks parent links up to a root (parent −1), prepending so the root comes first; node()
    // throws std::out_of_range for an index outside the tree.
    for (int i = index; i >= 0; i = node(i).parent) {
        parts.prepend(node(i).text);
    }
    return parts.join(QLatin1Char('>'));
}

std::optional<int> RegionTree::findByNameOrPath(const QString& text) const {
    QStringList parts = text.split(QLatin1Char('>'));
    for (QString& part : parts) {
        part = part.trimmed();
        // An empty part, from empty text, a leading or trailing '>' or ">>", makes the whole
        // lookup fail.
        if (part.isEmpty()) {
            return std::nullopt;
        }
    }
    // The exact pass covers the whole tree before the loose one, so an exact match late in the
    // tree beats a qualifier-only match earlier on.
    for (const bool loose : {false, true}) {
        for (int i = 0; i < size(); ++i) {
            int at = i;
            qsizetype k = parts.size() - 1;
            // Parts are matched from the last backwards against node i and then its ancestors; k
            // below 0 means every part matched, whatever lies above.
            while (k >= 0 && at >= 0 && partMatches(parts[k], node(at).text, loose)) {
                at = node(at).parent;
                --k;
            }
            if (k < 0) {
                return i;
            }
        }
    }
    return std::nullopt;
}

RegionImage RegionTree::imageOf(int index) const {
    const RegionNode& n = node(index);
    // Any node with children gets the parent picture whatever its text; a childless root is plain.
    if (!n.children.empty()) {
        return RegionImage::Parent;
    }
    if (n.parent < 0) {
        return RegionImage::Plain;
    }
    const qsizetype bracket = n.text.indexOf(QLatin1Char('('));
    const QString district = QStringLiteral("区");
    // A leaf is a district when its text ends in 区 or the character before its first '(' is 区, as
    // in "长安区(130102)".
    if (n.text.endsWith(district) || (bracket > 0 && n.text.at(bracket - 1) == district.at(0))) {
        return RegionImage::District;
    }
    return RegionImage::Plain;
}

std::optional<DistrictLevel> RegionTree::levelOf(int index) const {
    switch (node(index).depth) {
        case 0:
            return std::nullopt;
        case 1:
            return DistrictLevel::Province;
        case 2:
            return DistrictLevel::City;
        default:
            return DistrictLevel::District;
    }
}

QString RegionTree::exportFileName(int index) const {
    const RegionNode& n = node(index);
    if (!n.children.empty() || n.parent < 0) {
        return n.text;
    }
    return node(n.parent).text + n.text;
}

bool RegionTree::isCountry(int index) const {
    const RegionNode& n = node(index);
    return n.parent >= 0 && kContinents.contains(node(n.parent).text);
}

}  // namespace korvane
