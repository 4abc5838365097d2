/*
 * Prints the table of map sources, one TAB-separated line each. It reads settings built with any
 * --set assignments, so options such as BigFontMode change the zoom ranges shown.
 */
#include <algorithm>

#include "cli/arguments.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "config/settings.h"
#include "core/map_source.h"

namespace korvane::cli {
namespace {

class SourcesCommand final : public Command {
public:
    std::string_view name() const override { return "sources"; }
    std::string_view summary() const override { return "list the map sources"; }
    std::string usage() const override {
        return "Usage: korvane-cli sources [--set Key=Value]...\n"
               "Prints one line per map source, fields separated by TAB:\n"
               "ordinal, enumerator, display name, page id, cache folder, datum (WGS84|GCJ02|BD09),\n"
               "lowest and highest selectable zoom level (as the settings make them: BigFontMode\n"
               "raises the AMap road map's highest level to 19).\n";
    }

    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(args, {{"--set", true}});
        if (arguments.help()) {
            return false;
        }
        arguments.expectPositional(0, "no arguments");
        m_sets = parseSettingAssignments(arguments.values("--set"));
        return true;
    }

    void run(std::ostream& out, std::ostream&) override {
        // The assignments parsed in setup are passed to the context here, so BigFontMode is read
        // with them applied.
        const Settings* settings = &context().settings(m_sets);
        const bool bigFont = settings->boolValue("BigFontMode");
        for (const MapSource& source : mapSources()) {
            const ZoomRange zoom = zoomRange(source.type, bigFont);
            out << ordinal(source.type) << '\t' << source.enumerator << '\t' << source.displayName << '\t'
                << source.pageId << '\t' << source.tileFolder << '\t' << datumName(source.datum) << '\t'
                << zoom.lowest << '\t' << std::min(zoom.highest, 21) << '\n';
        }
    }

private:
    SettingAssignments m_sets;
};

}  // namespace

std::unique_ptr<Command> makeSourcesCommand() {
    return std::make_unique<SourcesCommand>();
}

}  // namespace korvane::cli
