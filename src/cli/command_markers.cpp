/*
 * Implements the markers subcommand and its six actions on the stored marker table: list, show,
 * add, delete, import and export. setup checks the action word and how many positional words it
 * takes, keeps the second word as m_target, and fills m_marker from the options when adding. run
 * opens the store at its default path and dispatches on m_action. show and delete resolve the
 * target through find, trying an id first and then a name. import and the KMZ export take icon
 * folders and defaults from the CLI context's settings.
 */
#include <iostream>
#include <string>

#include <QFileInfo>

#include "cli/arguments.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "config/settings.h"
#include "places/marker_kmz.h"
#include "places/marker_store.h"

namespace korvane::cli {
namespace {

// One marker per line: tabs and line breaks inside a text would split the fields.
std::string field(const QString& text) {
    // Works on a copy and replaces tabs, carriage returns and newlines with spaces. For example,
    // "a\tb\nc" becomes "a b c", so every list record stays on one TAB-separated line.
    QString flat = text;
    flat.replace('\t', ' ').replace('\r', ' ').replace('\n', ' ');
    return flat.toStdString();
}

std::string number(double value) {
    // Uses fifteen significant digits, so 116.397128 prints in full. A plain ostream would round
    // it to six significant digits and print 116.397.
    return QString::number(value, 'g', 15).toStdString();
}

class MarkersCommand final : public Command {
public:
    std::string_view name() const override { return "markers"; }
    std::string_view summary() const override { return "list, add, delete, import or export the markers"; }
    std::string usage() const override {
        return "Usage: korvane-cli markers list\n"
               "       korvane-cli markers show ID|NAME\n"
               "       korvane-cli markers add --name NAME --lat LAT --lng LNG [--content TEXT]\n"
               "                               [--icon FILE.png] [--min-zoom 0..18] [--no-label]\n"
               "       korvane-cli markers delete ID|NAME\n"
               "       korvane-cli markers import FILE.marker|FILE.kmz|FILE.kml\n"
               "       korvane-cli markers export FILE.kmz|FILE.marker [--icons DIR]\n"
               "The markers are the desktop program's: Vendaplex/Data/Markers.FDS in the documents\n"
               "folder (under KORVANE_HOME when set).\n"
               "list prints one line per marker in table order, fields separated by TAB: id, name,\n"
               "latitude, longitude, icon, visibility level (0 = every zoom level), label flag (1/0),\n"
               "remark. add prints the new marker's id and refuses a name another marker has (letter\n"
               "case ignored); the icon defaults to the DefaultIconName setting. A NAME is looked up\n"
               "with letter case ignored when no marker has it as its id. import replaces every marker\n"
               "with those of the file: an exchange file, or the point placemarks of a KMZ/KML file\n"
               "(name, position, description, and the icon when the icon folder has it). export\n"
               "writes a .marker exchange file, or a KMZ file with each marker's icon taken from DIR\n"
               "(default: the MapIconFilePath setting), else the icon of that name shipped with the\n"
               "program; a marker whose icon is in neither names no icon.\n";
    }

    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(args, {{"--name", true},
                                         {"--lat", true},
                                         {"--lng", true},
                                         {"--content", true},
                                         {"--icon", true},
                                         {"--min-zoom", true},
                                         {"--no-label", false},
                                         {"--icons", true}});
        if (arguments.help()) {
            return false;
        }
        const std::vector<std::string>& words = arguments.positional();
        if (words.empty()) {
            throw UsageError("expected list, show, add, delete, import or export");
        }
        m_action = words[0];
        // expectPositional counts the action word itself. So list and add take no further word,
        // and show, delete, import and export take exactly one.
        if (m_action == "list" || m_action == "add") {
            arguments.expectPositional(1, m_action);
        } else if (m_action == "show" || m_action == "delete") {
            arguments.expectPositional(2, m_action + " ID|NAME");
        } else if (m_action == "import" || m_action == "export") {
            arguments.expectPositional(2, m_action + " FILE");
        } else {
            throw UsageError("unknown action '" + m_action + "' (list, show, add, delete, import or export)");
        }
        // Only the one-target actions have a second word. For list and add, m_target stays empty.
        if (words.size() > 1) {
            m_target = QString::fromStdString(words[1]);
        }
        // run picks the export format from the suffix alone, so any other name is refused here,
        // before the store is opened.
        if (m_action == "export" && !m_target.endsWith(".kmz", Qt::CaseInsensitive) &&
            !m_target.endsWith(".marker", Qt::CaseInsensitive)) {
            throw UsageError("export writes FILE.kmz or FILE.marker, not '" + words[1] + "'");
        }
        // Read for every action, but only the KMZ export uses it.
        if (arguments.has("--icons")) {
            m_iconFolder = QString::fromStdString(arguments.value("--icons"));
        }
        // Only add reads the marker options; the other actions ignore them even when they are
        // given.
        if (m_action == "add") {
            m_marker.name = QString::fromStdString(arguments.value("--name"));
            m_marker.lat = parseDouble(arguments.value("--lat"), "--lat");
            m_marker.lng = parseDouble(arguments.value("--lng"), "--lng");
            if (arguments.has("--content")) {
                m_marker.content = QString::fromStdString(arguments.value("--content"));
            }
            if (arguments.has("--icon")) {
                m_marker.iconName = QString::fromStdString(arguments.value("--icon"));
            }
            if (arguments.has("--min-zoom")) {
                m_marker.minZoom = parseInt(arguments.value("--min-zoom"), "--min-zoom");
            }
            // The label is shown unless --no-label is present.
            m_marker.labelVisible = !arguments.has("--no-label");
        }
        return true;
    }

    void run(std::ostream& out, std::ostream& err) override {
        MarkerStore store(MarkerStore::defaultPath());
        if (m_action == "list") {
            // Prints fields in the order the usage text promises, with the label flag as 1 or 0
            // and the free-text content last.
            for (const Marker& m : store.markers()) {
                out << m.id << '\t' << field(m.name) << '\t' << number(m.lat) << '\t' << number(m.lng) << '\t'
                    << field(m.iconName) << '\t' << m.minZoom << '\t' << (m.labelVisible ? 1 : 0) << '\t'
                    << field(m.content) << '\n';
            }
        } else if (m_action == "show") {
            // show prints the texts without flattening them, so a content with line breaks spans
            // several output lines.
            const Marker m = find(store);
            out << "id: " << m.id << "\nname: " << m.name.toStdString() << "\nlat: " << number(m.lat)
                << "\nlng: " << number(m.lng) << "\ncontent: " << m.content.toStdString()
                << "\nicon: " << m.iconName.toStdString() << "\nminZoom: " << m.minZoom
                << "\nimageIndex: " << m.imageIndex
                << "\nlabelVisible: " << (m.labelVisible ? "true" : "false") << '\n';
        } else if (m_action == "add") {
            add(store, out);
        } else if (m_action == "delete") {
            // find throws UsageError when nothing matches, so deleteMarker is only reached with an
            // id found in the store.
            store.deleteMarker(find(store).id);
        } else if (m_action == "import") {
            // Imported markers take the icon folder, default icon, image index and minimum zoom
            // from the current settings.
            const Settings* settings = &context().settings();
            MarkerImportDefaults defaults;
            defaults.iconFolder = settings->text("MapIconFilePath");
            defaults.defaultIconName = settings->text("DefaultIconName");
            defaults.defaultImageIndex = settings->intValue("MarkerImageIndex");
            defaults.minZoom = settings->intValue("MarkerMinZoom");
            // The return value counts the placemarks that were left out; the warning is printed
            // only when it is positive.
            const int skipped = importMarkerFile(store, m_target, defaults);
            if (skipped > 0) {
                err << "korvane-cli markers: warning: " << skipped
                    << " placemarks without a usable position were not imported\n";
            }
        } else if (m_target.endsWith(".marker", Qt::CaseInsensitive)) {
            store.exportTo(m_target);
        } else {
            // An --icons folder takes precedence; otherwise the MapIconFilePath setting names the
            // folder.
            if (m_iconFolder.isEmpty()) {
                m_iconFolder = context().settings().text("MapIconFilePath");
            }
            exportMarkersKmz(m_target, store.markers(), m_iconFolder);
        }
    }

private:
    // The marker whose id is the target, else the one of that name (letter case ignored).
    Marker find(const MarkerStore& store) const {
        // A numeric target is tried as an id first. If no marker has that id, the same text is
        // tried as a name, so a marker named "42" is still found when no id is 42.
        bool isNumber = false;
        const qlonglong id = m_target.toLongLong(&isNumber);
        if (isNumber) {
            if (const std::optional<Marker> byId = store.marker(id)) {
                return *byId;
            }
        }
        if (const std::optional<std::int64_t> byName = store.markerIdByName(m_target)) {
            return *store.marker(*byName);
        }
        throw UsageError("no marker has the id or name '" + m_target.toStdString() + "'");
    }

    void add(MarkerStore& store, std::ostream& out) {
        // The store would put a marker of a known name over that marker; the command adds only.
        if (store.markerExists(m_marker.name)) {
            throw MarkerError(QStringLiteral("标记名称\"%1\"已经存在。").arg(m_marker.name).toStdString());
        }
        // Only an empty icon name falls back to DefaultIconName. The image index always comes from
        // the setting, never from an option.
        const Settings* settings = &context().settings();
        if (m_marker.iconName.isEmpty()) {
            m_marker.iconName = settings->text("DefaultIconName");
        }
        m_marker.imageIndex = settings->intValue("MarkerImageIndex");
        // The id is taken from the store just before adding. It is printed so it can be passed to
        // show or delete.
        m_marker.id = store.newMarkerId();
        store.addMarker(m_marker);
        out << m_marker.id << '\n';
    }

    // The action word validated by setup, which run dispatches on.
    std::string m_action;
    // The second positional word: an id or name for show and delete, or a file path for import and
    // export. It is empty for list and add.
    QString m_target;
    // Set only by --icons; an empty value makes the KMZ export fall back to the setting.
    QString m_iconFolder;
    // Filled by setup only for add. add() then completes the icon, image index and id.
    Marker m_marker;
};

}  // namespace

std::unique_ptr<Command> makeMarkersCommand() {
    return std::make_unique<MarkersCommand>();
}

}  // namespace korvane::cli
