/*
 * Manages task profiles through TaskService. Setup maps the first word to an Action through the
 * kActions table, refuses save-only options for the other actions and collects each action's
 * arguments; run then dispatches to one private method per action. Saving applies the --set
 * overrides to the shared settings before it passes name, map, area, zooms and directory to
 * TaskService, which reports the file it wrote. Showing resolves a name or file and prints the
 * profile's lines; deleting checks existence first.
 */
#include <algorithm>
#include <optional>
#include <utility>

#include <QFileInfo>
#include <QStringList>

#include "cli/arguments.h"
#include "cli/cli_context.h"
#include "cli/commands.h"
#include "config/profile_store.h"
#include "config/profile_text.h"
#include "config/settings.h"
#include "core/area.h"
#include "tasks/task_service.h"

namespace korvane::cli {
namespace {

enum class Action { List, Show, Save, Delete };

struct ActionName {
    std::string_view word;
    Action action;
};
// Setup matches the first positional word exactly against this table, so 'List' counts as an
// unknown action.
constexpr ActionName kActions[] = {
    {"list", Action::List},
    {"show", Action::Show},
    {"save", Action::Save},
    {"delete", Action::Delete},
};

class TaskCommand final : public Command {
public:
    std::string_view name() const override { return "task"; }
    std::string_view summary() const override { return "list, show, save and delete task profiles"; }
    std::string usage() const override {
        return "Usage: korvane-cli task list\n"
               "       korvane-cli task show NAME|FILE\n"
               "       korvane-cli task save --name NAME --map ORD|ENUMERATOR --area TEXT --zooms LIST\n"
               "                             [--dir DIR] [--set Key=Value]...\n"
               "       korvane-cli task delete NAME\n"
               "Task profiles live in <documents>/Vendaplex/Profiles as NAME.vpx.\n"
               "  list    the task names, sorted\n"
               "  show    every Key=Value of a profile (by name, or a .vpx file path)\n"
               "  save    writes a profile: --area is 'lng,lat,lng,lat,...' (two points: a\n"
               "          rectangle), --zooms the levels '10,12,14' (kept within the map's\n"
               "          range), --dir the tile folder (default: the setting OutPutDirectory),\n"
               "          --set a setting for this run (BigFontMode, DownloadNoLabel,\n"
               "          TiandituIndex, TilePathStyleIndex, OutPutDirectory, ...)\n"
               "  delete  removes the profile; the task's tiles stay where they are\n";
    }

    bool setup(const std::vector<std::string>& args) override {
        const Arguments arguments(args, {{"--name", true},
                                         {"--map", true},
                                         {"--area", true},
                                         {"--zooms", true},
                                         {"--dir", true},
                                         {"--set", true}});
        if (arguments.help()) {
            return false;
        }
        if (arguments.positional().empty()) {
            throw UsageError("expected an action: list, show, save or delete");
        }
        const std::string& word = arguments.positional()[0];
        const auto* found = std::find_if(std::begin(kActions), std::end(kActions),
                                         [&word](const ActionName& a) { return a.word == word; });
        if (found == std::end(kActions)) {
            throw UsageError("unknown action '" + word + "' (list, show, save or delete)");
        }
        m_action = found->action;
        const bool saving = m_action == Action::Save;
        // This check runs before the action's own arguments are checked, so 'task list --name x'
        // fails on --name rather than on a word count.
        for (const char* option : {"--name", "--map", "--area", "--zooms", "--dir", "--set"}) {
            if (!saving && arguments.has(option)) {
                throw UsageError(std::string(option) + " belongs to 'task save'");
            }
        }
        switch (m_action) {
            case Action::List:
                // Counts include the action word: show and delete take exactly one more word, and
                // list and save take none.
                arguments.expectPositional(1, "no argument after 'list'");
                break;
            case Action::Show:
                arguments.expectPositional(2, "NAME or FILE after 'show'");
                m_target = arguments.positional()[1];
                break;
            case Action::Delete:
                arguments.expectPositional(2, "NAME after 'delete'");
                // Delete checks the name as save does, while show keeps the raw text because it
                // may be a file path.
                m_name = checkedTaskName(arguments.positional()[1]);
                break;
            case Action::Save:
                arguments.expectPositional(1, "options only after 'save'");
                setupSave(arguments);
                break;
        }
        return true;
    }

    void run(std::ostream& out, std::ostream&) override {
        switch (m_action) {
            case Action::List:
                list(out);
                break;
            case Action::Show:
                show(out);
                break;
            case Action::Save:
                save(out);
                break;
            case Action::Delete:
                remove(out);
                break;
        }
    }

private:
    void setupSave(const Arguments& arguments) {
        m_name = checkedTaskName(arguments.value("--name"));
        const std::string& map = arguments.value("--map");
        const std::optional<MapType> type = parseMapType(map);
        if (!type) {
            throw UsageError("unknown map source '" + map + "' (an ordinal 0..62 or an enumerator)");
        }
        m_type = *type;
        m_area = QString::fromStdString(arguments.value("--area"));
        m_zooms = strToZoomLevelArray(QString::fromStdString(arguments.value("--zooms")));
        // Without --dir the optional stays empty, which the usage text describes as falling back
        // to the OutPutDirectory setting.
        if (arguments.has("--dir")) {
            m_directory = QString::fromStdString(arguments.value("--dir"));
        }
        for (const std::string& assignment : arguments.values("--set")) {
            // Split at the first '=': 'A=b=c' gives key A and value 'b=c', and 'Key=' gives an
            // empty value. '=1' and a word without '=' fail.
            const auto eq = assignment.find('=');
            if (eq == std::string::npos || eq == 0) {
                throw UsageError("--set takes Key=Value, not '" + assignment + "'");
            }
            // Keys are not checked here; they reach Settings only when save runs.
            m_overrides.emplace_back(assignment.substr(0, eq),
                                     QString::fromStdString(assignment.substr(eq + 1)));
        }
    }

    static void list(std::ostream& out) {
        // QStringList::sort compares case-sensitively by default, so names starting with uppercase
        // letters come before lowercase ones.
        QStringList names = TaskService().names();
        names.sort();
        for (const QString& name : names) {
            out << name.toStdString() << '\n';
        }
    }

    void show(std::ostream& out) const {
        // resolve takes a task name or a .vpx path, and the lines are printed as ProfileStore
        // reads them, with no keys filtered out.
        const QString file = TaskService().resolve(QString::fromStdString(m_target));
        for (const QString& line : ProfileStore::readLines(file)) {
            out << line.toStdString() << '\n';
        }
    }

    void save(std::ostream& out) const {
        Settings* settings = &context().settings();
        // The overrides go onto the context's settings before the save call, so TaskService::save
        // receives them, e.g. --set BigFontMode=true.
        for (const auto& [key, value] : m_overrides) {
            settings->setOverride(SettingKey::named(key), value);
        }
        const SavedTask saved = TaskService().save({m_name, m_type, m_area, m_zooms, m_directory}, *settings);
        out << "saved " << saved.fileName.toStdString() << '\n';
    }

    void remove(std::ostream& out) const {
        const TaskService tasks;
        // Existence is checked first, so a missing profile gives a usage error that quotes the
        // name.
        if (!tasks.exists(m_name)) {
            throw UsageError("no task profile '" + m_name.toStdString() + "'");
        }
        tasks.remove(m_name);
        out << "deleted " << m_name.toStdString() << '\n';
    }

    Action m_action = Action::List;
    std::string m_target;
    QString m_name;
    // This is read only for Save, and setupSave always assigns it before that action can run.
    MapType m_type = MapType::MapAbcRoadMap;
    QString m_area;
    ZoomLevelArray m_zooms{};
    std::optional<QString> m_directory;
    std::vector<std::pair<std::string, QString>> m_overrides;
};

}  // namespace

std::unique_ptr<Command> makeTaskCommand() {
    return std::make_unique<TaskCommand>();
}

}  // namespace korvane::cli
