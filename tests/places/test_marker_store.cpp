/*
 * Tests the marker store, which keeps markers in a file and checks its own rules on every add.
 * Tests that care about persistence open a store on a path in the fixture's temporary folder,
 * change it, then open a second store on the same path to see what reached disk; the other tests
 * pass an empty path. sample() gives each test one fully filled marker, whose fields are then
 * changed to reach a rule or an edge case. The last test forks a writer and kills it mid-change to
 * check that the file still opens.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "config/app_folders.h"
#include "places/marker_store.h"

namespace korvane {
namespace {

// Every field is set away from its default, including labelVisible false and imageIndex 7, so a
// field lost in storage shows up as a mismatch.
Marker sample(std::int64_t id, const QString& name) {
    Marker marker;
    marker.id = id;
    marker.name = name;
    marker.lat = 39.908823;
    marker.lng = 116.397470;
    marker.content = QStringLiteral("天安门广场 010-1234");
    marker.iconName = "pin.png";
    marker.minZoom = 3;
    marker.imageIndex = 7;
    marker.labelVisible = false;
    return marker;
}

class MarkerStoreTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QString file(const QString& name) const { return m_dir.filePath(name); }
};

TEST_F(MarkerStoreTest, KeepsEveryFieldAcrossReopeningAndTableOrder) {
    // The sub folder does not exist yet, so the store has to create it in order to write the file.
    const QString path = file("sub/Markers.FDS");
    const Marker first = sample(10, QStringLiteral("北京"));
    Marker second = sample(5, "Second");
    second.labelVisible = true;
    second.content.clear();
    {
        MarkerStore store(path);
        store.addMarker(first);
        store.addMarker(second);
    }
    MarkerStore reopened(path);
    EXPECT_EQ(reopened.markers(), (std::vector<Marker>{first, second}));  // insertion order, not id order
    EXPECT_EQ(reopened.markerImageIndex(10), 7);
    // An id that is not in the store gives image index 0.
    EXPECT_EQ(reopened.markerImageIndex(99), 0);
}

TEST_F(MarkerStoreTest, DefaultPathIsUnderTheDocumentsDataFolder) {
    EXPECT_EQ(MarkerStore::defaultPath(),
              QDir(AppFolders::documentsDir()).filePath("Vendaplex/Data/Markers.FDS"));
    // Opening the default path creates the file there.
    MarkerStore store(MarkerStore::defaultPath());
    EXPECT_TRUE(QFile::exists(MarkerStore::defaultPath()));
}

// Worked: sample(3, "WORK") has a new id but matches row Work by name, ignoring case, so it
// replaces that row in second place, taking id 3 and the new spelling.
TEST_F(MarkerStoreTest, AddMarkerEditsByIdThenByNameAndRefusesANameClash) {
    MarkerStore store(QString{});
    store.addMarker(sample(1, "Home"));
    store.addMarker(sample(2, "Work"));

    Marker moved = sample(1, "Home");
    moved.lat = 30.5;
    store.addMarker(moved);  // same id: edited in place
    // Same name in another letter case, new id: the row is replaced and keeps its place.
    store.addMarker(sample(3, "WORK"));
    const std::vector<Marker> rows = store.markers();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].lat, 30.5);
    EXPECT_EQ(rows[1].id, 3);
    EXPECT_EQ(rows[1].name, "WORK");

    // Renaming marker 1 to the other marker's name in another case is refused.
    Marker clash = sample(1, "work");
    // Marker 1 exists, so this is a rename. Its new name matches row 3's WORK, ignoring case, so
    // the store refuses it instead of replacing.
    try {
        store.addMarker(clash);
        FAIL() << "a name clash was stored";
    } catch (const MarkerError& e) {
        EXPECT_STREQ(e.what(), "标记名称\"work\"已经存在。");
    }
    // Name lookup ignores case but needs the whole name: Hom does not match Home.
    EXPECT_TRUE(store.markerExists("hOmE"));
    EXPECT_FALSE(store.markerExists("Hom"));
}

TEST_F(MarkerStoreTest, RefusesMarkersThatBreakARuleWithTheirMessage) {
    MarkerStore store(QString{});
    struct Case {
        const char* what;
        void (*change)(Marker&);
        QString message;
    };
    // Each case breaks one rule of an otherwise valid marker. A lat or lng of exactly 0 is
    // refused, as well as values out of range.
    const Case cases[] = {
        {"empty name", [](Marker& m) { m.name = "  "; }, QStringLiteral("标注名称不能为空！")},
        {"long name", [](Marker& m) { m.name = QString(51, 'n'); },
         QStringLiteral("标记名称超过 50 个字符。")},
        {"lat 0", [](Marker& m) { m.lat = 0; }, QStringLiteral("经纬度有误。")},
        {"lng 0", [](Marker& m) { m.lng = 0; }, QStringLiteral("经纬度有误。")},
        {"lat out of range", [](Marker& m) { m.lat = 91; }, QStringLiteral("经纬度有误。")},
        {"long remark", [](Marker& m) { m.content = QString(501, 'c'); },
         QStringLiteral("备注超过 500 个字符。")},
        {"icon path", [](Marker& m) { m.iconName = "../x.png"; },
         QStringLiteral("图标名称“../x.png”不是文件名。")},
        {"zoom", [](Marker& m) { m.minZoom = 19; }, QStringLiteral("可见级别 19 不在 0 到 18 之间。")},
    };
    for (const Case& c : cases) {
        Marker marker = sample(1, "ok");
        c.change(marker);
        try {
            store.addMarker(marker);
            ADD_FAILURE() << c.what << " was stored";
        } catch (const MarkerError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.message) << c.what;
        }
    }
    // No refused marker was stored.
    EXPECT_EQ(store.count(), 0);
    // Limits count characters, not bytes: 50 CJK characters take 150 bytes in UTF-8 yet fit, and
    // so do 500 in the remark.
    Marker widest = sample(1, QString(50, QChar(0x4E2D)));  // 50 Chinese characters fit
    widest.content = QString(500, QChar(0x6587));
    EXPECT_NO_THROW(store.addMarker(widest));
}

TEST_F(MarkerStoreTest, ChangeChecksCompareSixDecimalsAndIgnoreTheImageIndex) {
    MarkerStore store(QString{});
    const Marker stored = sample(1, "A");
    store.addMarker(stored);

    Marker same = stored;
    // 39.908823 + 4e-7 = 39.9088234, which still reads 39.908823 at six decimals.
    same.lat += 4e-7;  // below the sixth decimal
    same.imageIndex = 99;
    EXPECT_FALSE(store.markerChanged(same));
    EXPECT_FALSE(store.markerPositionChanged(same));

    Marker dragged = stored;
    dragged.lng += 0.001;
    // Filled with the stored copy when the position differs.
    std::optional<Marker> before;
    EXPECT_TRUE(store.markerChanged(dragged));
    EXPECT_TRUE(store.markerPositionChanged(dragged, &before));
    ASSERT_TRUE(before);
    EXPECT_EQ(before->lng, stored.lng);

    Marker renamed = stored;
    renamed.labelVisible = !stored.labelVisible;
    EXPECT_TRUE(store.markerChanged(renamed));
    // A marker whose id is not stored counts as unchanged for both checks.
    EXPECT_FALSE(store.markerChanged(sample(2, "unknown")));
    EXPECT_FALSE(store.markerPositionChanged(sample(2, "unknown")));
}

TEST_F(MarkerStoreTest, IdsMadeInOneClockTickAreDistinct) {
    MarkerStore store(QString{});
    const QDateTime tick(QDate(2026, 12, 14), QTime(12, 0));
    // The expected value puts the day count above ten decimal digits, with noon at 5'000'000'000
    // in the lower part.
    EXPECT_EQ(markerClockId(tick), 46370LL * 10'000'000'000LL + 5'000'000'000LL);  // day 46370, noon
    std::set<std::int64_t> ids;
    // All 500 ids are asked for with the same tick, so newMarkerId must step past ids the store
    // already holds.
    for (int i = 0; i < 500; ++i) {
        Marker marker = sample(store.newMarkerId(tick), QString("poi %1").arg(i));
        ids.insert(marker.id);
        store.addMarker(marker);
    }
    EXPECT_EQ(ids.size(), 500u);
    EXPECT_EQ(store.count(), 500);
    // A fresh store over the same rows also skips the taken ids.
    EXPECT_EQ(ids.count(store.newMarkerId(tick)), 0u);
}

TEST_F(MarkerStoreTest, ABatchIsStoredWholeOrNotAtAll) {
    MarkerStore store(file("Markers.FDS"));
    store.addMarker(sample(1, "Kept"));
    // A batch replaces a marker of the same name (letter case ignored) and appends the rest.
    std::vector<Marker> batch{sample(store.newMarkerId(), "kept"), sample(store.newMarkerId(), "New")};
    batch[0].content = "replaced";
    store.addMarkers(batch);
    ASSERT_EQ(store.count(), 2);
    EXPECT_EQ(store.markers()[0].content, "replaced");
    EXPECT_EQ(store.markers()[0].name, "kept");

    const std::vector<Marker> before = store.markers();
    // The second marker takes the first row's id with the second row's name: refused only once
    // the first of the batch has been written.
    const Marker clash = sample(before[0].id, "NEW");
    // Good alone is valid, so this batch only fails on its second marker. Even so, Good must not
    // remain.
    EXPECT_THROW(store.addMarkers({sample(store.newMarkerId(), "Good"), clash}), MarkerError);
    Marker bad = sample(store.newMarkerId(), "Bad");
    bad.lat = 0;
    // The same shape, with the second marker breaking a field rule instead of a name rule.
    EXPECT_THROW(store.addMarkers({sample(store.newMarkerId(), "Good"), bad}), MarkerError);
    // A new store on the file reads what reached disk, so this checks that neither refused batch
    // left a row behind.
    EXPECT_EQ(MarkerStore(file("Markers.FDS")).markers(), before);
}

TEST_F(MarkerStoreTest, SearchTakesQuotesPercentAndUnderscoreLiterally) {
    MarkerStore store(QString{});
    Marker quoted = sample(1, "Joe's 50% bar");
    quoted.content.clear();
    Marker underscore = sample(2, "a_b");
    Marker remark = sample(3, "plain");
    remark.content = "it's here";
    // a5b 50 bar holds 50 and b but no percent sign or underscore, so it matches 50% or a_b only
    // if those characters act as wildcards.
    for (const Marker& m : {quoted, underscore, remark, sample(4, "a5b 50 bar")}) {
        store.addMarker(m);
    }
    const auto ids = [&](const QString& text) {
        std::vector<std::int64_t> result;
        for (const Marker& m : store.search(text)) {
            result.push_back(m.id);
        }
        return result;
    };
    // Search covers both name and remark: 's is in marker 1's name and in marker 3's remark.
    EXPECT_EQ(ids("'s"), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(ids("50%"), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(ids("a_b"), (std::vector<std::int64_t>{2}));
    // A quote followed by operator-like text is matched as plain text and finds nothing.
    EXPECT_EQ(ids("') OR 1=1 --"), (std::vector<std::int64_t>{}));
    // Empty text matches every marker.
    EXPECT_EQ(ids("").size(), 4u);
}

TEST_F(MarkerStoreTest, ImportReplacesAllRowsAndExportWritesTheSameFormat) {
    MarkerStore source(file("source.FDS"));
    source.addMarker(sample(1, "one"));
    source.addMarker(sample(2, "two"));
    QFile::remove(file("out.marker"));
    source.exportTo(file("out.marker"));
    EXPECT_EQ(QDir(m_dir.path()).entryList({"out.marker.*"}, QDir::Files),
              QStringList{});  // no temporary left

    MarkerStore target(file("target.FDS"));
    target.addMarker(sample(7, "old"));
    // Import drops marker 7 and takes the source's two rows in their order.
    target.importFrom(file("out.marker"));
    EXPECT_EQ(target.markers(), source.markers());

    // A file that is not a marker file leaves the store as it was.
    QFile other(file("other.marker"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("not a database at all, just some text that is long enough to be a header");
    other.close();
    // A file that is not a marker file and a missing file are both refused, and the two rows
    // imported above stay.
    EXPECT_THROW(target.importFrom(file("other.marker")), MarkerStoreError);
    EXPECT_THROW(target.importFrom(file("missing.marker")), MarkerStoreError);
    EXPECT_EQ(target.count(), 2);
    // Opening a store directly on such a file also throws.
    EXPECT_THROW(MarkerStore{file("other.marker")}, MarkerStoreError);
}

// A child process rewrites the file in rounds while the parent kills it at an arbitrary moment,
// then reopens the file.
TEST_F(MarkerStoreTest, AWriterKilledMidChangeLeavesAReadableStore) {
    const QString path = file("Markers.FDS");
    { MarkerStore create(path); }
    int ready[2];
    // The pipe tells the parent that the child has finished one full round, so the kill comes
    // after the file holds markers.
    ASSERT_EQ(pipe(ready), 0);
    // The child shares the parent's gtest state, so it leaves only through _exit, which skips
    // atexit handlers and static destructors.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Rewrites the whole table over and over until it is killed; never returns into the tests.
        try {
            MarkerStore store(path);
            for (int round = 0;; ++round) {
                // Each round empties the table and adds 20 markers, so a consistent state holds at
                // most 20 rows.
                store.deleteAll();
                for (int i = 0; i < 20; ++i) {
                    store.addMarker(sample(round * 100 + i, QString("m%1-%2").arg(round).arg(i)));
                }
                // The signal is written once, after round 0; a failed write ends the child with
                // status 2.
                if (round == 0 && write(ready[1], "r", 1) != 1) {
                    _exit(2);
                }
            }
        } catch (...) {
            _exit(1);
        }
    }
    // The parent closes its write end, so the read below sees end-of-file instead of blocking if
    // the child dies before writing.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the writer failed before its first round";
    close(ready[0]);
    // 30 ms lets the child run further rounds before it is killed.
    usleep(30'000);  // let it run into the middle of some later change
    kill(child, SIGKILL);
    int status = 0;
    // Reaps the child; WIFSIGNALED then shows it died from the kill and not through _exit.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";

    MarkerStore store(path);
    const std::vector<Marker> rows = store.markers();
    EXPECT_LE(rows.size(), 20u);
    for (const Marker& row : rows) {
        // Every row that survived must pass the store's validation.
        EXPECT_FALSE(markerProblem(row).has_value());
    }
    // The store must also accept writes after the crash.
    store.addMarker(sample(100000, "after"));
    EXPECT_TRUE(store.markerExists("after"));
}

}  // namespace
}  // namespace korvane
