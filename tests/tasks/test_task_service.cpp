/*
 * Tests for TaskService, which turns a task definition into a profile file under its own folder
 * and then reads, resolves and removes those profiles. Each test gets a fresh temporary folder,
 * settings held in memory, and a service whose profiles sit in "<dir>/profiles". When a task names
 * no directory, the output directory and tile path style come from the settings. When it does name
 * one, that directory is kept.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "config/profile_store.h"
#include "config/profile_text.h"
#include "config/settings.h"
#include "core/error.h"
#include "platform/secret_store.h"
#include "tasks/task_service.h"

namespace korvane {
namespace {

// Two corners given as "lng,lat;lng,lat".
const QString kArea = QStringLiteral("110.5,30.5;110.4,30.4");

class TaskServiceTest : public ::testing::Test {
protected:
    // Levels not listed stay false through value-initialisation, so an empty list selects no
    // level. Each listed level indexes the array without a check, so it must lie within its range.
    ZoomLevelArray zooms(std::initializer_list<int> levels) const {
        ZoomLevelArray result{};
        for (int level : levels) {
            result[level] = true;
        }
        return result;
    }

    QTemporaryDir m_dir;
    Settings m_settings{QString(), makeMemorySecretStore()};
    // m_dir is declared first, so it exists before this member reads its path.
    TaskService m_tasks{m_dir.path() + "/profiles"};
};

TEST_F(TaskServiceTest, NewTaskGetsItsBoundsAndABookmarkAtTheAreaCentre) {
    m_settings.setText("OutPutDirectory", "/tiles/out");
    m_settings.setText("TilePathStyleIndex", "1");
    const SavedTask saved =
        m_tasks.save({"new", MapType::GoogleRoadMap, kArea, zooms({9, 10}), {}}, m_settings);
    EXPECT_EQ(saved.fileName, m_tasks.folder() + "new.vpx");
    EXPECT_GT(saved.count, 0);
    EXPECT_EQ(saved.zooms, zooms({9, 10}));

    const TaskProfile read = m_tasks.load(saved.fileName);
    EXPECT_EQ(read.name(), "new");
    EXPECT_EQ(read.coordinates(), "110.5,30.5,110.4,30.4");
    EXPECT_EQ(read.directory(), "/tiles/out");
    EXPECT_EQ(read.zoomLevels(), zooms({9, 10}));
    // The bookmark is the area's centre as lat,lng, then zoom 9. For example, (30.5+30.4)/2 =
    // 30.45 and (110.5+110.4)/2 = 110.45.
    EXPECT_EQ(read.bookmark(), "30.45,110.45,9");
    EXPECT_EQ(read.tilePathStyleIndex(), 1);
    EXPECT_EQ(tileBoundsToStr(read.tileBounds()), tileBoundsToStr(saved.bounds));
    EXPECT_EQ(m_tasks.names(), QStringList{"new"});
}

TEST_F(TaskServiceTest, SavingAgainKeepsTheBookmarkAndTileSchemeOfTheTask) {
    TaskProfile existing;
    existing.setName("again");
    existing.setBookmark("1,2,3");
    existing.setTileType(TileType::TMS);
    // The profile is written straight into the service's folder. The save below then meets an
    // existing file: it keeps that file's bookmark and tile type but replaces its directory and
    // levels.
    ProfileStore(m_tasks.folder()).save(existing);

    m_tasks.save({"again", MapType::GoogleRoadMap, kArea, zooms({12}), QString("/elsewhere")}, m_settings);
    const TaskProfile read = m_tasks.load(m_tasks.fileOf("again"));
    EXPECT_EQ(read.bookmark(), "1,2,3");
    EXPECT_EQ(read.tileType(), TileType::TMS);
    EXPECT_EQ(read.directory(), "/elsewhere");
    EXPECT_EQ(read.zoomLevels(), zooms({12}));
}

TEST_F(TaskServiceTest, UnusableTasksAreBadInputAndWriteNothing) {
    const struct {
        const char* why;
        TaskDefinition task;
    } rows[] = {
        {"no point", {"t", MapType::GoogleRoadMap, "0,0", zooms({9}), {}}},
        {"empty area", {"t", MapType::GoogleRoadMap, "", zooms({9}), {}}},
        {"no level", {"t", MapType::GoogleRoadMap, kArea, zooms({}), {}}},
    };
    // Every row must throw an Error of kind BadInput, and none may leave a profile behind.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        try {
            m_tasks.save(row.task, m_settings);
            ADD_FAILURE() << "saved";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::BadInput) << e.what();
        }
    }
    EXPECT_EQ(m_tasks.names(), QStringList{});
}

TEST_F(TaskServiceTest, ResolveFindsNamesAndFilesAndRefusesTheRest) {
    const SavedTask saved =
        m_tasks.save({"known", MapType::GoogleRoadMap, kArea, zooms({9}), {}}, m_settings);
    EXPECT_EQ(m_tasks.resolve("known"), saved.fileName);
    EXPECT_EQ(m_tasks.resolve(saved.fileName), saved.fileName);
    // Unknown names, missing files and names with parent references are all refused alike.
    for (const QString& target :
         {QString("unknown"), m_dir.path() + "/missing.vpx", QString("../escape"), QString("..")}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_THROW(m_tasks.resolve(target), BadInputError);
    }
    // Loading a missing file is an IoError, while resolving one is a BadInputError.
    EXPECT_THROW(m_tasks.load(m_dir.path() + "/missing.vpx"), IoError);
}

TEST_F(TaskServiceTest, RemoveDeletesOnlyTheProfile) {
    const QString tiles = m_dir.path() + "/tiles";
    ASSERT_TRUE(QDir().mkpath(tiles));
    m_tasks.save({"gone", MapType::GoogleRoadMap, kArea, zooms({9}), tiles}, m_settings);
    ASSERT_TRUE(m_tasks.exists("gone"));
    m_tasks.remove("gone");
    EXPECT_FALSE(m_tasks.exists("gone"));
    EXPECT_TRUE(QFileInfo(tiles).isDir());
    // Removing an absent task does not throw, but an invalid name does.
    EXPECT_NO_THROW(m_tasks.remove("gone"));
    EXPECT_THROW(m_tasks.remove("../x"), TaskNameError);
}

}  // namespace
}  // namespace korvane
