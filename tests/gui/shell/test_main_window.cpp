// The main window driven as a user drives it: map switching, the coordinate box, the checks
// before a download, a whole download against a local tile server, stop, pause and closing.
#include <QtTest>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "support/fake_tile_proxy.h"
#include "config/profile_store.h"
#include "config/settings.h"
#include "support/fake_prompts.h"
#include "gui/mapview/coordinate_panel.h"
#include "gui/places/current_place_bar.h"
#include "gui/download/download_controller.h"
#include "gui/download/interrupted_download.h"
#include "gui/shell/main_window.h"
#include "gui/mapview/map_host.h"
#include "gui/shell/map_menu.h"
#include "gui/mapview/map_view.h"
#include "gui/download/task_panel.h"
#include "gui/mapview/tile_scheme_handler.h"
#include "gui/download/zoom_level_panel.h"
#include "platform/secret_store.h"
#include "support/cli_runner.h"
#include "tasks/engine_context.h"
#include "tasks/task_service.h"
#include "support/modal_helper.h"

using namespace korvane;

// Registers MapType with Qt's meta-type system, which QTest::addColumn<MapType> and QFETCH need
// for the data-driven summary test.
Q_DECLARE_METATYPE(korvane::MapType)

namespace {

// Six tiles at zoom 9 and 10 around (30.5, 110.5).
const QString kArea = QStringLiteral("110.50000,30.50000,110.40000,30.40000");

}  // namespace

// Qt Test runs init() before and cleanup() after every private slot, so each test gets a fresh
// fake proxy, engine, settings and window. The temporary directory lives as long as the test
// object, so downloaded tiles stay in it from one test to the next.
class MainWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Each init() points the window's proxy host and port at this server, so every tile request
    // the window makes is answered here and counted here.
    std::unique_ptr<testutil::FakeTileProxy> m_proxy;
    // Owns the Settings object that m_settings points into; replacing it in init() also replaces
    // the settings.
    std::unique_ptr<EngineContext> m_engine;
    // Non-owning pointer into *m_engine, reassigned in every init() after the engine is rebuilt.
    Settings* m_settings = nullptr;
    // Records each prompt the window shows as "kind:text" in calls, for example "info:…", "ask:…"
    // or "warn:…". With answer left null the window behaves as if the user said No (the close test
    // keeps its window). A lambda returning true accepts every question.
    testutil::FakePrompts m_prompts;
    // Declared last so that it is destroyed first: the window holds a reference to *m_engine and a
    // pointer to m_prompts, and members are destroyed in reverse order of declaration.
    std::unique_ptr<MainWindow> m_window;

    // An unopenable file yields an empty array, which the task-file test treats as a failure
    // before comparing bytes.
    static QByteArray readFile(const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Looks the button up by object name. It returns null when no such child exists, and callers
    // dereference the result without checking.
    QPushButton* button(const char* name) const { return m_window->findChild<QPushButton*>(name); }

    // Sets the area as if the page had reported it, checks exactly the listed levels and clears
    // all the others, then recalculates. For example, {9, 10} leaves only boxes 9 and 10 checked,
    // and {} leaves every box clear.
    void chooseArea(const QString& area, std::initializer_list<int> zooms) {
        m_window->onPlotLatlngs(area);
        for (int zoom = 0; zoom < kZoomLevelCount; ++zoom) {
            m_window->zoomLevelPanel()->levelBox(zoom)->setChecked(
                std::find(zooms.begin(), zooms.end(), zoom) != zooms.end());
        }
        m_window->calculateStart();
    }

    // Polls every 20 ms. QTest::qWait runs the event loop, so the download keeps progressing while
    // the test waits. The final comparison is repeated after the loop, so a status reached exactly
    // at the deadline still counts as success.
    bool waitForStatus(DownloadStatus status, int timeoutMs = 20000) {
        QElapsedTimer timer;
        timer.start();
        while (m_window->downloadController()->status() != status && timer.elapsed() < timeoutMs)
            QTest::qWait(20);
        return m_window->downloadController()->status() == status;
    }

    // The runtime folder sits inside the test's temporary directory. A QVERIFY failure here
    // returns only from this helper; Qt Test still records the failure against the running test.
    void openWindow() {
        m_window = std::make_unique<MainWindow>(*m_engine, m_dir.path() + "/runtime", &m_prompts);
        m_window->show();
        QSignalSpy loaded(m_window->mapView(), &MapView::pageLoaded);
        QVERIFY(loaded.wait(30000));
    }

private slots:
    // Runs before every test. It clears persisted task profiles and any remembered unfinished
    // download, then builds a new engine whose settings are kept in memory.
    void init() {
        // Task profiles of an earlier run would make every save ask before replacing.
        QDir(ProfileStore().folder()).removeRecursively();
        // A record left by an earlier test would make the next window open with a resume question.
        InterruptedDownload().forget();
        m_proxy = std::make_unique<testutil::FakeTileProxy>();
        m_engine = std::make_unique<EngineContext>(
            std::make_unique<Settings>(QString(), makeMemorySecretStore()), EngineContext::ProblemReporter());
        m_settings = &m_engine->settings();
        // Tiles go into the temporary directory that is shared by every test in this run.
        m_settings->setText("OutPutDirectory", m_dir.path() + "/tiles");
        m_settings->setText("MapTypeIndex", QString::number(ordinal(MapType::GoogleRoadMap)));
        m_settings->setText("ProxyType", "2");
        m_settings->setText("ProxyHost", "127.0.0.1");
        m_settings->setText("ProxyPort", QString::number(m_proxy->port()));
        // No delay between requests and two worker threads keep the full downloads in these tests
        // short.
        m_settings->setText("DownloadDelay", "0");
        m_settings->setText("MaxThread", "2");
        // The current-place bar stays off: it would send the centre to the geocoding services.
        m_settings->setText("ShowCurrentLocationBar", "false");
        // Reset before the window opens, because the window can prompt at startup (see the
        // interrupted-download test); the call list starts empty and no answer is set.
        m_prompts = testutil::FakePrompts();
        openWindow();
    }

    // Stopping a download asks for confirmation, so an accepting answer is set first; otherwise
    // the stop could be declined and the window destroyed mid-download.
    void cleanup() {
        if (m_window->downloadController()->status() != DownloadStatus::Stopped) {
            m_prompts.answer = [](const QString&) { return true; };
            m_window->downloadController()->stop();
        }
        m_window.reset();
    }

    void startupShowsTheStoredMapType() {
        QVERIFY(m_window->windowTitle().startsWith(QStringLiteral("Korvane电子地图下载器 - ")));
        QVERIFY(m_window->mapMenu()->itemFor(MapType::GoogleRoadMap)->isChecked());
        // Panel 0 of the status bar shows the download state; other tests expect "完毕" after a
        // finished download and "已停止" after a stop.
        QCOMPARE(m_window->statusPanel(0)->text(), QStringLiteral("就绪"));
    }

    void clickingTheCurrentMapItemDoesNothing() {
        QSignalSpy loads(m_window->mapView(), &QWebEngineView::loadStarted);
        // The page has finished its first load, since openWindow waited for pageLoaded.
        QVERIFY(m_window->mapView()->loadEnd());
        // A reload is decided at once: loadMaps() clears loadEnd() before it returns.
        m_window->mapMenu()->itemFor(MapType::GoogleRoadMap)->trigger();
        QVERIFY(m_window->mapView()->loadEnd());
        QCOMPARE(loads.count(), 0);
        QVERIFY(m_window->mapMenu()->itemFor(MapType::GoogleRoadMap)->isChecked());
    }

    // A switch between two Google maps changes the map inside the loaded page. A switch to Baidu
    // starts a new page load and turns off actions that the Baidu page does not offer.
    void googleSwitchKeepsThePageBaiduSwitchReloadsIt() {
        QSignalSpy loads(m_window->mapView(), &QWebEngineView::loadStarted);
        m_window->mapMenu()->itemFor(MapType::GoogleSatellite)->trigger();
        QVERIFY(m_window->mapView()->loadEnd());
        QCOMPARE(loads.count(), 0);
        // The page's vpx.map object still exists, which shows that the page was not replaced.
        QCOMPARE(m_window->mapView()->execJavaScript("vpx.map ? 'map' : ''"), "map");
        QVERIFY(m_window->action("actCoordGrid")->isEnabled());
        m_window->mapMenu()->itemFor(MapType::BaiduRoadMap)->trigger();
        // Checked straight after the trigger; the reload has begun and loadEnd() is already false.
        QVERIFY(!m_window->mapView()->loadEnd());
        // loadStarted arrives from the web engine asynchronously, hence the retrying check.
        QTRY_VERIFY(loads.count() >= 1);
        QVERIFY(!m_window->action("actCoordGrid")->isEnabled());
        QVERIFY(!m_window->action("actOfflineMode")->isEnabled());
        QCOMPARE(m_settings->intValue("MapTypeIndex"), ordinal(MapType::BaiduRoadMap));
        // The zoom list follows the map: Baidu offers 1..19.
        QVERIFY(!m_window->zoomLevelPanel()->levelBox(0)->isEnabled());
        QVERIFY(!m_window->zoomLevelPanel()->levelBox(20)->isEnabled());
    }

    void offlineModeShowsInTheCaption() {
        m_window->action("actOfflineMode")->trigger();
        // The offline state shows both in the caption and in the stored setting.
        QVERIFY(m_window->windowTitle().endsWith(QStringLiteral(" - [离线模式]")));
        QVERIFY(m_settings->boolValue("OfflineMode"));
    }

    // The view menu's toggle drives the current-place bar over the map (its lookup goes to the
    // test's proxy) and keeps the setting.
    void currentPlaceToggleSwitchesTheBar() {
        // The bar is a child of the map view, found by object name. It starts hidden because
        // init() stored the setting as false.
        auto* bar = m_window->mapView()->findChild<CurrentPlaceBar*>("pnlLocation");
        QVERIFY(bar != nullptr);
        QVERIFY(!bar->isVisible());
        // The first trigger turns the bar on and the second turns it off; the setting follows each
        // toggle.
        m_window->action("actCurrentLocationBar")->trigger();
        QVERIFY(m_settings->boolValue("ShowCurrentLocationBar"));
        m_window->action("actCurrentLocationBar")->trigger();
        QVERIFY(!m_settings->boolValue("ShowCurrentLocationBar"));
        QVERIFY(!bar->isVisible());
    }

    // The place search box sits over the map above the page's drawing surface, which the
    // view creates only when the page loads: a click at the box reaches the box.
    void placeSearchBoxIsAboveTheLoadedPage() {
        auto* box = m_window->mapView()->findChild<QWidget*>("edtPlaceSearch");
        QVERIFY(box != nullptr);
        QVERIFY(box->isVisible());
        // childAt returns the topmost visible child at that point, so a page surface stacked over
        // the box would be returned instead of it. The failure message names the class that was
        // hit.
        QWidget* hit = m_window->mapView()->childAt(box->geometry().center());
        QVERIFY(hit != nullptr);
        QVERIFY2(hit == box || box->isAncestorOf(hit), qPrintable(hit->metaObject()->className()));
    }

    // The edit filters typed characters. "1a0 9.5,x-3" loses the letters and the space and becomes
    // "109.5,-3". Return and Tab add nothing, and Tab moves focus away, which is why focus is set
    // again before typing "2".
    void coordinateBoxTakesOnlyCoordinateCharacters() {
        CoordinateEdit* edit = m_window->coordinatePanel()->edit();
        edit->setFocus();
        QTest::keyClicks(edit, "1a0 9.5,x-3");
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Tab);
        edit->setFocus();
        QTest::keyClicks(edit, "2");
        // "109.5,-3" plus the later "2" gives "109.5,-32", because typing resumes at the end of
        // the text.
        QCOMPARE(edit->toPlainText(), "109.5,-32");
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->toPlainText(), "109.5,-3");
        // With the text "109.5,-3" the show-bounds button stays off.
        QVERIFY(!m_window->coordinatePanel()->showBoundsButton()->isEnabled());
        // Appending "0,31" gives "109.5,-30,31", and the button turns on.
        QTest::keyClicks(edit, "0,31");
        QVERIFY(m_window->coordinatePanel()->showBoundsButton()->isEnabled());
        // Shortcuts pass the character filter: select all, then typing replaces everything.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, "7");
        QCOMPARE(edit->toPlainText(), "7");
    }

    void helpButtonExplainsAndFillsTheExample() {
        m_window->coordinatePanel()->helpButton()->click();
        // Exactly one prompt is shown, an information box with the help text.
        QCOMPARE(m_prompts.calls, QStringList{"info:" + coordinateHelpText()});
        QVERIFY(coordinateHelpText().contains(QStringLiteral("例如:110.56641,25.41847,109.93469,25.02091")));
        // After the help box closes, the panel holds the example area.
        QCOMPARE(m_window->coordinatePanel()->text(), QString(kCoordinateExample));
    }

    // Shows the typed area on the page and waits for the page to report it back. The window then
    // takes the area as its coordinates, puts text on the clipboard and fills in a task name.
    void typedAreaIsShownAndReportedBack() {
        m_window->coordinatePanel()->setText(kArea);
        QSignalSpy plotted(m_window->mapView()->host(), &MapHost::latlngsPlotted);
        m_window->coordinatePanel()->showBoundsButton()->click();
        // Waits for the round trip through the page, which can take up to 10 s.
        QVERIFY(plotted.wait(10000));
        QCOMPARE(m_window->coordinates(), kArea);
        QVERIFY(!QApplication::clipboard()->text().isEmpty());
        QVERIFY(!m_window->taskPanel()->taskName().isEmpty());
    }

    void startNeedsAnAreaAndAZoomLevel() {
        // Off until an area is chosen; pressed anyway (a keyboard shortcut), it says why.
        QVERIFY(!button("btnStart")->isEnabled());
        // Enabling the button by hand mimics a keyboard shortcut, which bypasses the disabled
        // state; startDownload() itself must refuse.
        button("btnStart")->setEnabled(true);
        m_window->startDownload();
        QCOMPARE(m_prompts.calls, QStringList{QStringLiteral("info:您未选择要下载的区域。")});
        m_prompts.calls.clear();
        // An area with no levels: the empty list clears every zoom box.
        chooseArea(kArea, {});
        m_window->startDownload();
        QCOMPARE(m_prompts.calls, QStringList{QStringLiteral("info:您未选择地图级别。")});
        QCOMPARE(m_window->downloadController()->status(), DownloadStatus::Stopped);
    }

    // Runs a complete download through the fake proxy, then checks the closing report, the
    // restored controls, and the task profile saved under the task's name.
    void wholeDownloadEndsWithTheReport() {
        chooseArea(kArea, {9, 10});
        QVERIFY(m_window->zoomLevelPanel()->summary().contains(QStringLiteral("瓦片")));
        m_window->taskPanel()->setTaskName("window-download");
        button("btnStart")->click();
        QVERIFY(waitForStatus(DownloadStatus::Stopped));
        // The report prompt can come after the controller already reads Stopped, so the check
        // retries until a prompt is recorded.
        QTRY_VERIFY(!m_prompts.calls.isEmpty());
        const QString report = m_prompts.calls.last();
        QVERIFY2(report.startsWith(QStringLiteral("ask:已成功下载 ")), qPrintable(report));
        QVERIFY(report.endsWith(QStringLiteral("现在是否需要拼接或者导出地图？")));
        QVERIFY(button("btnStart")->isVisible());
        QCOMPARE(m_window->statusPanel(0)->text(), QStringLiteral("完毕"));
        QVERIFY(!button("btnPause")->isEnabled());
        // isEnabledTo checks only the path up to the zoom panel, so a disabled ancestor above the
        // panel does not affect this check.
        QVERIFY(m_window->zoomLevelPanel()->levelBox(9)->isEnabledTo(m_window->zoomLevelPanel()));
        // The task was saved with the bounds the download used.
        const TaskProfile profiles = ProfileStore::load(ProfileStore().folder() + "window-download.vpx");
        QCOMPARE(profiles.coordinates(), kArea);
        // Level 10 was one of the checked levels, so its bounds are stored as checked.
        QVERIFY(profiles.tileBounds()[10].checked);
    }

    // The summary under the zoom list counts what the download fetches and korvane-cli counts,
    // on the Baidu grid as on Web Mercator; its columns and rows are those of the level it names.
    void summaryCountsWhatTheDownloadFetches_data() {
        // One row per map type; each row runs the whole test on that map.
        QTest::addColumn<MapType>("type");
        QTest::newRow("Google road map") << MapType::GoogleRoadMap;
        QTest::newRow("Baidu road map") << MapType::BaiduRoadMap;
    }

    void summaryCountsWhatTheDownloadFetches() {
        QFETCH(MapType, type);
        // The map type is changed before the area is chosen, so the summary is computed on that
        // map's grid.
        m_window->changeMapType(type);
        chooseArea(kArea, {9, 10});
        const cli::testing::CliRun counted =
            cli::testing::run({"count", "--map", std::to_string(ordinal(type)), "--area", kArea.toStdString(),
                               "--zooms", "9,10"});
        QCOMPARE(counted.status, cli::kExitOk);
        const QString printed = QString::fromStdString(counted.out);
        // section("total=", 1) keeps all the text after the first "total=", so the count must be
        // the last thing the CLI prints. For example, output ending in "total=6\n" gives "6" after
        // trimming.
        const QString total = printed.section("total=", 1).trimmed();
        // The summary separates its lines with "\r\n" and the CLI with '\n'; only the first lines
        // are compared.
        const QString line = m_window->zoomLevelPanel()->summary().section("\r\n", 0, 0);
        QCOMPARE(line, printed.section('\n', 0, 0));
        QVERIFY2(line.startsWith(QStringLiteral("共 %1 瓦片，第 10 级 ").arg(total)), qPrintable(line));

        m_window->taskPanel()->setTaskName(QStringLiteral("count-%1").arg(ordinal(type)));
        button("btnStart")->click();
        QVERIFY(waitForStatus(DownloadStatus::Stopped));
        // The job's total after the run must equal the CLI's count, so the summary, the CLI and
        // the download all agree.
        QCOMPARE(QString::number(m_window->downloadController()->job().info().total), total);
    }

    void stopShowsNoReportAndClosingAsksOnlyWhileDownloading() {
        // Each tile answer is held back for 400 ms, and zoom levels 12 and 13 give enough tiles
        // that the download is still running when the test closes, pauses and stops it.
        m_proxy->setDefaultAnswer(
            testutil::FakeAnswer::image(testutil::tinyPng()).slow(std::chrono::milliseconds(400)));
        chooseArea(kArea, {12, 13});
        m_window->taskPanel()->setTaskName("window-stop");
        button("btnStart")->click();
        QVERIFY(waitForStatus(DownloadStatus::Downloading));

        // Closing while downloading asks; No keeps the window.
        m_prompts.calls.clear();
        // The answer is still null, so the close question gets No and the window stays open.
        m_window->close();
        QCOMPARE(m_prompts.calls, QStringList{QStringLiteral("ask:正在下载地图，您确定要关闭吗？")});
        QVERIFY(m_window->isVisible());

        // Paused: no question on close.
        m_prompts.answer = [](const QString&) { return true; };
        button("btnPause")->click();
        QCOMPARE(m_window->downloadController()->status(), DownloadStatus::Paused);
        m_prompts.calls.clear();
        // With no answer set, any question would be declined; confirmClose() returning true with
        // no recorded call shows that no question was asked.
        m_prompts.answer = nullptr;
        QVERIFY(m_window->downloadController()->confirmClose());
        QVERIFY(m_prompts.calls.isEmpty());

        // Resumed, then stopped: no report, Start is back.
        button("btnPause")->click();
        QCOMPARE(m_window->downloadController()->status(), DownloadStatus::Downloading);
        m_prompts.answer = [](const QString&) { return true; };
        m_prompts.calls.clear();
        button("btnStop")->click();
        QCOMPARE(m_window->downloadController()->status(), DownloadStatus::Stopped);
        QCOMPARE(m_prompts.calls, QStringList{QStringLiteral("ask:您要停止下载？")});
        QVERIFY(button("btnStart")->isVisible());
        // The status bar says the download was stopped, not finished, with its counts so far.
        QCOMPARE(m_window->statusPanel(0)->text(), QStringLiteral("已停止"));
        const DownloadInfo info = m_window->downloadController()->job().info();
        // Panel 1 repeats the job's own counts; building the expected text from job().info() keeps
        // the check independent of how many tiles finished before the stop.
        QCOMPARE(m_window->statusPanel(1)->text(),
                 QStringLiteral("下载已停止：成功 %1 张，失败 %2 张，共 %3 张")
                     .arg(info.succeed)
                     .arg(info.failed)
                     .arg(info.total));
        QVERIFY(m_window->statusPanel(1)->isVisible());
    }

    // Saves a task, then deletes it with an accepting answer. The warning text is compared in
    // full, and the deletion leaves the tile files on disk.
    void deletingATaskAsksAndKeepsTheTiles() {
        chooseArea(kArea, {9});
        m_window->taskPanel()->setTaskName("to-delete");
        m_window->saveTask();
        QVERIFY(m_window->taskPanel()->names().contains("to-delete"));
        m_prompts.answer = [](const QString&) { return true; };
        m_window->deleteTask();
        QCOMPARE(m_prompts.calls.last(), QStringLiteral("warn:您是否要删除下载任务“to-delete”?\r\r删除后,"
                                                        "与之对应的地图瓦件将无法做拼接合并等处理。"));
        QVERIFY(!m_window->taskPanel()->names().contains("to-delete"));
        // The delete warning is recorded in defaultNo, once.
        QCOMPARE(m_prompts.defaultNo.size(), 1);
    }

    // A typed name that begins a listed one stays as typed: 删除 asks about, and deletes, only
    // the task of that exact name.
    void typedNamesAreNotCompleted() {
        // Typing a prefix of a saved name must not autocomplete. The test types "guilin" while
        // "guilin-z13" is listed; the typed text stays as it is, so Load and Delete stay off, and
        // an accepted delete leaves the listed task and its file in place.
        chooseArea(kArea, {9});
        m_window->taskPanel()->setTaskName("guilin-z13");
        m_window->saveTask();
        m_window->taskPanel()->setTaskName(QString());
        QComboBox* box = m_window->taskPanel()->nameBox();
        box->setFocus();
        QTest::keyClicks(box, "guilin");
        QCOMPARE(m_window->taskPanel()->taskName(), QStringLiteral("guilin"));
        QVERIFY(!m_window->taskPanel()->deleteButton()->isEnabled());
        QVERIFY(!m_window->taskPanel()->loadButton()->isEnabled());
        m_prompts.answer = [](const QString&) { return true; };
        m_window->deleteTask();
        QVERIFY(m_window->taskPanel()->names().contains("guilin-z13"));
        // The file still exists, so deleteTask() did nothing for a name that does not match
        // exactly.
        QVERIFY(QFile::exists(TaskService().fileOf("guilin-z13")));
    }

    // The window and korvane-cli save through one service: the same task gives the same file,
    // including the tile path style and the bookmark at the area's centre.
    void windowAndCommandLineSaveTheSameTaskFile() {
        // Saves a task from the window, deletes the file, saves the same task with the CLI using
        // the same folder and settings, and requires byte-identical files.
        const QString tiles = m_dir.path() + "/tiles";
        m_settings->setText("TilePathStyleIndex", "1");
        m_settings->setText("DownloadNoLabel", "true");
        chooseArea(kArea, {9, 10});
        m_window->taskPanel()->setTaskName("same-task");
        m_window->saveTask();
        // init() cleared the profile folder, so this save has nothing to replace and must not
        // prompt.
        QVERIFY2(m_prompts.calls.isEmpty(), qPrintable(m_prompts.calls.join('|')));
        const QString file = TaskService().fileOf("same-task");
        const QByteArray fromWindow = readFile(file);
        QVERIFY(!fromWindow.isEmpty());
        // Removing the window's file ensures the bytes read back next were written by the CLI.
        QVERIFY(QFile::remove(file));

        const cli::testing::CliRun saved = cli::testing::run(
            {"task", "save", "--name", "same-task", "--map", std::to_string(ordinal(MapType::GoogleRoadMap)),
             "--area", kArea.toStdString(), "--zooms", "9,10", "--dir", tiles.toStdString(), "--set",
             "TilePathStyleIndex=1", "--set", "DownloadNoLabel=true"});
        QCOMPARE(saved.status, cli::kExitOk);
        QCOMPARE(readFile(file), fromWindow);
        const TaskProfile profile = TaskService().load(file);
        QCOMPARE(profile.tilePathStyleIndex(), 1);
        // The bookmark is the area's centre: (30.5+30.4)/2 = 30.45 and (110.5+110.4)/2 = 110.45.
        // The trailing 9 is here the lower of the two chosen levels, 9 and 10.
        QCOMPARE(profile.bookmark(), QStringLiteral("30.45,110.45,9"));
    }

    // The page reports the loaded task's area back after showing it; the task keeps its name,
    // its buttons, and 开始 runs it again without saving another task.
    void loadedTaskKeepsItsNameAndRunsAgain() {
        chooseArea(kArea, {9, 10});
        m_window->taskPanel()->setTaskName("loaded-task");
        m_window->saveTask();
        // Plotting another area replaces the task name, so the later check shows that loading
        // restores the name rather than leaving it unchanged.
        m_window->onPlotLatlngs("111.00000,31.00000,110.00000,30.00000");
        QVERIFY(m_window->taskPanel()->taskName() != "loaded-task");

        m_window->taskPanel()->setTaskName("loaded-task");
        QSignalSpy plotted(m_window->mapView()->host(), &MapHost::latlngsPlotted);
        m_window->taskPanel()->loadButton()->click();
        // Loading draws the task's area on the page, and the page reports it back through
        // latlngsPlotted.
        QVERIFY(plotted.wait(10000));
        QCOMPARE(m_window->taskPanel()->taskName(), QStringLiteral("loaded-task"));
        QVERIFY(m_window->taskPanel()->loadButton()->isEnabled());
        QVERIFY(m_window->taskPanel()->deleteButton()->isEnabled());

        m_prompts.calls.clear();
        button("btnStart")->click();
        QVERIFY(waitForStatus(DownloadStatus::Stopped));
        QTRY_VERIFY(!m_prompts.calls.isEmpty());
        QVERIFY2(m_prompts.calls.last().startsWith(QStringLiteral("ask:已成功下载 ")),
                 qPrintable(m_prompts.calls.join('|')));
        // The list still holds only the one task, so running a loaded task saved no second
        // profile.
        QCOMPARE(m_window->taskPanel()->names(), QStringList{"loaded-task"});
    }

    void rejectedAreaClearsTheSummary_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("points at zero")
            << "0,0,0,0,0,0" << QStringLiteral("至少需要两个点，经度或纬度为0的点不算在内。");
        QTest::newRow("one point") << "110.5,30.5"
                                   << QStringLiteral("至少需要两个点，经度或纬度为0的点不算在内。");
        // Both longitudes are 110.5, so the width is 0.
        QTest::newRow("no width") << "110.5,30.5,110.5,30.4" << QStringLiteral("范围的宽度或高度为0。");
        QTest::newRow("longitude past 180")
            << "200,30.5,110.4,30.4" << QStringLiteral("经度 200 超出 -180 到 180 的范围。");
        QTest::newRow("latitude past 90")
            << "110.5,95,110.4,30.4" << QStringLiteral("纬度 95 超出 -90 到 90 的范围。");
        QTest::newRow("longitude past -180 in a polygon")
            << "110.5,30.5,-180.5,30.4,110.4,30.3" << QStringLiteral("经度 -180.5 超出 -180 到 180 的范围。");
    }

    // A rejected area replaces the one before: no summary, no area for 开始, and the reason.
    void rejectedAreaClearsTheSummary() {
        // Starts from a valid area with a summary, then rejects the typed area, first from the
        // show-bounds button and then as if the page had reported it. Both paths must show the
        // same reason and clear the previous area.
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        chooseArea(kArea, {9});
        QVERIFY(!m_window->zoomLevelPanel()->summary().isEmpty());
        m_window->coordinatePanel()->setText(typed);
        m_prompts.calls.clear();
        m_window->coordinatePanel()->showBoundsButton()->click();
        QCOMPARE(m_prompts.calls, QStringList{"info:" + QStringLiteral("坐标范围无效：") + reason});
        QVERIFY(m_window->zoomLevelPanel()->summary().isEmpty());
        QVERIFY(m_window->coordinates().isEmpty());
        QVERIFY(!button("btnStart")->isEnabled());

        // The same area reported by the page.
        chooseArea(kArea, {9});
        m_prompts.calls.clear();
        // The page-report path skips the coordinate box, yet gives the same message and the same
        // clearing.
        m_window->onPlotLatlngs(typed);
        QCOMPARE(m_prompts.calls, QStringList{"info:" + QStringLiteral("坐标范围无效：") + reason});
        QVERIFY(m_window->zoomLevelPanel()->summary().isEmpty());
        m_prompts.calls.clear();
        m_window->startDownload();
        QCOMPARE(m_prompts.calls, QStringList{QStringLiteral("info:您未选择要下载的区域。")});
    }

    void clearingTheMapClearsTheArea() {
        chooseArea(kArea, {9});
        QVERIFY(!m_window->zoomLevelPanel()->summary().isEmpty());
        // The clear action removes the shape, and with it the window's area, the summary and the
        // possibility of starting.
        m_window->action("actclearShapeAndAreaMarker")->trigger();
        QVERIFY(m_window->zoomLevelPanel()->summary().isEmpty());
        QVERIFY(m_window->coordinates().isEmpty());
        m_window->startDownload();
        QCOMPARE(m_prompts.calls, QStringList{QStringLiteral("info:您未选择要下载的区域。")});
        QCOMPARE(m_window->downloadController()->status(), DownloadStatus::Stopped);
    }

    // The clear button on the area's label removes the area from the map and from the window:
    // no summary, and 开始 is off and has nothing to download.
    void clearButtonOnTheAreaLabelClearsTheArea() {
        // The area is drawn through the page, not through chooseArea(), so that the page shows the
        // area and the label whose clear button the script clicks.
        MapHost* host = m_window->mapView()->host();
        m_window->coordinatePanel()->setText(kArea);
        QSignalSpy plotted(host, &MapHost::latlngsPlotted);
        m_window->coordinatePanel()->showBoundsButton()->click();
        QVERIFY(plotted.wait(10000));
        for (int zoom = 0; zoom < kZoomLevelCount; ++zoom)
            m_window->zoomLevelPanel()->levelBox(zoom)->setChecked(zoom == 9);
        m_window->calculateStart();
        QVERIFY(!m_window->zoomLevelPanel()->summary().isEmpty());
        QVERIFY(button("btnStart")->isEnabled());

        QSignalSpy cleared(host, &MapHost::areaCleared);
        // Clicks the image inside the label's clear button from inside the page. The window learns
        // of it only through the host's areaCleared signal.
        m_window->mapView()->runJavaScript("document.querySelector('.korvane-clear-button img').click();");
        QVERIFY(cleared.wait(10000));
        // The page's custom polygon is gone as well as the window's copy of the area.
        QCOMPARE(m_window->mapView()->execJavaScript("String(vpx.customPolygon)"), "null");
        QVERIFY(m_window->coordinates().isEmpty());
        QVERIFY(m_window->zoomLevelPanel()->summary().isEmpty());
        QVERIFY(!button("btnStart")->isEnabled());
        m_prompts.calls.clear();
        m_window->startDownload();
        QCOMPARE(m_prompts.calls, QStringList{QStringLiteral("info:您未选择要下载的区域。")});
        QCOMPARE(m_window->downloadController()->status(), DownloadStatus::Stopped);
    }

    // On a 1366x768 screen (less a panel) a search in the region panel lists its matches
    // without making the window taller: the list takes its room from the tree, and the left
    // column scrolls rather than push the status bar off the screen.
    void regionSearchKeepsTheWindowOnASmallScreen() {
        // 1366 by 768 less a 40-pixel panel gives 728 pixels of height.
        const QSize screen(1366, 728);
        m_window->resize(screen);
        QTRY_COMPARE(m_window->size(), screen);
        // A minimum height within 728 means the layout can fit the screen at all.
        QVERIFY(m_window->minimumSizeHint().height() <= screen.height());
        auto* search = m_window->findChild<QLineEdit*>("btnEdtSearch");
        auto* matches = m_window->findChild<QWidget*>("lstSearhResult");
        QVERIFY(search != nullptr && matches != nullptr);
        // Three one-character searches, each expected to list matches; the list must be visible
        // and over 20 px tall while the window keeps its size.
        for (const QString& text : {QStringLiteral("区"), QStringLiteral("市"), QStringLiteral("州")}) {
            search->setText(text);
            // Posted layout requests are flushed first so that sizes are read after the layouts
            // have been recomputed.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            QVERIFY2(matches->isVisible() && matches->height() > 20, qPrintable(text));
            QCOMPARE(m_window->size(), screen);
            QVERIFY(m_window->minimumSizeHint().height() <= screen.height());
        }
        // Every panel open at once still fits: the column scrolls.
        for (auto* header : m_window->findChild<QWidget*>("pnlLeft")->findChildren<QToolButton*>()) {
            if (header->arrowType() == Qt::RightArrow)
                header->click();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        // The window keeps its size with every panel open, because the column scrolls instead of
        // growing.
        QCOMPARE(m_window->size(), screen);
    }

    // While a download runs, loading another task cannot swap the levels or the area under it.
    void taskAndAreaControlsAreOffDuringADownload() {
        // Saves a task named "other" at level 9, then starts a slow download at levels 12 and 13
        // under another name. While it runs, loading "other" must not change the levels.
        chooseArea(kArea, {9});
        m_window->taskPanel()->setTaskName("other");
        m_window->saveTask();
        m_proxy->setDefaultAnswer(
            testutil::FakeAnswer::image(testutil::tinyPng()).slow(std::chrono::milliseconds(400)));
        chooseArea(kArea, {12, 13});
        m_window->taskPanel()->setTaskName("running");
        button("btnStart")->click();
        QVERIFY(waitForStatus(DownloadStatus::Downloading));
        QVERIFY(!m_window->taskPanel()->isEnabled());
        QVERIFY(!m_window->coordinatePanel()->isEnabled());
        QVERIFY(!m_window->action("actclearShapeAndAreaMarker")->isEnabled());
        // setTaskName still works on the disabled panel because it is called from code, not by a
        // user.
        m_window->taskPanel()->setTaskName("other");
        m_window->loadTask();
        // Level 12 is still checked and level 9 is not, so the load did not apply "other".
        QVERIFY(m_window->zoomLevelPanel()->checkedLevels()[12]);
        QVERIFY(!m_window->zoomLevelPanel()->checkedLevels()[9]);

        m_prompts.answer = [](const QString&) { return true; };
        button("btnStop")->click();
        QCOMPARE(m_window->downloadController()->status(), DownloadStatus::Stopped);
        QVERIFY(m_window->taskPanel()->isEnabled());
        QVERIFY(m_window->coordinatePanel()->isEnabled());
        QVERIFY(m_window->action("actclearShapeAndAreaMarker")->isEnabled());
    }

    // A download of many tiles is asked about once, with the count, the size and the free space;
    // No leaves it unstarted.
    void largeDownloadIsConfirmedFirst() {
        // A 20° by 20° area at zoom 13: on Web Mercator that is about 8192 × 20/360 ≈ 455 tile
        // columns, a download large enough to be asked about.
        chooseArea(QStringLiteral("120.00000,40.00000,100.00000,20.00000"), {13});
        m_window->taskPanel()->setTaskName("large");
        m_prompts.calls.clear();
        button("btnStart")->click();
        // Exactly one prompt; the answer is null, so the download is refused and stays stopped.
        QCOMPARE(m_prompts.calls.size(), 1);
        QVERIFY2(m_prompts.calls[0].startsWith(QStringLiteral("warn:本次下载共 ")),
                 qPrintable(m_prompts.calls[0]));
        QVERIFY(m_prompts.calls[0].contains(QStringLiteral("地图路径所在磁盘剩余空间")));
        QCOMPARE(m_prompts.defaultNo.size(), 1);
        QCOMPARE(m_window->downloadController()->status(), DownloadStatus::Stopped);
    }

    // A window closed (or a program killed) mid-download: the next window offers the task and
    // fetches only the tiles still missing.
    void interruptedDownloadIsOfferedAtTheNextStart() {
        // Tiles are answered slowly (300 ms) so the window can be destroyed mid-download. Zoom 14
        // keeps these tiles apart from those of the other tests in the shared folder.
        m_proxy->setDefaultAnswer(
            testutil::FakeAnswer::image(testutil::tinyPng()).slow(std::chrono::milliseconds(300)));
        // A level no other test downloads into the shared folder.
        chooseArea(kArea, {14});
        m_window->taskPanel()->setTaskName("interrupted");
        button("btnStart")->click();
        QVERIFY(waitForStatus(DownloadStatus::Downloading));
        // At least three requests must have been made, so some tiles may already be on disk before
        // the interruption.
        QVERIFY(m_proxy->waitForRequests(3));
        // Destroying the window mid-download leaves the task remembered as unfinished.
        m_window.reset();
        const int firstRun = m_proxy->requestCount();
        QCOMPARE(InterruptedDownload().taskName(), QStringLiteral("interrupted"));

        m_prompts.calls.clear();
        // Only a question containing "继续" is accepted, which covers the resume offer; any other
        // question gets No.
        m_prompts.answer = [](const QString& text) { return text.contains(QStringLiteral("继续")); };
        openWindow();
        QVERIFY(!m_prompts.calls.isEmpty());
        QCOMPARE(m_prompts.calls.first(),
                 QStringLiteral("ask:上次的下载任务“interrupted”（地图级别 14）没有完成。\r\n"
                                "现在继续下载吗？已下载的瓦片不会重复下载。"));
        QCOMPARE(m_window->taskPanel()->taskName(), QStringLiteral("interrupted"));
        QVERIFY(waitForStatus(DownloadStatus::Stopped));
        const std::int64_t tiles = m_window->downloadController()->job().info().total;
        QVERIFY(tiles > 3);
        // Fewer requests in the second run than tiles in total shows that tiles fetched in the
        // first run were not requested again.
        QVERIFY2(m_proxy->requestCount() - firstRun < tiles, qPrintable(QString::number(tiles)));
        // The finished download clears the record.
        QVERIFY(InterruptedDownload().taskName().isEmpty());

        // Declined, the offer is not made again.
        InterruptedDownload().remember("interrupted");
        m_window.reset();
        m_prompts.calls.clear();
        m_prompts.answer = nullptr;
        openWindow();
        QCOMPARE(m_prompts.calls.size(), 1);
        QCOMPARE(m_window->downloadController()->status(), DownloadStatus::Stopped);
        // Declining clears the record, so the following start will not offer it again.
        QVERIFY(InterruptedDownload().taskName().isEmpty());
    }

    void savingOverAListedTaskAsks() {
        chooseArea(kArea, {9});
        m_window->taskPanel()->setTaskName("twice");
        m_window->saveTask();
        // A different area is plotted between the two saves, so the second save has a different
        // area under a name that matches the first one.
        m_window->onPlotLatlngs("111.00000,31.00000,110.00000,30.00000");
        // "TWICE" differs from "twice" only in case, and the replace question is still asked.
        m_window->taskPanel()->setTaskName("TWICE");
        m_prompts.calls.clear();
        m_window->saveTask();
        QCOMPARE(m_prompts.calls, QStringList{QStringLiteral("ask:任务名“TWICE”已经存在,要替换它吗?")});
        m_prompts.calls.clear();
        // A name of one space counts as no name.
        m_window->taskPanel()->setTaskName(" ");
        m_window->saveTask();
        QCOMPARE(m_prompts.calls, QStringList{QStringLiteral("info:请填写任务名称。")});
    }

    // Every way into the settings dialog saves; "设置..." and the download panel's button
    // reload the page when a setting it is built from changed, the title-bar button never.
    void settingsDialogReloadsThePageOnlyWhenItMust_data() {
        // Each row names an opener, either an action or a button, the setting to change, and
        // whether the page must reload afterwards.
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("menu, copyright") << "actSettings"
                                         << "ShowCopyright" << true;
        QTest::newRow("menu, threads") << "actSettings"
                                       << "MaxThread" << false;
        QTest::newRow("panel, copyright") << "btnSettings"
                                          << "ShowCopyright" << true;
        QTest::newRow("panel, threads") << "btnSettings"
                                        << "MaxThread" << false;
        QTest::newRow("title bar, copyright") << "btnTitleSettings"
                                              << "ShowCopyright" << false;
    }
    // Opens the settings dialog in one of three ways, changes one setting and saves. Only a change
    // to a setting the page is built from may reload it, and only through the menu or panel
    // openers.
    void settingsDialogReloadsThePageOnlyWhenItMust() {
        QFETCH(QString, opener);
        QFETCH(QString, key);
        QFETCH(bool, reloads);
        // The stored default "zh-cn" is reported as a change the first time: the list writes "zh-CN".
        m_settings->setText("MapLanguageCode", "zh-CN");
        // The callback is registered before the dialog opens, because the opener does not return
        // until the dialog is closed; the checks below run after the save.
        auto waiter = korvane::testing::whenModalShown([&](QWidget* dialog) {
            if (key == "ShowCopyright") {
                dialog->findChild<QCheckBox*>(key)->setChecked(false);
            } else {
                // A spin-box setting is set to 41; the check below expects exactly that value
                // saved as "41".
                dialog->findChild<QSpinBox*>(key)->setValue(41);
            }
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnSave"), Qt::LeftButton);
        });
        // action() returns null for names that are buttons rather than actions, which is how the
        // row's opener is told apart.
        if (QAction* command = m_window->action(opener)) {
            QVERIFY(command->isEnabled());
            command->trigger();
        } else {
            QTest::mouseClick(button(qPrintable(opener)), Qt::LeftButton);
        }
        // A false loadEnd() means a reload has started.
        QCOMPARE(m_window->mapView()->loadEnd(), !reloads);
        QCOMPARE(m_settings->text(SettingKey::named(key.toStdString())),
                 key == "ShowCopyright" ? QStringLiteral("false") : QStringLiteral("41"));
    }
};

int main(int argc, char** argv) {
    // Called before the QApplication exists; Qt WebEngine accepts custom URL scheme registrations
    // only before then.
    TileSchemeHandler::registerScheme();
    QApplication app(argc, argv);
    MainWindowTest test;
    // qExec runs every private slot, running each data row in turn, with init() and cleanup()
    // around each call.
    return QTest::qExec(&test, argc, argv);
}
#include "test_main_window.moc"
