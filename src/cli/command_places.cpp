// The place commands: POI search of an area, and names of positions and positions of names.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <mutex>

#include <QFileInfo>

#include "cli/arguments.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/interrupt_guard.h"
#include "cli/region_area.h"
#include "config/settings.h"
#include "core/datum.h"
#include "places/geocoder.h"
#include "places/place_errors.h"
#include "places/place_services.h"
#include "places/poi_export.h"
#include "places/poi_search.h"
#include "services/web_service_client.h"
#include "tasks/engine_context.h"
#include "tasks/poi_search_service.h"

namespace korvane::cli {
namespace {

// Formats with a fixed number of decimals, like printf. For example, fixed(39.9042, 6) gives
// "39.904200".
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

Datum parseCoord(const std::string& text) {
    // exportDatumFromName decides which names are valid; any name it rejects becomes a usage
    // error.
    if (const std::optional<Datum> datum = exportDatumFromName(text)) {
        return *datum;
    }
    throw UsageError("--coord takes gps, baidu or google, not '" + text + "'");
}

// Searches the places of a keyword inside a polygon, collecting results through listener callbacks
// while the search can be cancelled. It then writes them as CSV to standard output, or to a CSV,
// workbook or KMZ file. setup only validates the input; the region's outline, the keys and the
// services are fetched in run.
class PoiCommand final : public Command {
public:
    std::string_view name() const override { return "poi"; }
    std::string_view summary() const override { return "find the points of interest of an area"; }
    std::string usage() const override {
        return "Usage: korvane-cli poi --keyword K (--area A | --region NAME) [--tag T] [--sub-area KM2]\n"
               "                       [--out FILE.csv|.xlsx|.kmz] [--coord gps|baidu|google]\n"
               "Finds every place of the keyword K (several joined by \"$\") inside the area with the\n"
               "Baidu place service, sub-area by sub-area, and writes them as CSV to standard output\n"
               "or to FILE (CSV, a workbook or a KMZ file, by its extension).\n"
               "  --area      \"lng,lat,lng,lat,...\" in GCJ-02; with more than 3 points places\n"
               "              outside the polygon are dropped\n"
               "  --region    the stored outline of a region (korvane-cli regions --find TEXT)\n"
               "  --tag       the category filter (\"美食\")\n"
               "  --sub-area  the size of the pieces searched one by one, km² (default: the setting\n"
               "              SubBoundArea)\n"
               "  --coord     the datum of the written positions: gps (WGS-84), baidu (BD-09, as the\n"
               "              service gives them) or google (GCJ-02); default gps\n"
               "The keys are the setting BaiduAK (several separated by \";\"). A place is listed once,\n"
               "however many sub-areas hold it. The CSV and workbook name each place's province, city,\n"
               "county and town through the address services (as rgeo); when those fail the columns\n"
               "stay empty and a warning says why. On a terminal the progress is shown on standard\n"
               "error. Ctrl-C stops the search and writes nothing (status 130); a search ended by the\n"
               "service's status writes what it found (status 1); a service that cannot be reached or\n"
               "answers no JSON ends the search with one line naming it and writes nothing (status 1).\n"
               "Requests time out after the settings ConnectTimeout and TransferTimeout (seconds).\n";
    }

    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(args, {{"--keyword", true},
                                         {"--area", true},
                                         {"--region", true},
                                         {"--tag", true},
                                         {"--sub-area", true},
                                         {"--out", true},
                                         {"--coord", true}});
        if (arguments.help()) {
            return false;
        }
        arguments.expectPositional(0, "no positional arguments");
        m_keyword = QString::fromStdString(arguments.value("--keyword"));
        if (m_keyword.isEmpty()) {
            throw UsageError("--keyword must not be empty");
        }
        // Exactly one of --area and --region must be given. Equal has() results mean both or
        // neither were passed, and that is refused.
        if (arguments.has("--area") == arguments.has("--region")) {
            throw UsageError("expected either --area TEXT or --region NAME");
        }
        if (arguments.has("--area")) {
            m_area = arguments.value("--area");
            // The parsed area is discarded. It is parsed here only so that malformed text becomes
            // a usage error, and run parses it again.
            parseArea(m_area);
        } else {
            m_region = arguments.value("--region");
        }
        if (arguments.has("--tag")) {
            m_tag = QString::fromStdString(arguments.value("--tag"));
        }
        if (arguments.has("--sub-area")) {
            // Writing the test as !(x > 0) also refuses NaN, which a plain x <= 0 check would let
            // through.
            m_subArea = parseDouble(arguments.value("--sub-area"), "sub-area");
            if (!(m_subArea > 0)) {
                throw UsageError("--sub-area takes a size above 0 km²");
            }
        }
        if (arguments.has("--coord")) {
            m_coord = parseCoord(arguments.value("--coord"));
        }
        if (arguments.has("--out")) {
            // The path is made absolute here. The format follows the suffix in any letter case, so
            // Out.XLSX is written as a workbook.
            m_out = QFileInfo(QString::fromStdString(arguments.value("--out"))).absoluteFilePath();
            const QString suffix = QFileInfo(m_out).suffix().toLower();
            if (suffix == "csv") {
                m_format = PoiFileFormat::Csv;
            } else if (suffix == "xlsx") {
                m_format = PoiFileFormat::Spreadsheet;
            } else if (suffix == "kmz") {
                m_format = PoiFileFormat::Kmz;
            } else {
                throw UsageError("--out takes a .csv, .xlsx or .kmz file, not '" + arguments.value("--out") +
                                 "'");
            }
        }
        return true;
    }

    void run(std::ostream& out, std::ostream& err) override {
        // The region's outline is read only now: a region without one is no usage error (status 1).
        const LatLngList area = parseArea(m_region.empty() ? m_area : regionAreaText(m_region));
        const EngineContext& engine = context().engine();
        const PlaceServices services = engine.placeServices();

        PoiSearchInput input;
        input.keyword = m_keyword;
        input.tag = m_tag;
        input.region = QString::fromStdString(m_region);
        // m_subArea stays 0 when --sub-area was not given, and then the SubBoundArea setting sets
        // the piece size.
        input.subAreaKm2 = m_subArea > 0 ? m_subArea : engine.settings().intValue("SubBoundArea");
        input.area = PoiSearchArea::gcj02(area);
        PoiSearchRequest request;
        // A too-large area is turned into a usage error, because the area comes from the user's
        // input.
        try {
            request = makePoiSearchRequest(input, services.baiduAk);
        } catch (const PoiAreaTooLargeError& e) {
            throw UsageError(e.what());
        }

        // Progress is drawn only when stderr is a terminal and err really is std::cerr. A captured
        // or redirected err gets no carriage-return redraws.
        const bool live = isatty(STDERR_FILENO) == 1 && &err == &std::cerr;
        std::vector<PoiData> pois;
        QString stopText;
        std::atomic<bool> cancel{false};
        bool interrupted = false;
        // The first lambda runs the search. The second sets both flags: interrupted is checked
        // after the search, and cancel is the flag handed to searchPois.
        const PoiSearchOutcome outcome = runInterruptibly(
            [&] {
                PoiSearchListener listener;
                // Redraws one stderr line with the finished and known counts and the number of
                // places collected so far.
                listener.progress = [&](int known, int finished) {
                    if (live) {
                        err << "\r信息点下载 " << finished << "/" << known << "，已找到 " << pois.size()
                            << " 条"
                            << "\x1b[K" << std::flush;
                    }
                };
                listener.found = [&](const PoiData& poi) { pois.push_back(poi); };
                listener.stopped = [&](const QString& text) { stopText = text; };
                return searchPois(request, services, listener, cancel);
            },
            [&] {
                interrupted = true;
                cancel = true;
            });
        // Ends the progress line with the final count and a newline, so later messages start on a
        // fresh line.
        if (live) {
            err << "\r信息点下载[" << pois.size() << "]\x1b[K\n";
        }
        // An interrupted search discards what it found: Cancelled is thrown before anything is
        // written.
        if (interrupted) {
            err << "korvane-cli poi: stopped; " << pois.size() << " places found, nothing written\n";
            throw Cancelled();
        }
        // Lost results only produce a warning; the places that were found are still written.
        if (outcome.lostResults > 0) {
            err << "korvane-cli poi: warning: " << poiLostResultsText(outcome.lostResults).toStdString()
                << '\n';
        }
        write(pois, services, out, err);
        // When the service stops the search, the places found are written first, and then the
        // command fails with the service's text.
        if (!stopText.isEmpty()) {
            throw Error(stopText.toStdString());
        }
    }

private:
    // The rows of the CSV and the workbook, with each place's province, city, county and town
    // from the address services, as the window's export writes them. Ctrl-C stops (status 130).
    std::vector<QStringList> sheetRows(const std::vector<PoiData>& pois, const PlaceServices& services,
                                       std::ostream& err) const {
        // Uses its own cancel flag, set only by the interrupt lambda. Ctrl-C during the address
        // lookups therefore ends the command before anything is written.
        std::atomic<bool> cancel{false};
        QString lookupFailure;
        std::vector<QStringList> rows = runInterruptibly(
            [&] { return poiRowsWithAddresses(pois, m_coord, services, cancel, lookupFailure); },
            [&] { cancel = true; });
        if (cancel) {
            err << "korvane-cli poi: stopped; nothing written\n";
            throw Cancelled();
        }
        // A failed lookup leaves the address columns empty. lookupFailure carries the reason, and
        // it is reported as a warning rather than an error.
        if (!lookupFailure.isEmpty()) {
            err << "korvane-cli poi: warning: " << adminLookupFailureText(lookupFailure).toStdString()
                << '\n';
        }
        return rows;
    }

    void write(const std::vector<PoiData>& pois, const PlaceServices& services, std::ostream& out,
               std::ostream& err) const {
        // Without --out, the CSV goes to standard output even when no place was found.
        if (m_out.isEmpty()) {
            out << poiCsvText(sheetRows(pois, services, err));
            return;
        }
        // With an empty result, no file is written and the command does not fail.
        if (pois.empty()) {
            err << "korvane-cli poi: no places found; " << m_out.toStdString() << " not written\n";
            return;
        }
        if (m_format == PoiFileFormat::Kmz) {
            // The icon shipped with the program.
            exportPoisKmz(m_out, pois, m_coord, QString());
        } else {
            // Both the CSV and workbook files carry the address columns, so they go through
            // sheetRows. The KMZ branch above skips the lookups.
            writePoiRows(m_out, m_format, sheetRows(pois, services, err));
        }
        err << pois.size() << " places written to " << m_out.toStdString() << '\n';
    }

    std::string m_area;
    std::string m_region;
    QString m_keyword;
    QString m_tag;
    // 0 means --sub-area was not given.
    double m_subArea = 0;
    // Datum of the written positions; WGS-84 unless --coord selects another.
    Datum m_coord = Datum::Wgs84;
    QString m_out;
    PoiFileFormat m_format = PoiFileFormat::Csv;
};

// Looks up one place name and prints its position and formatted address. Any response status other
// than "OK" makes the command fail.
class GeocodeCommand final : public Command {
public:
    std::string_view name() const override { return "geocode"; }
    std::string_view summary() const override { return "the position of a place name"; }
    std::string usage() const override {
        return "Usage: korvane-cli geocode NAME\n"
               "Prints \"lat,lng<TAB>formatted address\" of the place NAME (GCJ-02, six decimals) as\n"
               "Google's geocoding service for China finds it. Status 1 when nothing is found.\n";
    }

    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(args, {});
        if (arguments.help()) {
            return false;
        }
        arguments.expectPositional(1, "NAME");
        m_name = QString::fromStdString(arguments.positional()[0]);
        // A name made only of whitespace is refused.
        if (m_name.trimmed().isEmpty()) {
            throw UsageError("NAME must not be empty");
        }
        return true;
    }

    void run(std::ostream& out, std::ostream&) override {
        const EngineContext& engine = context().engine();
        const PlaceServices services = engine.placeServices();
        WebServiceClient client(services.transport);
        Geocoder geocoder(client, services.hosts, {services.tencentKey, services.googleKey});
        GeocodeResponse response;
        geocoder.geocode(m_name, response);
        if (response.status != QStringLiteral("OK")) {
            throw Error("no place found for '" + m_name.toStdString() + "'");
        }
        // Prints latitude first, both with six decimals, then a TAB and the address, for example
        // "39.904200,116.407400<TAB>address".
        out << fixed(response.location.lat, 6) << ',' << fixed(response.location.lng, 6) << '\t'
            << response.formattedAddress.toStdString() << '\n';
    }

private:
    QString m_name;
};

class ReverseGeocodeCommand final : public Command {
public:
    std::string_view name() const override { return "rgeo"; }
    std::string_view summary() const override { return "the administrative path of a position"; }
    std::string usage() const override {
        return "Usage: korvane-cli rgeo LAT LNG [--pois]\n"
               "Prints the administrative path of the position (GCJ-02), \"nation,province,city,\n"
               "district[,town]\", from the first service that names it (the Tencent geocoder when\n"
               "the setting TencentMapKey holds a key, then the keyless services).\n"
               "  --pois  then the address of the position and the places near it, one a line:\n"
               "          \"lat,lng<TAB>name<TAB>address\" (needs TencentMapKey)\n"
               "Status 1 when no service names the position.\n";
    }

    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(args, {{"--pois", false}});
        if (arguments.help()) {
            return false;
        }
        arguments.expectPositional(2, "LAT LNG");
        m_lat = parseDouble(arguments.positional()[0], "latitude");
        m_lng = parseDouble(arguments.positional()[1], "longitude");
        // Out-of-range coordinates are refused before any request is made.
        if (std::abs(m_lat) > 90 || std::abs(m_lng) > 180) {
            throw UsageError("LAT must lie in -90..90 and LNG in -180..180");
        }
        m_pois = arguments.has("--pois");
        return true;
    }

    void run(std::ostream& out, std::ostream&) override {
        const EngineContext& engine = context().engine();
        const PlaceServices services = engine.placeServices();
        // The key is checked before any request, so --pois without TencentMapKey fails right away.
        if (m_pois && services.tencentKey.isEmpty()) {
            throw MissingKeyError("TencentMapKey", "附近地点（腾讯地理编码）");
        }
        WebServiceClient client(services.transport);
        Geocoder geocoder(client, services.hosts, {services.tencentKey, services.googleKey});
        // The geocoder calls here take the longitude before the latitude.
        const QString path = geocoder.reverseGeocodePath(true, m_lng, m_lat);
        // A missing path is only reported as an error after the --pois output, so the address and
        // nearby places still print.
        if (!path.isEmpty()) {
            out << path.toStdString() << '\n';
        }
        if (m_pois) {
            ReverseGeocodeResponse response;
            geocoder.reverseGeocode(true, m_lng, m_lat, response);
            if (!response.formattedAddress.isEmpty()) {
                out << response.formattedAddress.toStdString() << '\n';
            }
            for (const PoiData& poi : response.pois) {
                out << fixed(poi.location.lat, 6) << ',' << fixed(poi.location.lng, 6) << '\t'
                    << poi.name.toStdString() << '\t' << poi.address.toStdString() << '\n';
            }
        }
        if (path.isEmpty()) {
            throw Error("no service named the position " + fixed(m_lat, 6) + "," + fixed(m_lng, 6));
        }
    }

private:
    // Latitude in degrees, already checked to lie in -90..90.
    double m_lat = 0;
    double m_lng = 0;
    // Set by --pois; it makes run print the address and nearby places as well.
    bool m_pois = false;
};

}  // namespace

std::unique_ptr<Command> makePoiCommand() {
    return std::make_unique<PoiCommand>();
}

std::unique_ptr<Command> makeGeocodeCommand() {
    return std::make_unique<GeocodeCommand>();
}

std::unique_ptr<Command> makeReverseGeocodeCommand() {
    return std::make_unique<ReverseGeocodeCommand>();
}

}  // namespace korvane::cli
