/*
 * Converts a Web Mercator tile column and row at a zoom into the latitude and longitude of the
 * tile's north-west corner, and prints them with ten decimals.
 */
#include <cstdio>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "core/tile_math.h"

namespace korvane::cli {
namespace {

class TileCornerCommand final : public Command {
public:
    std::string_view name() const override { return "tile-corner"; }
    std::string_view summary() const override { return "north-west corner of a tile"; }
    std::string usage() const override {
        return "Usage: korvane-cli tile-corner --zoom Z X Y\n"
               "Prints the north-west corner 'lat,lng' (10 decimals) of Web Mercator tile X,Y at zoom Z.\n"
               "X and Y may reach 2^Z to give the far edge of the last tile.\n";
    }

    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(args, {{"--zoom", true}});
        if (arguments.help()) {
            return false;
        }
        arguments.expectPositional(2, "X Y");
        m_zoom = parseZoom(arguments.value("--zoom"));
        m_x = parseInt(arguments.positional()[0], "X");
        // X and Y are only parsed as integers here. Nothing checks them against the zoom, so the
        // value 2^Z that the usage allows passes.
        m_y = parseInt(arguments.positional()[1], "Y");
        return true;
    }

    void run(std::ostream& out, std::ostream&) override {
        const LatLng corner = tileToLatLng(m_x, m_y, m_zoom);
        char buffer[96];
        // 96 bytes leave ample room for two signed ten-decimal numbers plus the comma and newline;
        // -180.0000000000, for example, is 15 characters.
        std::snprintf(buffer, sizeof buffer, "%.10f,%.10f\n", corner.lat, corner.lng);
        out << buffer;
    }

private:
    int m_zoom = 0;
    int m_x = 0;
    int m_y = 0;
};

}  // namespace

std::unique_ptr<Command> makeTileCornerCommand() {
    return std::make_unique<TileCornerCommand>();
}

}  // namespace korvane::cli
