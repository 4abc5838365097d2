// A download from the main window ends in a merge without the command line: automatically
// when AutoCombineImage is on; when the user accepts the report's offer, the merge window opens
// on the task for the user to check and start.
#include <QtTest>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "support/fake_tile_proxy.h"
#include "config/profile_store.h"
#include "config/settings.h"
#include "support/fake_prompts.h"
#include "gui/download/download_controller.h"
#include "gui/merge/image_merge_window.h"
#include "gui/download/interrupted_download.h"
#include "gui/shell/main_window.h"
#include "gui/mapview/map_view.h"
#include "gui/download/task_panel.h"
#include "gui/download/zoom_level_panel.h"
#include "platform/secret_store.h"
#include "tasks/engine_context.h"

using namespace korvane;

namespace {

// Tiles at zoom 9 and 10 around (30.5, 110.5).
const QString kArea = QStringLiteral("110.50000,30.50000,110.40000,30.40000");

}  // namespace

class MergeAfterDownloadTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<testutil::FakeTileProxy> m_proxy;
    std::unique_ptr<EngineContext> m_engine;
    testutil::FakePrompts m_prompts;
    std::unique_ptr<MainWindow> m_window;
    QStringList m_opened;

private slots:
    // One row merges automatically after the download. The other answers Yes to the report's offer
    // and starts the merge from the window.
    void mergesAfterTheDownload_data() {
        QTest::addColumn<bool>("autoCombine");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::newRow("AutoCombineImage merges unasked") << true << false << false;
        QTest::newRow("Yes on the report opens the merge window") << false << true << true;
    }
    void mergesAfterTheDownload() {
        QFETCH(bool, autoCombine);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        // Removes the saved task profiles and any interrupted download left by an earlier row, so
        // the new window neither finds old tasks nor resumes an old download.
        QDir(ProfileStore().folder()).removeRecursively();
        InterruptedDownload().forget();
        m_proxy = std::make_unique<testutil::FakeTileProxy>();
        m_engine = std::make_unique<EngineContext>(
            std::make_unique<Settings>(QString(), makeMemorySecretStore()), EngineContext::ProblemReporter());
        Settings& settings = m_engine->settings();
        // QString::number on a bool gives "0" or "1", so each row writes into its own output
        // folder.
        const QString out = m_dir.path() + "/merged" + QString::number(autoCombine);
        settings.setText("OutPutDirectory", m_dir.path() + "/tiles");
        settings.setText("CombineImageOutPutDir", out);
        // Index 3 selects GeoTIFF, so the expected result is a .tif file.
        settings.setText("OutImageIndex", "3");
        settings.setText("AutoCombineImage", autoCombine ? "true" : "false");
        settings.setText("MapTypeIndex", QString::number(ordinal(MapType::GoogleRoadMap)));
        // Tile requests go through the local fake proxy, so no real tile server is contacted.
        settings.setText("ProxyType", "2");
        settings.setText("ProxyHost", "127.0.0.1");
        settings.setText("ProxyPort", QString::number(m_proxy->port()));
        // No delay and two threads keep the download short enough for the timeouts below.
        settings.setText("DownloadDelay", "0");
        settings.setText("MaxThread", "2");
        // The current-place bar stays off: it would send the centre to the geocoding services.
        settings.setText("ShowCurrentLocationBar", "false");
        m_prompts = testutil::FakePrompts();
        m_opened.clear();
        // Every ask prompt gets this row's answer, including the report's offer to merge.
        m_prompts.answer = [answer](const QString&) { return answer; };
        m_window = std::make_unique<MainWindow>(*m_engine, m_dir.path() + "/runtime", &m_prompts);
        m_window->show();
        // The map page must finish loading before an area can be plotted on it.
        QSignalSpy loaded(m_window->mapView(), &MapView::pageLoaded);
        QVERIFY(loaded.wait(30000));

        // The menu entry is a real one now; it opens the window, which the download reuses.
        QAction* entry = m_window->action("actImageCombiner");
        QVERIFY(entry->isEnabled());
        QVERIFY(entry->toolTip() != QStringLiteral("此功能尚未提供"));
        QVERIFY(m_window->action("actGDALWarp")->isEnabled());
        entry->trigger();
        ImageMergeWindow* merge = m_window->imageMergeWindow();
        QVERIFY(merge != nullptr);
        QVERIFY(merge->isVisible());
        // The opener is installed before the window is closed, and it is still in place when the
        // download reopens the same window.
        merge->setFolderOpener([this](const QString& folder) { m_opened << folder; });
        merge->close();

        m_window->onPlotLatlngs(kArea);
        // Only level 9 is checked, so the merge is expected to write into the "_L9" folder.
        for (int zoom = 0; zoom < kZoomLevelCount; ++zoom) {
            m_window->zoomLevelPanel()->levelBox(zoom)->setChecked(zoom == 9);
        }
        // The counts are computed and the task is named before the download starts, because the
        // merge finds its task by this name.
        m_window->calculateStart();
        m_window->taskPanel()->setTaskName("after-download");
        // The spy is attached before the download starts, so a merge that starts automatically is
        // not missed.
        QSignalSpy ended(merge, &ImageMergeWindow::mergeEnded);
        m_window->startDownload();
        if (!autoCombine) {
            // Yes opens the window on the task, its level chosen, and waits for 开始.
            QTRY_VERIFY_WITH_TIMEOUT(merge->isVisible(), 60000);
            QVERIFY(!merge->isMerging());
            QVERIFY(ended.isEmpty());
            QCOMPARE(merge->findChild<QLineEdit*>("edtProjectName")->text(),
                     ProfileStore().fileName("after-download"));
            auto* start = merge->findChild<QPushButton*>("btnImageCombine");
            QVERIFY(start->isEnabled());
            // A real mouse click, as the user would start the merge after checking the window.
            QTest::mouseClick(start, Qt::LeftButton);
        }
        QVERIFY(ended.wait(60000));
        QCOMPARE(ended.first().first().toBool(), true);
        QCOMPARE(m_window->imageMergeWindow(), merge);  // created once
        QVERIFY(merge->isVisible());
        QCOMPARE(merge->statusText(), QStringLiteral("拼接完毕."));
        const QString image = out + "/after-download_L9/after-download.tif";
        QVERIFY2(QFileInfo::exists(image), qPrintable(merge->outputFile()));
        QCOMPARE(m_opened, QStringList{QFileInfo(image).absolutePath()});
        // Looks for the report's ask prompt. It is expected only in the row that does not merge
        // automatically.
        const bool reportAsked = std::any_of(
            m_prompts.calls.begin(), m_prompts.calls.end(),
            [](const QString& call) { return call.startsWith(QStringLiteral("ask:已成功下载")); });
        QCOMPARE(reportAsked, asked);
        QCOMPARE(settings.text("CombineImageSourceDir"), ProfileStore().fileName("after-download"));
        // Destroying the main window ends this row's download and merge before the next row
        // replaces the proxy and engine.
        m_window.reset();
    }
};

QTEST_MAIN(MergeAfterDownloadTest)
#include "test_merge_after_download.moc"
