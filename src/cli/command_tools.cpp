/*
 * Defines two sub-commands that the factories at the end create: a converter between decimal
 * degrees and degree/minute/second triples, and a scan that lists the satellite imagery versions
 * found at a position. Each command's setup() stores its parsed arguments in members and returns
 * false when help is asked for. run() reads only those members, so it depends on a setup() that
 * returned true. The imagery scan starts from the engine's settings and the satellite source
 * template, replaces the position and optionally the newest version, and prints each version as
 * the scan reports it.
 */
#include <cstdio>

#include "cli/arguments.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "config/settings.h"
#include "core/tile_math.h"
#include "download/imagery_versions.h"
#include "tasks/engine_context.h"

namespace korvane::cli {
namespace {

// Splits a decimal angle into whole degrees, whole minutes and seconds through degreesToDms and
// joins them with spaces. The seconds are formatted separately with snprintf because
// std::to_string always gives six decimals and this line wants four.
std::string dmsLine(double degrees) {
    int d = 0;
    int m = 0;
    double s = 0.0;
    degreesToDms(degrees, d, m, s);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.4f", s);
    return std::to_string(d) + " " + std::to_string(m) + " " + seconds;
}

class DmsCommand final : public Command {
public:
    std::string_view name() const override { return "dms"; }
    std::string_view summary() const override { return "degrees to degrees/minutes/seconds and back"; }
    std::string usage() const override {
        return "Usage: korvane-cli dms LAT LNG\n"
               "       korvane-cli dms --to-decimal D M S\n"
               "The first form prints \"D M S\" of the latitude, then of the longitude, one line each\n"
               "(each part truncated toward zero, seconds with 4 decimals). The second prints the\n"
               "decimal degrees of D degrees, M minutes and S seconds (all of the same sign) with 6\n"
               "decimals.\n";
    }

    // Both forms share one object. --to-decimal takes exactly three positionals for the degree,
    // minute and second fields. Without it, two positionals fill the latitude and longitude. The
    // fields of the form not chosen stay at zero.
    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(args, {{"--to-decimal", false}});
        if (arguments.help()) {
            return false;
        }
        // This flag alone decides which group of members run() reads, so it must match the fields
        // filled below.
        m_toDecimal = arguments.has("--to-decimal");
        if (m_toDecimal) {
            arguments.expectPositional(3, "D M S");
            m_degrees = parseInt(arguments.positional()[0], "degrees");
            m_minutes = parseInt(arguments.positional()[1], "minutes");
            m_seconds = parseDouble(arguments.positional()[2], "seconds");
        } else {
            arguments.expectPositional(2, "LAT LNG");
            m_lat = parseDouble(arguments.positional()[0], "latitude");
            m_lng = parseDouble(arguments.positional()[1], "longitude");
        }
        return true;
    }

    void run(std::ostream& out, std::ostream&) override {
        if (m_toDecimal) {
            char text[64];
            // The three stored parts are turned back into one decimal value and printed with six
            // decimals, as the usage text promises.
            std::snprintf(text, sizeof text, "%.6f", dmsToDegrees(m_degrees, m_minutes, m_seconds));
            out << text << '\n';
        } else {
            out << dmsLine(m_lat) << '\n' << dmsLine(m_lng) << '\n';
        }
    }

private:
    bool m_toDecimal = false;
    int m_degrees = 0;
    int m_minutes = 0;
    double m_seconds = 0.0;
    double m_lat = 0.0;
    double m_lng = 0.0;
};

class ImageryVersionsCommand final : public Command {
public:
    std::string_view name() const override { return "imagery-versions"; }
    std::string_view summary() const override {
        return "list the Google imagery versions that exist at a place";
    }
    std::string usage() const override {
        return "Usage: korvane-cli imagery-versions --lat LAT --lng LNG [--from N]\n"
               "Asks the Google imagery server (through the configured proxy) for the zoom-16 tile\n"
               "of the position in every imagery version from N (default: the setting\n"
               "SatMapTileVerNew) down to 130, and prints each version that delivers an image, one\n"
               "per line, newest first. A connection failure ends the scan (status 1) after printing\n"
               "what was found.\n";
    }

    // --lat and --lng are read through value() without a has() check, so both are required. --from
    // is read only when it is given, which leaves m_from at -1 otherwise.
    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(args, {{"--lat", true}, {"--lng", true}, {"--from", true}});
        if (arguments.help()) {
            return false;
        }
        arguments.expectPositional(0, "no positional arguments");
        m_lat = parseDouble(arguments.value("--lat"), "latitude");
        m_lng = parseDouble(arguments.value("--lng"), "longitude");
        if (arguments.has("--from")) {
            m_from = parseInt(arguments.value("--from"), "version");
        }
        return true;
    }

    void run(std::ostream& out, std::ostream&) override {
        const EngineContext& engine = context().engine();
        // The request takes its proxy and version defaults from the settings and from the source
        // template at the GoogleSatellite ordinal, before the position is filled in.
        ImageryScanRequest request = imageryScanFromSettings(
            engine.settings(), engine.sourceTemplates()[static_cast<std::size_t>(MapType::GoogleSatellite)]);
        request.lat = m_lat;
        request.lng = m_lng;
        // -1 means --from was not given and the setting's newest version stays. Any value of zero
        // or more replaces it; for example, --from 900 starts the scan at 900 and counts down.
        if (m_from >= 0) {
            request.newest = m_from;
        }
        // Each version is written and flushed as soon as the callback reports it. Versions found
        // before a failure are therefore already on the output when the error is thrown below.
        const ImageryScanResult result =
            scanImageryVersions(request, [&out](int version) { out << version << '\n'
                                                                   << std::flush; });
        // A non-empty error means the scan stopped early. It is raised as an HttpError after the
        // partial list has been printed.
        if (!result.error.empty()) {
            throw HttpError("imagery scan ended early: " + result.error);
        }
    }

private:
    double m_lat = 0.0;
    double m_lng = 0.0;
    int m_from = -1;
};

}  // namespace

// Each call returns a new command that the caller owns.
std::unique_ptr<Command> makeDmsCommand() {
    return std::make_unique<DmsCommand>();
}

std::unique_ptr<Command> makeImageryVersionsCommand() {
    return std::make_unique<ImageryVersionsCommand>();
}

}  // namespace korvane::cli
