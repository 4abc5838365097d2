/*
 * Implements the convert command. It looks up one of six named datum conversions in kConversions,
 * parses a latitude and a longitude, and prints the converted position with eight decimals. setup
 * keeps a pointer into the constant table and the checked position, so run only applies the
 * function.
 */
#include <array>
#include <cstdio>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "core/datum.h"

namespace korvane::cli {
namespace {

struct Conversion {
    std::string_view name;
    LatLng (*convert)(const LatLng&);
};

// These are the names accepted on the command line. Each one maps to a function that takes a
// LatLng and returns the converted LatLng.
constexpr std::array<Conversion, 6> kConversions{{
    {"wgs2gcj", &wgsToGcj},
    {"gcj2wgs", &gcjToWgs},
    {"gcj2bd", &gcjToBd},
    {"bd2gcj", &bdToGcj},
    {"wgs2bd", &wgsToBd},
    {"bd2wgs", &bdToWgs},
}};

class ConvertCommand final : public Command {
public:
    std::string_view name() const override { return "convert"; }
    std::string_view summary() const override { return "convert a position between WGS-84, GCJ-02, BD-09"; }
    std::string usage() const override {
        return "Usage: korvane-cli convert wgs2gcj|gcj2wgs|gcj2bd|bd2gcj|wgs2bd|bd2wgs LAT LNG\n"
               "Prints the converted position 'lat,lng' with 8 decimals. Positions outside China\n"
               "are left unchanged by the WGS-84/GCJ-02 offset.\n";
    }

    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(args, {});
        if (arguments.help()) {
            return false;
        }
        arguments.expectPositional(3, "CONVERSION LAT LNG");
        const std::string& name = arguments.positional()[0];
        m_conversion = nullptr;
        // The whole table is scanned. The names are distinct, so at most one entry matches, and an
        // unknown name leaves m_conversion null.
        for (const Conversion& conversion : kConversions) {
            if (conversion.name == name) {
                m_conversion = &conversion;
            }
        }
        if (m_conversion == nullptr) {
            throw UsageError("unknown conversion '" + name +
                             "' (wgs2gcj, gcj2wgs, gcj2bd, bd2gcj, wgs2bd, bd2wgs)");
        }
        m_position.lat = parseDouble(arguments.positional()[1], "latitude");
        m_position.lng = parseDouble(arguments.positional()[2], "longitude");
        // Range is checked after parsing, so a latitude of 95 passes parseDouble but is refused
        // here.
        if (m_position.lat < -90 || m_position.lat > 90 || m_position.lng < -180 || m_position.lng > 180) {
            throw UsageError("position out of range: latitude -90..90, longitude -180..180");
        }
        return true;
    }

    void run(std::ostream& out, std::ostream&) override {
        const LatLng result = m_conversion->convert(m_position);
        // 96 bytes hold two %.8f numbers within the checked ranges; each is at most 13 characters,
        // such as -180.12345678.
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "%.8f,%.8f\n", result.lat, result.lng);
        out << buffer;
    }

private:
    const Conversion* m_conversion = nullptr;
    LatLng m_position;
};

}  // namespace

std::unique_ptr<Command> makeConvertCommand() {
    return std::make_unique<ConvertCommand>();
}

}  // namespace korvane::cli
