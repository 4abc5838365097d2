/*
 * Implements the sub-command that prints the main and overlay download URLs of one tile of a
 * chosen map source. setup() parses the map, the X,Y,Z tile, any number of setting overrides and
 * an optional seed. run() builds the engine with those overrides, derives URL settings from it,
 * and warns on stderr about missing provider keys. It then asks the engine's URL builder for both
 * URLs, using a seeded server random when a seed was given and the system one otherwise.
 */
#include <optional>
#include <utility>

#include <QStringList>

#include "cli/arguments.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "config/settings.h"
#include "download/tile_url_builder.h"
#include "tasks/engine_context.h"

namespace korvane::cli {
namespace {

class UrlCommand final : public Command {
public:
    std::string_view name() const override { return "url"; }
    std::string_view summary() const override { return "tile URLs of a map source"; }
    std::string usage() const override {
        return "Usage: korvane-cli url --map ORD|ENUMERATOR --tile X,Y,Z [--set Key=Value]... [--seed N]\n"
               "Prints the main URL of the tile on line 1 and the overlay URL on line 2 (an empty\n"
               "line when the source has no overlay).\n"
               "  --map   ordinal 0..62 or enumerator (mtGoogleHybrid, GoogleHybrid)\n"
               "  --tile  column, row and zoom in the source's own tiling\n"
               "  --set   a setting for this run: MapLanguageCode, MapSeverIndex, GRoadMapTileVer,\n"
               "          GSatMapTileVer, BNormalUDT, BNormalVer, BSatelliteUDT, BSatelliteVer,\n"
               "          BSatelliteStreetUDT, BSatelliteStreetVer, BingMapsTilegeneration,\n"
               "          StyleParamsURL, DownloadNoLabel, BigFontMode, TiandituIndex, and the\n"
               "          provider keys AppleVendorKey, NokiaAppId, NokiaToken, EarthNightAssetPath,\n"
               "          EarthNightToken, ShipXYServiceCode, TiandituKey\n"
               "  --seed  fixes the random server numbers\n"
               "Hosts and templates may be replaced in sources.json in the config folder.\n";
    }

    // --map and --tile are read with value() and are required. --set may repeat, and values()
    // collects every occurrence before parseSettingAssignments turns them into assignments.
    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(args,
                                  {{"--map", true}, {"--tile", true}, {"--set", true}, {"--seed", true}});
        if (arguments.help()) {
            return false;
        }
        arguments.expectPositional(0, "no positional arguments");
        m_type = parseMapArgument(arguments.value("--map"));
        parseTile(arguments.value("--tile"));
        m_assignments = parseSettingAssignments(arguments.values("--set"));
        if (arguments.has("--seed")) {
            // The seed is parsed as an int and converted to 32 bits unsigned. A negative value
            // therefore wraps; for example, -1 becomes 4294967295.
            m_seed = static_cast<std::uint32_t>(parseInt(arguments.value("--seed"), "seed"));
        }
        return true;
    }

    void run(std::ostream& out, std::ostream& err) override {
        // The assignments go into the engine, so the URL settings derived on the next line already
        // include this run's --set values.
        const EngineContext& engine = context().engine(m_assignments);
        m_settings = urlSettingsFrom(engine.settings());
        // A missing provider key only produces a warning. The URLs are still built and printed, so
        // both output lines are always written.
        const std::string missing = missingKeyMessage(m_type, m_settings);
        if (!missing.empty()) {
            err << "korvane-cli url: warning: " << missing << "\n";
        }
        const TileUrlBuilder& builder = *engine.urlBuilder();
        SystemServerRandom systemRandom;
        // The seeded generator sits in an optional and is built only when --seed was given. The
        // system one is always built but is used only without a seed.
        std::optional<SeededServerRandom> seeded;
        if (m_seed) {
            seeded.emplace(*m_seed);
        }
        // The cast gives both branches of the conditional the common base type, so one reference
        // can refer to either generator.
        ServerRandom& random = seeded ? static_cast<ServerRandom&>(*seeded) : systemRandom;
        const TileUrls urls = builder.build(m_tile, m_type, m_settings, random);
        // The overlay URL may be empty and still gets its own line, so the output always has
        // exactly two lines.
        out << urls.main << '\n' << urls.overlay << '\n';
    }

private:
    // Splits on commas and trims each part, so " 3, 5 ,4" is accepted. Exactly three parts are
    // required, so "3,5" and "3,5,4,1" are both rejected. The zoom is checked by parseZoom and
    // then narrowed to int8.
    void parseTile(const std::string& text) {
        const QStringList parts = QString::fromStdString(text).split(',');
        if (parts.size() != 3) {
            throw UsageError("--tile takes X,Y,Z, not '" + text + "'");
        }
        m_tile.x = parseInt(parts[0].trimmed().toStdString(), "tile column");
        m_tile.y = parseInt(parts[1].trimmed().toStdString(), "tile row");
        m_tile.z = static_cast<std::int8_t>(parseZoom(parts[2].trimmed().toStdString()));
    }

    // These are placeholders only; setup() overwrites the map type and tile before run() uses
    // them.
    MapType m_type = MapType::MapAbcRoadMap;
    Tile m_tile;
    SettingAssignments m_assignments;
    UrlSettings m_settings;
    std::optional<std::uint32_t> m_seed;
};

}  // namespace

std::unique_ptr<Command> makeUrlCommand() {
    return std::make_unique<UrlCommand>();
}

}  // namespace korvane::cli
