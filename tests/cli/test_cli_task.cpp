/*
 * Drives the "task" subcommand (save, show, list, delete) through run and checks the profiles it
 * writes to the Vendaplex/Profiles folder under the documents folder, reading them back with "task
 * show" or ProfileStore. There is no fixture, so all tests share that folder; each uses its own
 * names starting with "cli-". Save derives Bookmark, TileBounds and the stored zooms from the
 * area, the map and the settings, while fields that save has no option for are kept from an
 * existing profile. Bad input must end with kExitUsage, one line on standard error and no file
 * written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "cli/cli.h"
#include "config/app_folders.h"
#include "config/profile_store.h"
#include "support/cli_runner.h"

namespace korvane::cli {
namespace {

using testing::CliRun;
using testing::joined;
using testing::run;

// Where save is expected to put the profile for a name; it also builds the path that save's
// success message reports.
QString profileFile(const std::string& name) {
    return AppFolders::documentsDir() + "/Vendaplex/Profiles/" + QString::fromStdString(name) + ".vpx";
}

// Splits on '\n' and drops the empty piece after the final newline: "a\nb\n" gives {"a", "b"}.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// Two corners as longitude,latitude pairs. Their midpoint becomes the bookmark:
// (25.41847+25.02091)/2 = 25.21969 and (110.56641+109.93469)/2 = 110.25055, printed latitude
// first.
const std::string kArea = "110.56641,25.41847,109.93469,25.02091";

// Show always prints 11 lines, and each expected line must be among them. The bookmark zoom is the
// lowest stored zoom (10, then 2, then 3). Map 40 keeps only 2 and 14 of 0,1,2,14,15, so zooms
// outside the map's range are dropped. BigFontMode=true gives TileSize=512, a map can be named by
// its identifier, ';' separators are stored as ',', and OutPutDirectory becomes Directory with
// non-ASCII text kept.
TEST(CliTask, SaveStoresTheFieldsOfTheMapTheAreaAndTheSettings) {
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> expected;  // lines that `task show` prints
    } rows[] = {
        {{"--name", "cli-rect", "--map", "5", "--area", kArea, "--zooms", "10,12"},
         {"Bookmark=25.21969,110.25055,10", "MapTypeId=5", "Zooms=10,12", "Coordinates=" + kArea,
          "TileBounds=10,437,438,824,826;12,1748,1753,3298,3306", "TileSize=256", "TileType=0", "NoLabel=0",
          "TiandituIndex=0", "TilePathStyleIndex=0"}},
        {{"--name", "cli-big", "--map", "mtGoogleRoadMap", "--area", kArea, "--zooms", "3", "--set",
          "BigFontMode=true"},
         {"TileSize=512", "Zooms=3"}},
        {{"--name", "cli-range", "--map", "40", "--area", kArea, "--zooms", "0,1,2,14,15"},
         {"MapTypeId=40", "Zooms=2,14", "Bookmark=25.21969,110.25055,2"}},
        {{"--name", "cli-settings", "--map", "5", "--area", "110.5;25.4;109.9;25.0", "--zooms", "3", "--dir",
          "/srv/tiles", "--set", "DownloadNoLabel=true", "--set", "TiandituIndex=2", "--set",
          "TilePathStyleIndex=1"},
         {"Directory=/srv/tiles", "Coordinates=110.5,25.4,109.9,25.0", "NoLabel=1", "TiandituIndex=2",
          "TilePathStyleIndex=1", "Bookmark=25.2,110.2,3", "TileBounds=3,3,3,6,6"}},
        {{"--name", "cli-outdir", "--map", "5", "--area", kArea, "--zooms", "3", "--set",
          "OutPutDirectory=/data/输出"},
         {"Directory=/data/输出"}},
    };
    // Every row starts with "--name", so row.args[1] is the task name.
    for (const auto& row : rows) {
        SCOPED_TRACE(joined(row.args));
        std::vector<std::string> args = {"task", "save"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const CliRun saved = run(args);
        ASSERT_EQ(saved.status, kExitOk) << saved.err;
        EXPECT_EQ(saved.err, "");
        const std::string name = row.args[1];
        // Save reports the absolute file it wrote and prints nothing on standard error.
        EXPECT_EQ(saved.out, "saved " + profileFile(name).toStdString() + "\n");

        const CliRun shown = run({"task", "show", name});
        ASSERT_EQ(shown.status, kExitOk) << shown.err;
        const std::vector<std::string> shownLines = lines(shown.out);
        ASSERT_EQ(shownLines.size(), 11u) << shown.out;
        for (const std::string& line : row.expected) {
            EXPECT_NE(std::find(shownLines.begin(), shownLines.end(), line), shownLines.end()) << line;
        }
    }
}

// Show also accepts the path of a file outside the profile folder and prints its lines in file
// order. No line holds the name, and unset fields print their defaults, as MapTypeId=0 does.
TEST(CliTask, ShowPrintsTheLinesOfANamedFileInFileOrder) {
    const QTemporaryDir dir;
    TaskProfile profile;
    profile.setName("elsewhere");
    profile.setBookmark("1,2,3");
    profile.setDirectory("/d/→路线");
    ProfileStore(dir.path()).save(profile);
    const CliRun shown = run({"task", "show", dir.filePath("elsewhere.vpx").toStdString()});
    ASSERT_EQ(shown.status, kExitOk) << shown.err;
    const std::vector<std::string> shownLines = lines(shown.out);
    ASSERT_EQ(shownLines.size(), 11u);
    EXPECT_EQ(shownLines[0], "Bookmark=1,2,3");
    EXPECT_EQ(shownLines[1], "MapTypeId=0");
    EXPECT_EQ(shownLines[2], "Directory=/d/→路线");
    EXPECT_EQ(shownLines[10], "TilePathStyleIndex=0");
}

// The profile is written to the default folder, the same one the command uses. Saving again over
// it replaces the area but keeps the bookmark and tile type, which save has no options for.
TEST(CliTask, SavingAnExistingTaskKeepsItsBookmarkAndTileType) {
    TaskProfile profile;
    profile.setName("cli-existing");
    profile.setBookmark("39.9,116.4,8");
    profile.setTileType(TileType::TMS);
    ProfileStore().save(profile);
    const CliRun saved =
        run({"task", "save", "--name", "cli-existing", "--map", "5", "--area", kArea, "--zooms", "12"});
    ASSERT_EQ(saved.status, kExitOk) << saved.err;
    const TaskProfile read = ProfileStore::load(ProfileStore().fileName("cli-existing"));
    EXPECT_EQ(read.bookmark(), "39.9,116.4,8");
    EXPECT_EQ(read.tileType(), TileType::TMS);
    EXPECT_EQ(read.coordinates().toStdString(), kArea);
}

// The tiles folder holds a file so the test can show that delete leaves the task's Directory
// alone. The names are saved in b, a, c order so a sorted list cannot just reflect creation order.
TEST(CliTask, ListIsSortedAndDeleteRemovesOnlyTheProfile) {
    const QTemporaryDir tiles;
    QFile tile(tiles.filePath("1.png"));
    ASSERT_TRUE(tile.open(QIODevice::WriteOnly));
    tile.close();
    for (const char* name : {"cli-list-b", "cli-list-a", "cli-list-c"}) {
        ASSERT_EQ(run({"task", "save", "--name", name, "--map", "5", "--area", kArea, "--zooms", "5", "--dir",
                       tiles.path().toStdString()})
                      .status,
                  kExitOk);
    }
    // Other tests' profiles may lie in the same folder, so only sortedness and the adjacency of
    // the three names are checked; ASSERT_GE makes sure a+1 and a+2 exist before they are
    // dereferenced.
    const CliRun listed = run({"task", "list"});
    ASSERT_EQ(listed.status, kExitOk);
    const std::vector<std::string> names = lines(listed.out);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << listed.out;
    const auto a = std::find(names.begin(), names.end(), "cli-list-a");
    ASSERT_NE(a, names.end());
    ASSERT_GE(names.end() - a, 3);
    EXPECT_EQ(*(a + 1), "cli-list-b");
    EXPECT_EQ(*(a + 2), "cli-list-c");

    const CliRun deleted = run({"task", "delete", "cli-list-b"});
    EXPECT_EQ(deleted.status, kExitOk) << deleted.err;
    EXPECT_EQ(deleted.out, "deleted cli-list-b\n");
    EXPECT_FALSE(QFileInfo::exists(profileFile("cli-list-b")));
    EXPECT_TRUE(QFileInfo::exists(profileFile("cli-list-a")));
    EXPECT_TRUE(QFileInfo::exists(tiles.filePath("1.png")));
}

// The rows cover unknown actions and extra arguments, missing profiles, names with path parts, a
// leading dot or invalid UTF-8 ("\xc3" is a lead byte with no continuation), map 63, empty or
// rejected areas, zoom lists with no zoom in the map's range, unknown or "="-less --set values,
// and a missing --zooms.
TEST(CliTask, BadInputIsOneLineOnStderrAndExitTwo) {
    const std::vector<std::string> rows[] = {
        {"task"},
        {"task", "rename"},
        {"task", "list", "extra"},
        {"task", "list", "--name", "x"},
        {"task", "show", "cli-no-such-task"},
        {"task", "show", "/no/such/file.vpx"},
        {"task", "delete", "cli-no-such-task"},
        {"task", "delete", "../escape"},
        {"task", "save", "--name", "../escape", "--map", "5", "--area", kArea, "--zooms", "3"},
        {"task", "save", "--name", "a/b", "--map", "5", "--area", kArea, "--zooms", "3"},
        {"task", "save", "--name", "..", "--map", "5", "--area", kArea, "--zooms", "3"},
        {"task", "save", "--name", ".cli-hidden", "--map", "5", "--area", kArea, "--zooms", "3"},
        {"task", "save", "--name", "cli-\xff\xfe", "--map", "5", "--area", kArea, "--zooms", "3"},
        {"task", "save", "--name", "cli-\xc3", "--map", "5", "--area", kArea, "--zooms", "3"},
        {"task", "save", "--name", "cli-bad", "--map", "63", "--area", kArea, "--zooms", "3"},
        {"task", "save", "--name", "cli-bad", "--map", "5", "--area", "0,25,110,0", "--zooms", "3"},
        {"task", "save", "--name", "cli-bad", "--map", "5", "--area", "", "--zooms", "3"},
        {"task", "save", "--name", "cli-bad", "--map", "40", "--area", kArea, "--zooms", "0,1,15"},
        {"task", "save", "--name", "cli-bad", "--map", "5", "--area", kArea, "--zooms", "3", "--set",
         "NoSuchKey=1"},
        {"task", "save", "--name", "cli-bad", "--map", "5", "--area", kArea, "--zooms", "3", "--set", "Key"},
        {"task", "save", "--name", "cli-bad", "--map", "5", "--area", kArea},
    };
    for (const auto& args : rows) {
        SCOPED_TRACE(joined(args));
        const CliRun result = run(args);
        EXPECT_EQ(result.status, kExitUsage);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    // Nothing was written for the rejected saves, and "../escape" did not land one folder up.
    EXPECT_FALSE(QFileInfo::exists(profileFile("cli-bad")));
    EXPECT_FALSE(QFileInfo::exists(AppFolders::documentsDir() + "/Vendaplex/escape.vpx"));
}

}  // namespace
}  // namespace korvane::cli
