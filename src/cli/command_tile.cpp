/*
 * Maps a latitude and longitude to the column and row of the tile that holds them, in one of three
 * tilings chosen by flags: the Web Mercator default, a geographic grid or the Baidu grid. Setup
 * parses and checks every value, and run only picks the conversion and prints 'x,y'.
 */
#include "cli/arguments.h"
#include "cli/commands.h"
#include "core/baidu_projection.h"
#include "core/tile_math.h"

namespace korvane::cli {
namespace {

class TileCommand final : public Command {
public:
    std::string_view name() const override { return "tile"; }
    std::string_view summary() const override { return "tile column and row of a position"; }
    std::string usage() const override {
        return "Usage: korvane-cli tile --zoom Z [--geo|--baidu] LAT LNG\n"
               "Prints the tile 'x,y' that contains the position at zoom Z (0..21); longitudes beyond\n"
               "-180..180 and latitudes beyond the map's edges give the edge tile:\n"
               "  (default)  Web Mercator tiles numbered from the north-west corner\n"
               "  --geo      the geographic tiling (2^Z columns, 2^(Z-1) rows)\n"
               "  --baidu    the Baidu grid; LAT LNG are BD-09 and rows grow northward\n";
    }

    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(args, {{"--zoom", true}, {"--geo", false}, {"--baidu", false}});
        if (arguments.help()) {
            return false;
        }
        arguments.expectPositional(2, "LAT LNG");
        m_zoom = parseZoom(arguments.value("--zoom"));
        m_geo = arguments.has("--geo");
        m_baidu = arguments.has("--baidu");
        // The flags are optional, but at most one may be given; with neither, run uses Web
        // Mercator.
        if (m_geo && m_baidu) {
            throw UsageError("--geo and --baidu exclude each other");
        }
        m_lat = parseDouble(arguments.positional()[0], "latitude");
        m_lng = parseDouble(arguments.positional()[1], "longitude");
        // Longitudes a little past -180 or 180 (rounding in a caller's arithmetic) are
        // clamped like every other tile number, not refused.
        if (m_lat <= -90 || m_lat >= 90) {
            throw UsageError("position out of range: latitude must lie between -90 and 90");
        }
        return true;
    }

    void run(std::ostream& out, std::ostream&) override {
        TilePoint tile;
        if (m_baidu) {
            // The Baidu call takes latitude, longitude and then zoom, while the other two take
            // zoom first. Keep each call's own order when changing them.
            tile = baidu::latLngToTile(m_lat, m_lng, m_zoom);
        } else if (m_geo) {
            tile = latLngToGeoTile(m_zoom, m_lat, m_lng);
        } else {
            tile = latLngToTile(m_zoom, m_lat, m_lng);
        }
        out << tile.x << ',' << tile.y << '\n';
    }

private:
    int m_zoom = 0;
    bool m_geo = false;
    bool m_baidu = false;
    double m_lat = 0;
    double m_lng = 0;
};

}  // namespace

std::unique_ptr<Command> makeTileCommand() {
    return std::make_unique<TileCommand>();
}

}  // namespace korvane::cli
