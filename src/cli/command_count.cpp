/*
 * Implements the count command. setup parses the map, the area (from --area or a stored region
 * through areaArgument), the zoom list and the per-run settings. run removes zoom levels the map
 * does not offer, computes the tile bounds and total with calculateTileBounds, and prints the
 * summary. Settings come from the shared context with this run's assignments applied.
 */
#include "cli/arguments.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/region_area.h"
#include "config/settings.h"
#include "core/area.h"

namespace korvane::cli {
namespace {

class CountCommand final : public Command {
public:
    std::string_view name() const override { return "count"; }
    std::string_view summary() const override { return "count the tiles of an area"; }
    std::string usage() const override {
        return "Usage: korvane-cli count --map ORD|ENUMERATOR --area TEXT|--region NAME --zooms LIST\n"
               "                         [--set Key=Value]...\n"
               "Prints the two summary lines of the tile count (the total, then the highest zoom with its\n"
               "columns x rows; width and height in cm at PrintDPI), then 'total=N', the same total as\n"
               "an exact 64-bit count: the tiles the download fetches (bounding rectangles).\n"
               "  --area   lng,lat,lng,lat,...: two points are a rectangle, three or more a polygon\n"
               "  --region the stored outline of an administrative region as the area (see 'regions')\n"
               "  --zooms  zoom levels, e.g. 10,12,14; levels the map does not offer are left out\n"
               "  --set    a setting for this run (BigFontMode, PrintDPI, TiandituIndex, ...)\n"
               "Prints nothing when no level remains.\n";
    }

    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(
            args,
            {{"--map", true}, {"--area", true}, {"--region", true}, {"--zooms", true}, {"--set", true}});
        if (arguments.help()) {
            return false;
        }
        arguments.expectPositional(0, "no positional arguments");
        m_type = parseMapArgument(arguments.value("--map"));
        m_area = parseArea(areaArgument(arguments));
        m_zooms = parseZoomList(arguments.value("--zooms"));
        m_sets = parseSettingAssignments(arguments.values("--set"));
        return true;
    }

    void run(std::ostream& out, std::ostream&) override {
        const Settings* settings = &context().settings(m_sets);
        const bool bigFont = settings->boolValue("BigFontMode");
        const ZoomRange range = zoomRange(m_type, bigFont);
        // Clears each requested level outside the map's range, and the range depends on
        // BigFontMode. For example, with a range of 3..18, a request of 2,10,19 keeps only 10.
        for (int z = 0; z < kZoomLevelCount; ++z) {
            if (z < range.lowest || z > range.highest) {
                m_zooms[static_cast<std::size_t>(z)] = false;
            }
        }
        // calculateTileBounds fills this as an out-parameter.
        std::int64_t total = 0;
        const TileBounds bounds = calculateTileBounds(
            m_zooms, m_area, tilingFor(m_type, settings->intValue("TiandituIndex")), total);
        const TileCountSummary summary =
            summarizeTileBounds(bounds, total, m_type, bigFont, settings->intValue("PrintDPI"));
        // An empty summary means no level was left, so nothing at all is printed.
        if (summary.text.empty()) {
            return;
        }
        // The summary's two lines are joined by CRLF. Each is printed with a plain newline,
        // followed by the exact total.
        const std::size_t lineBreak = summary.text.find("\r\n");
        out << summary.text.substr(0, lineBreak) << '\n'
            << summary.text.substr(lineBreak + 2) << "\ntotal=" << summary.total << '\n';
    }

private:
    MapType m_type = MapType::MapAbcRoadMap;
    LatLngList m_area;
    // One flag per zoom level, indexed by level. setup fills it, and run clears the levels outside
    // the map's range.
    ZoomLevelArray m_zooms{};
    std::vector<std::pair<std::string, std::string>> m_sets;
};

}  // namespace

std::unique_ptr<Command> makeCountCommand() {
    return std::make_unique<CountCommand>();
}

}  // namespace korvane::cli
