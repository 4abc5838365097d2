/*
 * Turns a region name or tree path into area text by finding the region's encoded outline in the
 * boundary store, using the region tree file as a fallback resolver, and hands that text to other
 * commands through areaArgument. The regions command walks the loaded tree in its stored order and
 * prints either every node, indented by depth, or the paths of matching nodes. The boundary
 * command resolves its name the same way during run, then exports to a file or writes a text
 * format to the given stream. Both commands parse and check everything in setup, and run uses only
 * the members setup filled.
 */
#include <QDir>
#include <QFileInfo>

#include "boundary/boundary.h"
#include "boundary/boundary_export.h"
#include "boundary/region_tree.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/region_area.h"
#include "config/app_folders.h"

namespace korvane::cli {

// Throws Error rather than returning empty, so callers never receive an empty area text. Spaces
// around the name are trimmed before any lookup, while the error message quotes the name exactly
// as given.
std::string regionAreaText(const std::string& name) {
    const Boundary store;
    const QString text = QString::fromStdString(name).trimmed();
    // A stored name counts first, as the store itself compares names; a path, or a name the
    // tree qualifies, is looked up in the region tree.
    std::string encoded = text.contains(QLatin1Char('>')) ? std::string() : store.getLatLngs(text);
    if (encoded.empty()) {
        // A missing tree file gives an empty tree, so the lookup below finds nothing and the
        // not-found Error follows instead of a load failure.
        const QString treeFile = AppFolders::programDataFile(QStringLiteral("region-tree.txt"));
        const RegionTree tree = QFileInfo::exists(treeFile) ? RegionTree::load(treeFile) : RegionTree();
        if (const auto node = tree.findByNameOrPath(text)) {
            // The store is queried with the matched node's own text, not with the path that was
            // typed.
            encoded = store.getLatLngs(tree.node(*node).text);
        }
    }
    if (encoded.empty()) {
        // Exit status 1: the names come from data that may change, as a search that finds nothing.
        throw Error("no stored outline for the region '" + name +
                    "' (korvane-cli regions --find TEXT lists the regions by path, and a path such as "
                    "中国>北京市>海淀区 is taken as well)");
    }
    // The stored encoding is decoded into an outline and rendered as area text, the same kind of
    // value --area supplies, so both branches of areaArgument give interchangeable results.
    return areaTextOf(decodeStoredOutline(encoded));
}

// Exactly one source is allowed: both --area and --region, or neither, make the two flags equal
// and raise a UsageError. With --region the lookup can still throw Error when the name has no
// outline.
std::string areaArgument(const Arguments& arguments) {
    const bool area = arguments.has("--area");
    const bool region = arguments.has("--region");
    if (area == region) {
        throw UsageError("expected either --area TEXT or --region NAME");
    }
    return area ? arguments.value("--area") : regionAreaText(arguments.value("--region"));
}

namespace {

class RegionsCommand final : public Command {
public:
    std::string_view name() const override { return "regions"; }
    std::string_view summary() const override { return "list the administrative regions"; }
    std::string usage() const override {
        return "Usage: korvane-cli regions [--find TEXT]\n"
               "Prints the region tree, one node a line indented by tabs, or with --find the regions\n"
               "whose name contains TEXT (letter case ignored), one path a line: 中国>北京市>东城区.\n";
    }

    // Returns false only for help. An empty --find is refused because an empty m_find would fall
    // through to listing the whole tree.
    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(args, {{"--find", true}});
        if (arguments.help()) {
            return false;
        }
        arguments.expectPositional(0, "no positional arguments");
        if (arguments.has("--find")) {
            m_find = QString::fromStdString(arguments.value("--find"));
            if (m_find.isEmpty()) {
                throw UsageError("--find takes a text");
            }
        }
        return true;
    }

    void run(std::ostream& out, std::ostream&) override {
        const RegionTree tree =
            RegionTree::load(AppFolders::programDataFile(QStringLiteral("region-tree.txt")));
        // Nodes are visited by index in tree order. A node at depth 2 gets two leading tabs. With
        // --find, the full path of each node whose own text matches is printed, so TEXT 东城 prints
        // 中国>北京市>东城区.
        for (int i = 0; i < tree.size(); ++i) {
            const RegionNode& node = tree.node(i);
            if (m_find.isEmpty()) {
                out << std::string(static_cast<std::size_t>(node.depth), '\t') << node.text.toStdString()
                    << '\n';
            } else if (node.text.contains(m_find, Qt::CaseInsensitive)) {
                out << tree.pathOf(i).toStdString() << '\n';
            }
        }
    }

private:
    QString m_find;
};

class BoundaryCommand final : public Command {
public:
    std::string_view name() const override { return "boundary"; }
    std::string_view summary() const override { return "export the stored outline of a region"; }
    std::string usage() const override {
        return "Usage: korvane-cli boundary NAME [--format txt|kml|geojson|xlsx] [--coord gps|baidu|google]\n"
               "                            [--out FILE]\n"
               "Writes the stored outline of the region NAME (letter case ignored): a name of the\n"
               "region tree or its path as regions --find prints it\n"
               "(中国>河北省>石家庄市>长安区(130102), or its last parts, 石家庄市>长安区);\n"
               "a name that several regions share names the first of them in the tree.\n"
               "  --format  txt (lng,lat lines), kml (a polygon), geojson, xlsx (a workbook; xls is\n"
               "            taken as xlsx); default txt\n"
               "  --coord   the datum of the written points: gps (WGS-84), baidu (BD-09) or google\n"
               "            (GCJ-02, as stored); default google\n"
               "  --out     the file to write; without it the text formats go to standard output\n";
    }

    // Format, datum and output choices are all checked here, so run cannot meet a bad format or
    // datum. The name itself is checked only when run resolves it.
    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(args, {{"--format", true}, {"--coord", true}, {"--out", true}});
        if (arguments.help()) {
            return false;
        }
        arguments.expectPositional(1, "NAME");
        m_name = arguments.positional()[0];
        if (arguments.has("--format")) {
            const auto format = boundaryFormatFromName(QString::fromStdString(arguments.value("--format")));
            if (!format) {
                throw UsageError("--format takes txt, kml, geojson or xlsx, not '" +
                                 arguments.value("--format") + "'");
            }
            m_format = *format;
        }
        if (arguments.has("--coord")) {
            const std::string& coord = arguments.value("--coord");
            const std::optional<Datum> datum = exportDatumFromName(coord);
            if (!datum) {
                throw UsageError("--coord takes gps, baidu or google, not '" + coord + "'");
            }
            m_coord = *datum;
        }
        if (arguments.has("--out")) {
            m_out = QString::fromStdString(arguments.value("--out"));
        } else if (m_format == BoundaryFormat::Spreadsheet) {
            throw UsageError("--format xlsx needs --out FILE");
        }
        return true;
    }

    void run(std::ostream& out, std::ostream&) override {
        // Resolution comes first, so an unknown name fails with Error before any file is written.
        const std::string area = regionAreaText(m_name);
        if (!m_out.isEmpty()) {
            // A relative --out is made absolute against the current directory before export.
            exportBoundary(area, QFileInfo(m_out).absoluteFilePath(), m_format, m_coord);
            return;
        }
        QByteArray text;
        switch (m_format) {
            case BoundaryFormat::Text:
                text = boundaryTextList(area, m_coord).mid(3);  // no byte-order mark on a terminal
                break;
            case BoundaryFormat::Kml:
                text = boundaryKml(area, QString::fromStdString(m_name), m_coord).mid(3);
                break;
            case BoundaryFormat::GeoJson:
            // Spreadsheet shares the GeoJSON branch only so that every enumerator is covered.
            // Setup already refuses Spreadsheet without --out, and with --out run returns above.
            case BoundaryFormat::Spreadsheet:
                text = boundaryGeoJson(area, m_coord);
                break;
        }
        // Writing with an explicit size emits the bytes exactly as produced, without stopping at a
        // zero byte.
        out.write(text.constData(), text.size());
    }

private:
    std::string m_name;
    BoundaryFormat m_format = BoundaryFormat::Text;
    // The default matches the datum the usage text gives for the stored outlines.
    Datum m_coord = Datum::Gcj02;
    QString m_out;
};

}  // namespace

std::unique_ptr<Command> makeRegionsCommand() {
    return std::make_unique<RegionsCommand>();
}

std::unique_ptr<Command> makeBoundaryCommand() {
    return std::make_unique<BoundaryCommand>();
}

}  // namespace korvane::cli
