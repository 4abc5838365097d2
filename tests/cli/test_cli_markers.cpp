/*
 * Tests the markers subcommands (add, list, show, delete, export, import) in process through run,
 * against a marker store under a per-test KORVANE_HOME. Each test reads the whole store back
 * through list, whose tab-separated rows compare in one step. KMZ exports are checked by listing
 * the archive's entries with unzip -Z1.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "places/marker_store.h"
#include "support/cli_runner.h"

namespace korvane::cli {
namespace {

using testing::CliRun;
using testing::joined;
using testing::run;

// Each test gets an empty KORVANE_HOME, so an empty marker store.
class CliMarkersTest : public ::testing::Test {
protected:
    // Saves the current KORVANE_HOME and points it at a folder inside the test's temporary
    // directory, before any run reads the store.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_home = qEnvironmentVariable("KORVANE_HOME");
        setenv("KORVANE_HOME", m_dir.filePath("home").toUtf8().constData(), 1);
    }
    // Puts the saved value back, so later tests see the home they started with.
    void TearDown() override { setenv("KORVANE_HOME", m_home.toUtf8().constData(), 1); }

    // A path inside the test's temporary directory, for export and import files.
    std::string path(const QString& name) const { return m_dir.filePath(name).toStdString(); }

    QTemporaryDir m_dir;
    QString m_home;
};

// Splits text on newlines and drops empty parts, so a trailing newline adds no empty row.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    for (const QString& line : QString::fromStdString(text).split('\n', Qt::SkipEmptyParts)) {
        result.push_back(line.toStdString());
    }
    return result;
}

TEST_F(CliMarkersTest, AddedMarkersAreListedShownAndDeletedByIdOrName) {
    // add prints the new marker's id as its first line of output.
    const CliRun first = run("markers", {"add", "--name", "Home", "--lat", "39.9", "--lng", "116.4",
                                         "--content", "line one\nline\ttwo", "--min-zoom", "3"});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string id = lines(first.out).at(0);
    const CliRun second = run("markers", {"add", "--name", "办公室", "--lat", "-33.5", "--lng", "151.25",
                                          "--icon", "pin.png", "--no-label"});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(lines(second.out).at(0), id);

    const CliRun list = run("markers", {"list"});
    ASSERT_EQ(list.status, 0) << list.err;
    // The columns are id, name, latitude, longitude, icon, minimum zoom, label flag and content.
    // The first marker shows the default icon, and its newline and tab come out as spaces. The
    // second shows zoom 0 and a 0 label flag from --no-label.
    EXPECT_EQ(lines(list.out),
              (std::vector<std::string>{id + "\tHome\t39.9\t116.4\tdot-ltblue.png\t3\t1\tline one line two",
                                        lines(second.out)[0] + "\t办公室\t-33.5\t151.25\tpin.png\t0\t0\t"}));

    // "home" finds the marker named Home, so lookup by name ignores case.
    const CliRun shown = run("markers", {"show", "home"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("id: " + id + "\n"), std::string::npos) << shown.out;
    // show prints the content unchanged, newline and tab included.
    EXPECT_NE(shown.out.find("content: line one\nline\ttwo\n"), std::string::npos) << shown.out;

    // delete takes either an id or a name, and both markers go.
    ASSERT_EQ(run("markers", {"delete", id}).status, 0);
    ASSERT_EQ(run("markers", {"delete", "办公室"}).status, 0);
    EXPECT_EQ(run("markers", {"list"}).out, "");
}

TEST_F(CliMarkersTest, RefusalsLeaveTheStoreAsItWas) {
    ASSERT_EQ(run("markers", {"add", "--name", "Home", "--lat", "39.9", "--lng", "116.4"}).status, 0);
    const std::string before = run("markers", {"list"}).out;
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // find("") matches at once, so rows with an empty message check only the status. Every refusal
    // exits with 2, except an import of a missing file, which exits with 1.
    const Row rows[] = {
        {{"add", "--name", "HOME", "--lat", "1", "--lng", "2"}, 2, "已经存在"},
        {{"add", "--name", "Zero", "--lat", "0", "--lng", "2"}, 2, "经纬度有误"},
        {{"add", "--name", "", "--lat", "1", "--lng", "2"}, 2, ""},
        {{"add", "--name", "Bad", "--lat", "north", "--lng", "2"}, 2, "--lat"},
        {{"add", "--name", "Far", "--lat", "1", "--lng", "2", "--min-zoom", "19"}, 2, ""},
        {{"delete", "Nobody"}, 2, "Nobody"},
        {{"show", "12345"}, 2, "12345"},
        {{"export", path("out.txt")}, 2, "out.txt"},
        {{"import", path("missing.marker")}, 1, "missing.marker"},
        {{"rename"}, 2, "rename"},
    };
    for (const Row& row : rows) {
        const CliRun result = run("markers", row.args);
        EXPECT_EQ(result.status, row.status) << joined(row.args) << result.err;
        EXPECT_NE(result.err.find(row.message), std::string::npos) << joined(row.args) << result.err;
        // After each refusal the list must equal the one taken before.
        EXPECT_EQ(run("markers", {"list"}).out, before) << joined(row.args);
    }
}

TEST_F(CliMarkersTest, ExportedFilesCarryTheMarkersAndImportReplacesThem) {
    ASSERT_EQ(run("markers", {"add", "--name", "A", "--lat", "30.5", "--lng", "120.25", "--icon", "pin.png"})
                  .status,
              0);
    ASSERT_EQ(run("markers", {"add", "--name", "B", "--lat", "31.5", "--lng", "121.25", "--icon", "pin.png"})
                  .status,
              0);
    const std::string listed = run("markers", {"list"}).out;

    // The icon's bytes need not be an image: export copies the file from the --icons folder as it
    // is.
    QDir(m_dir.path()).mkpath("icons");
    QFile icon(m_dir.filePath("icons/pin.png"));
    ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
    icon.write("not really a picture");
    icon.close();
    const CliRun kmz = run("markers", {"export", path("mine.kmz"), "--icons", path("icons")});
    ASSERT_EQ(kmz.status, 0) << kmz.err;
    QProcess unzip;
    unzip.start("unzip", {"-Z1", m_dir.filePath("mine.kmz")});
    unzip.waitForFinished();
    // The archive holds the KML document and the one icon both markers name, stored once under
    // files/.
    EXPECT_EQ(QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"doc.kml", "files/pin.png"}));

    // A .marker export, then changes to the store that import must undo.
    ASSERT_EQ(run("markers", {"export", path("mine.marker")}).status, 0);
    ASSERT_EQ(run("markers", {"delete", "A"}).status, 0);
    ASSERT_EQ(run("markers", {"add", "--name", "C", "--lat", "1", "--lng", "2"}).status, 0);
    const CliRun imported = run("markers", {"import", path("mine.marker")});
    ASSERT_EQ(imported.status, 0) << imported.err;
    // The import brings back A with its original id and removes C, so the list equals the one
    // before the changes.
    EXPECT_EQ(run("markers", {"list"}).out, listed);
}

// Without an icon folder (no window has unpacked one) the KMZ carries the shipped icon each marker
// names, and `import` reads the KMZ back: the same markers, by name, position, remark and icon.
TEST_F(CliMarkersTest, KmzCarriesTheShippedIconsAndImportsBack) {
    // A latitude with 17 significant digits and content holding angle brackets must both come back
    // unchanged through the KML text.
    ASSERT_EQ(run("markers", {"add", "--name", "Gate", "--lat", "39.123456789012344", "--lng", "116.39747",
                              "--content", "east <side>"})
                  .status,
              0);
    ASSERT_EQ(run("markers",
                  {"add", "--name", "Tower", "--lat", "31.5", "--lng", "121.25", "--icon", "dot-red.png"})
                  .status,
              0);
    // Cuts each row at its first tab, keeping the tab, so rows compare without their ids.
    const auto withoutIds = [](const std::string& list) {
        std::vector<std::string> rows;
        for (const std::string& line : lines(list)) {
            rows.push_back(line.substr(line.find('\t')));
        }
        return rows;
    };
    const std::vector<std::string> listed = withoutIds(run("markers", {"list"}).out);

    const CliRun kmz = run("markers", {"export", path("mine.kmz")});
    ASSERT_EQ(kmz.status, 0) << kmz.err;
    QProcess unzip;
    unzip.start("unzip", {"-Z1", m_dir.filePath("mine.kmz")});
    unzip.waitForFinished();
    // No --icons folder is given, yet the archive carries both shipped icons: Gate's default and
    // Tower's dot-red.png.
    EXPECT_EQ(QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts),
              (QStringList{"doc.kml", "files/dot-ltblue.png", "files/dot-red.png"}));

    ASSERT_EQ(run("markers", {"delete", "Gate"}).status, 0);
    const CliRun imported = run("markers", {"import", path("mine.kmz")});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err, "");
    // Importing the KMZ replaces the store with both markers again, Gate included, and prints
    // nothing on stderr.
    EXPECT_EQ(withoutIds(run("markers", {"list"}).out), listed);
}

}  // namespace
}  // namespace korvane::cli
