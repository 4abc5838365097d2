// The window's side of a download: buttons, questions, progress, report, merge offer and
// power-off, over real workers that fetch through a fake tile server on 127.0.0.1.
#include <QtTest>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <QDir>
#include <QPushButton>

#include "config/settings.h"
#include "core/area.h"
#include "download/tile_downloader.h"
#include "download/tile_url_builder.h"
#include "gui/download/download_controller.h"
#include "gui/download/download_panel.h"
#include "gui/widgets/user_prompts.h"
#include "io/tile_cache_layout.h"
#include "platform/secret_store.h"
#include "support/fake_prompts.h"
#include "support/fake_tile_proxy.h"
#include "tasks/engine_context.h"

using namespace korvane;
using testutil::FakeAnswer;
using testutil::FakeRequest;
using testutil::tinyPng;

Q_DECLARE_METATYPE(korvane::DownloadStatus)

namespace {

// The area string handed to strToArray; at zooms 9 and 10 the first test requires it to cover
// between 6 and 20 tiles, so a full run against the fake server stays short.
const char* const kArea = "110.56641,25.41847,109.93469,25.02091";
constexpr MapType kMap = MapType::GoogleRoadMap;  // PNG tiles, one layer

using testutil::FakePrompts;

using testutil::tilesOf;

// Fake workers from `factory`; without one, real workers on the built-in sources and the
// test's sources file.
std::unique_ptr<DownloadRun> makeRun(DownloadWorkerFactory factory) {
    // With a factory, the run builds every worker through it, which lets a test count and shape
    // workers; without one, the run gets a shared TileUrlBuilder made from the templates that
    // readUserSources({}) returns.
    return factory ? std::make_unique<DownloadRun>(std::move(factory))
                   : std::make_unique<DownloadRun>(std::make_shared<const TileUrlBuilder>(
                         EngineContext::readUserSources({}).templates));
}

// A controller and its panel over a private tile folder, fetching through a private fake server.
struct Rig {
    // Holds both the tile folder and task.log, and is removed with the rig, so no test row sees
    // tiles stored by another.
    QTemporaryDir dir;
    // Every tile request in these tests goes to this server, because the constructor points the
    // proxy settings at its port; its plan decides each answer, and it counts requests.
    testutil::FakeTileProxy proxy;
    Settings settings{QString(), makeMemorySecretStore()};
    // Records every prompt in `calls` in the order they come, answers through `answer`, and runs
    // `beforeAnswer` while a question is open, as the tests below use it.
    FakePrompts prompts;
    // Members are built in declaration order, so the controller must follow settings and prompts,
    // which its constructor takes, and the panel must follow the controller.
    DownloadController controller;
    DownloadPanel panel{controller};
    // The spies are made before any start, so they record from the first emission; statuses keeps
    // each statusChanged in order for statusHistory.
    QSignalSpy statuses{&controller, &DownloadController::statusChanged};
    QSignalSpy progress{&controller, &DownloadController::progressChanged};
    // The first argument of `finished`, as these tests read it, is true only when the user stopped
    // the download.
    QSignalSpy finished{&controller, &DownloadController::finished};
    // The first argument of mergeRequested is true for an automatic merge and false when the
    // user's Yes asked for it.
    QSignalSpy merges{&controller, &DownloadController::mergeRequested};
    // Filled by the constructor from zooms 9 and 10; calculateTileBounds writes the number of
    // tiles into `count`.
    TileBounds bounds{};
    std::int64_t count = 0;

    // An empty factory means real workers fetching over HTTP through the fake server.
    explicit Rig(DownloadWorkerFactory factory = {})
        : controller(settings, prompts, makeRun(std::move(factory))) {
        settings.setText("OutPutDirectory", tileFolder());
        // These proxy settings send every fetch to the fake server on this machine instead of to
        // the real tile sources.
        settings.setText("ProxyType", "2");
        settings.setText("ProxyHost", "127.0.0.1");
        settings.setText("ProxyPort", QString::number(proxy.port()));
        // No delay between tiles and two tries per tile keep runs quick; MaxThread 2 is the
        // default that tests change when they need one worker.
        settings.setText("DownloadDelay", "0");
        settings.setText("FailedTryTimes", "2");
        settings.setText("MaxThread", "2");
        // Without a chosen area the panel keeps Start disabled, and panelStopped would fail.
        panel.setAreaChosen(true);
        ZoomLevelArray zooms{};
        zooms[9] = true;
        zooms[10] = true;
        bounds = calculateTileBounds(zooms, strToArray(kArea), Tiling::WebMercator, count);
    }

    QString tileFolder() const { return dir.path() + "/tiles"; }
    // The path where a tile of kMap's main layer is stored at the end of a download, so tests can
    // check the disk and not only the counters.
    QString tileFile(const Tile& tile) const {
        return QString::fromStdString(
            tileFilePath(mainLayerFolder(tileFolder().toStdString(), kMap), tile, 0, ".png"));
    }

    // Takes the tile count separately so tests can pass counts other than the area's own: a huge
    // one, zero, or 1000 with fake workers.
    void start(std::int64_t tiles) { controller.start(bounds, tiles, kMap, dir.path() + "/task.log"); }
    void start() { start(count); }

    // From the request with index `first` on, answers wait for proxy.release().
    void holdFrom(int first) {
        // Request indexes count from 0, so holdFrom(3) answers the first three at once and holds
        // the fourth and every later one until release().
        proxy.setPlan([first](const FakeRequest& request) {
            const FakeAnswer tile = FakeAnswer::image(tinyPng());
            return request.index >= first ? tile.heldBack() : tile;
        });
    }

    // Found by object name; a missing name gives null and the test crashes on the call.
    QPushButton* button(const char* name) { return panel.findChild<QPushButton*>(name); }
    // Start is shown, enabled, Pause disabled, Settings enabled: the panel of a stopped download.
    bool panelStopped() {
        // isVisibleTo(&panel) is used because the panel is never shown, so plain isVisible() would
        // be false for every button.
        return button("btnStart")->isVisibleTo(&panel) && button("btnStart")->isEnabled() &&
               !button("btnStop")->isVisibleTo(&panel) && !button("btnPause")->isEnabled() &&
               button("btnSettings")->isEnabled();
    }
    // The report is a yes/no question, so its log entry starts with "ask:"; for 8 tiles it starts
    // "ask:已成功下载 8 张瓦片。".
    QString reportStart(std::int64_t tiles) const { return QString("ask:已成功下载 %1 张瓦片。").arg(tiles); }
    // `finished` may already have fired inside start(), a click or a prompt callback, and wait()
    // only sees later emissions, so the spy is checked first; otherwise the wait gives up after 30
    // seconds.
    bool waitFinished() { return !finished.isEmpty() || finished.wait(30000); }
    // The first argument of each recorded statusChanged, oldest first, needing the metatype
    // declared above.
    std::vector<DownloadStatus> statusHistory() const {
        std::vector<DownloadStatus> history;
        for (const QList<QVariant>& signal : statuses) {
            history.push_back(signal.first().value<DownloadStatus>());
        }
        return history;
    }
};

using Statuses = std::vector<DownloadStatus>;
// The history of a download that was never paused: it starts downloading and then stops.
const Statuses kStartedAndEnded{DownloadStatus::Downloading, DownloadStatus::Stopped};

// A worker that reports one stored tile as soon as it starts and then has no more.
class OneTileWorker final : public DownloadWorker {
public:
    void applySettings(const DownloadSettings&) override {}
    void setProgressCallback(DownloadProgressCallback callback) override { m_callback = std::move(callback); }
    void start() override {
        // Set before the callback runs, so anything the callback checks already finds
        // taskFinished() true.
        m_finished = true;
        TileReport stored;
        stored.succeed = true;
        stored.size = 100;
        m_callback(stored);
    }
    void stop() override {}
    // Never active, since all of its work is done within start().
    bool active() const override { return false; }
    bool taskFinished() const override { return m_finished; }

private:
    DownloadProgressCallback m_callback;
    bool m_finished = false;
};

}  // namespace

class DownloadControllerTest : public QObject {
    Q_OBJECT

private slots:
    // QSignalSpy can only record DownloadStatus arguments of statusChanged once the type is
    // registered.
    void initTestCase() { qRegisterMetaType<DownloadStatus>(); }

    // Rows cover the combinations of automatic merge and power-off; expectedCalls lists the
    // prompts in order, with "countdown" before the report, and an automatic merge asks no report
    // question.
    void finishedDownloadReportsAndOffersTheMerge_data() {
        QTest::addColumn<bool>("autoCombine");
        QTest::addColumn<bool>("forceShutDown");
        QTest::addColumn<bool>("answerYes");
        QTest::addColumn<QStringList>("expectedCalls");  // "report" stands for the report question
        QTest::addColumn<int>("merges");
        QTest::newRow("report answered No") << false << false << false << QStringList{"report"} << 0;
        QTest::newRow("report answered Yes") << false << false << true << QStringList{"report"} << 1;
        QTest::newRow("AutoCombineImage merges unasked") << true << false << false << QStringList{} << 1;
        QTest::newRow("power-off countdown before the report")
            << false << true << false << QStringList{"countdown", "report"} << 0;
        QTest::newRow("power-off countdown, then the automatic merge")
            << true << true << false << QStringList{"countdown"} << 1;
    }

    void finishedDownloadReportsAndOffersTheMerge() {
        QFETCH(bool, autoCombine);
        QFETCH(bool, forceShutDown);
        QFETCH(bool, answerYes);
        QFETCH(QStringList, expectedCalls);
        QFETCH(int, merges);
        Rig rig;
        // The area's size is checked first so the remaining checks run on a download that is
        // neither empty nor slow.
        QVERIFY2(rig.count >= 6 && rig.count <= 20, qPrintable(QString::number(rig.count)));
        rig.settings.setText("AutoCombineImage", autoCombine ? "true" : "false");
        rig.settings.setText("ForceShutDownWindows", forceShutDown ? "true" : "false");
        // Every question gets the same answer, including the report question that offers the
        // merge.
        rig.prompts.answer = [answerYes](const QString&) { return answerYes; };

        rig.start();
        // Checked right after start() returns, while tiles are still being fetched: Stop replaces
        // Start and Settings is locked.
        QVERIFY(rig.button("btnStop")->isVisibleTo(&rig.panel));
        QVERIFY(!rig.button("btnSettings")->isEnabled());
        QVERIFY(rig.waitFinished());

        QCOMPARE(rig.finished.size(), 1);
        // false: the download ran to its end, not stopped by the user.
        QCOMPARE(rig.finished.first().first().toBool(), false);
        QCOMPARE(rig.statusHistory(), kStartedAndEnded);
        // The last progress signal carries tiles done, tiles in total and a text with the total,
        // success and failure counts, each of which must equal the area's count at the end.
        const QList<QVariant> last = rig.progress.last();
        QCOMPARE(last.at(0).toLongLong(), qint64(rig.count));
        QCOMPARE(last.at(1).toLongLong(), qint64(rig.count));
        QVERIFY2(last.at(2).toString().contains(QString("总数:%1 成功:%1 失败:0").arg(rig.count)),
                 qPrintable(last.at(2).toString()));
        // Every tile of the bounds must be on disk, not only counted.
        for (const Tile& tile : tilesOf(rig.bounds)) {
            QVERIFY(QFile::exists(rig.tileFile(tile)));
        }

        QCOMPARE(rig.prompts.calls.size(), expectedCalls.size());
        for (qsizetype i = 0; i < expectedCalls.size(); ++i) {
            const QString& call = rig.prompts.calls.at(i);
            if (expectedCalls.at(i) == "report") {
                QVERIFY2(call.startsWith(rig.reportStart(rig.count)), qPrintable(call));
                QVERIFY2(call.endsWith("现在是否需要拼接或者导出地图？"), qPrintable(call));
            } else {
                QCOMPARE(call, expectedCalls.at(i));
            }
        }
        QCOMPARE(rig.merges.size(), merges);
        // Only the automatic merge starts unasked; the user's Yes opens the merge window.
        if (merges > 0) {
            QCOMPARE(rig.merges.first().first().toBool(), autoCombine);
        }
        QVERIFY(rig.panelStopped());
        QCOMPARE(rig.controller.status(), DownloadStatus::Stopped);
    }

    // Two-layer downloads end only when every tile has both layers on disk (the overlay
    // answered a little later than the main layer, the window in which the last overlay was
    // lost); a download the server refuses stores nothing and offers no merge.
    void twoLayerDownloadsEndWithEveryOverlayAndRefusalsOfferNoMerge() {
        // The same rig is reused for 20 runs and then for one refused run, so the spies and prompt
        // log are cleared between them as needed.
        Rig rig;
        rig.settings.setText("AutoCombineImage", "true");
        // Requests whose target contains "TranTiles" are answered 15 ms late, so each tile's
        // second layer arrives after its first.
        rig.proxy.setPlan([](const FakeRequest& request) {
            FakeAnswer answer = FakeAnswer::image(tinyPng());
            return request.target.find("TranTiles") != std::string::npos
                       ? answer.slow(std::chrono::milliseconds(15))
                       : answer;
        });
        const std::string mainFolder = mainLayerFolder(rig.tileFolder().toStdString(), MapType::SosoHybrid);
        const std::string overlayFolder =
            overlayLayerFolder(rig.tileFolder().toStdString(), MapType::SosoHybrid);
        // Only zoom 10, to keep 21 runs short; the checks need at least two tiles.
        ZoomLevelArray zooms{};
        zooms[10] = true;
        std::int64_t count = 0;
        const TileBounds bounds = calculateTileBounds(zooms, strToArray(kArea), Tiling::WebMercator, count);
        QVERIFY(count >= 2);
        // MaxThread cycles through 1, 2 and 3 so the runs end with different timings between
        // workers.
        for (int run = 0; run < 20; ++run) {
            // Cleared each run so every tile is fetched again and never found already stored.
            QDir(rig.tileFolder()).removeRecursively();
            // waitFinished returns at once while the spy holds an earlier emission, so it is
            // emptied before each start.
            rig.finished.clear();
            rig.settings.setText("MaxThread", QString::number(1 + run % 3));
            rig.controller.start(bounds, count, MapType::SosoHybrid, rig.dir.path() + "/task.log");
            QVERIFY(rig.waitFinished());
            // Looked at as soon as the window hears of the end, as an automatic merge would.
            for (const Tile& tile : tilesOf(bounds)) {
                QVERIFY2(QFile::exists(QString::fromStdString(tileFilePath(mainFolder, tile, 0, ".png"))),
                         qPrintable(QString("run %1").arg(run)));
                QVERIFY2(QFile::exists(QString::fromStdString(tileFilePath(overlayFolder, tile, 0, ".png"))),
                         qPrintable(QString("run %1: overlay of %2/%3").arg(run).arg(tile.x).arg(tile.y)));
            }
            // `succeed` counts tiles, not layers: count, not twice count, although each tile
            // stores two files.
            QCOMPARE(rig.controller.job().info().succeed, count);
        }
        // AutoCombineImage is on, so each successful run requests exactly one automatic merge.
        QCOMPARE(rig.merges.size(), 20);

        QDir(rig.tileFolder()).removeRecursively();
        rig.finished.clear();
        // Every request is refused with HTTP 400.
        rig.proxy.setPlan([](const FakeRequest&) { return FakeAnswer::error(400); });
        rig.prompts.calls.clear();
        rig.controller.start(bounds, count, MapType::SosoHybrid, rig.dir.path() + "/task.log");
        QVERIFY(rig.waitFinished());
        // Still 20: the refused run requests no merge, although AutoCombineImage is on.
        QCOMPARE(rig.merges.size(), 20);
        // The one prompt is an information box ("info:"), not a question, so it cannot offer a
        // merge.
        QCOMPARE(rig.prompts.calls.size(), 1);
        const QString report = rig.prompts.calls.first();
        QVERIFY2(report.startsWith(
                     QString("info:已成功下载 0 张瓦片，服务器拒绝提供 %1 张瓦片（HTTP 400），").arg(count)),
                 qPrintable(report));
        QVERIFY2(!report.contains("请重新下载一次") && !report.contains("拼接"), qPrintable(report));
    }

    // Drives the panel directly through showStatus, with no download running.
    void panelFollowsTheStatus_data() {
        QTest::addColumn<DownloadStatus>("status");
        QTest::addColumn<bool>("areaChosen");
        QTest::addColumn<bool>("startShown");
        QTest::addColumn<bool>("startEnabled");
        QTest::addColumn<bool>("pauseEnabled");
        QTest::addColumn<QString>("pauseCaption");
        QTest::addColumn<bool>("settingsEnabled");
        QTest::newRow("stopped with an area")
            << DownloadStatus::Stopped << true << true << true << false << "暂停" << true;
        QTest::newRow("stopped without an area")
            << DownloadStatus::Stopped << false << true << false << false << "暂停" << true;
        QTest::newRow("downloading") << DownloadStatus::Downloading << true << false << false << true
                                     << "暂停" << false;
        QTest::newRow("paused") << DownloadStatus::Paused << true << false << false << true << "继续"
                                << false;
    }

    void panelFollowsTheStatus() {
        QFETCH(DownloadStatus, status);
        QFETCH(bool, areaChosen);
        QFETCH(bool, startShown);
        QFETCH(bool, startEnabled);
        QFETCH(bool, pauseEnabled);
        QFETCH(QString, pauseCaption);
        QFETCH(bool, settingsEnabled);
        Rig rig;
        rig.panel.setAreaChosen(areaChosen);
        // The panel's buttons are set from the status and the area flag alone.
        rig.panel.showStatus(status);
        QCOMPARE(rig.panel.title(), QString("地图下载"));
        QCOMPARE(rig.button("btnStart")->isVisibleTo(&rig.panel), startShown);
        QCOMPARE(rig.button("btnStop")->isVisibleTo(&rig.panel), !startShown);
        QCOMPARE(rig.button("btnStart")->isEnabled(), startEnabled);
        // Stop is enabled exactly when it is shown in place of Start.
        QCOMPARE(rig.button("btnStop")->isEnabled(), !startShown);
        QCOMPARE(rig.button("btnPause")->isEnabled(), pauseEnabled);
        QCOMPARE(rig.button("btnPause")->text(), pauseCaption);
        QCOMPARE(rig.button("btnSettings")->isEnabled(), settingsEnabled);
        // A click on a disabled button emits nothing, so each spy counts 1 exactly when its button
        // is enabled.
        QSignalSpy start(&rig.panel, &DownloadPanel::startClicked);
        QSignalSpy settings(&rig.panel, &DownloadPanel::settingsClicked);
        QTest::mouseClick(rig.button("btnStart"), Qt::LeftButton);
        QTest::mouseClick(rig.button("btnSettings"), Qt::LeftButton);
        QCOMPARE(start.size(), startEnabled ? 1 : 0);
        QCOMPARE(settings.size(), settingsEnabled ? 1 : 0);
    }

    // One worker; the fourth tile's answer is held, so the pause lands while it is in progress.
    void pauseThenResumeGoesOnWithTheTilesNotYetTaken() {
        Rig rig;
        // One worker makes requests strictly one after another, so request index 3 is the fourth
        // tile taken.
        rig.settings.setText("MaxThread", "1");
        rig.holdFrom(3);
        // Yes only to the pause question, so the report later gets No and no merge.
        rig.prompts.answer = [](const QString& text) { return text == DownloadController::kPauseQuestion; };
        DownloadStatus whileAsked = DownloadStatus::Stopped;
        // Records the status while the question is open, to show that the download is already
        // paused while the user is asked.
        rig.prompts.beforeAnswer = [&rig, &whileAsked](const QString&) {
            whileAsked = rig.controller.status();
        };
        rig.start();
        // Returns once the held fourth request has reached the server.
        QVERIFY(rig.proxy.waitForRequests(4));

        QTest::mouseClick(rig.button("btnPause"), Qt::LeftButton);
        QCOMPARE(rig.prompts.calls, QStringList{QString("ask:") + DownloadController::kPauseQuestion});
        QCOMPARE(whileAsked, DownloadStatus::Paused);
        QCOMPARE(rig.controller.status(), DownloadStatus::Paused);
        QCOMPARE(rig.statusHistory(), (Statuses{DownloadStatus::Downloading, DownloadStatus::Paused}));
        QCOMPARE(rig.button("btnPause")->text(), QString("继续"));
        QVERIFY(rig.button("btnStop")->isVisibleTo(&rig.panel) && rig.button("btnStop")->isEnabled());
        QVERIFY(!rig.button("btnSettings")->isEnabled());

        // The tile in progress is finished while paused; it is stored and counted, and no
        // further tile is asked for.
        const std::vector<Tile> tiles = tilesOf(rig.bounds);
        rig.proxy.release();
        // tiles.at(3) is taken to be the tile of request index 3, which relies on tilesOf listing
        // tiles in the order the single worker takes them.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(rig.tileFile(tiles.at(3))), 20000);
        // The worker reports the tile after storing it, and looks at the pause before it takes
        // the next one.
        QTRY_COMPARE_WITH_TIMEOUT(rig.controller.job().info().succeed, std::int64_t{4}, 20000);
        // The pause held: after the held tile was stored, no fifth request was made.
        QCOMPARE(rig.proxy.requestCount(), 4);
        QVERIFY(rig.finished.isEmpty());

        // The same button now resumes, with no question asked.
        QTest::mouseClick(rig.button("btnPause"), Qt::LeftButton);
        QCOMPARE(rig.prompts.calls.size(), 1);  // resuming asks nothing
        QCOMPARE(rig.controller.status(), DownloadStatus::Downloading);
        QCOMPARE(rig.button("btnPause")->text(), QString("暂停"));
        QVERIFY(rig.waitFinished());

        QCOMPARE(rig.finished.first().first().toBool(), false);
        // Each tile was fetched exactly once across the pause.
        QCOMPARE(rig.proxy.requestCount(), static_cast<int>(rig.count));  // each tile asked for once
        QCOMPARE(rig.prompts.calls.size(), 2);
        QVERIFY2(rig.prompts.calls.at(1).startsWith(rig.reportStart(rig.count)),
                 qPrintable(rig.prompts.calls.at(1)));
        QVERIFY(rig.panelStopped());
    }

    // No to the pause question takes the paused download up again; No to the stop question
    // leaves it running. Either way every tile is fetched once and the report comes.
    void questionAnsweredNoKeepsDownloading_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("pausedWhileAsked");
        // The pause question is asked with the download already paused; the stop question is asked
        // while it keeps running.
        QTest::newRow("pause") << "btnPause" << DownloadController::kPauseQuestion << true;
        QTest::newRow("stop") << "btnStop" << DownloadController::kStopQuestion << false;
    }

    void questionAnsweredNoKeepsDownloading() {
        QFETCH(QString, button);
        QFETCH(QString, question);
        QFETCH(bool, pausedWhileAsked);
        Rig rig;
        // With two workers, the third request and every later one are held, so the download is
        // still running when the question comes.
        rig.holdFrom(2);
        DownloadStatus whileAsked = DownloadStatus::Stopped;
        rig.prompts.beforeAnswer = [&rig, &whileAsked](const QString&) {
            whileAsked = rig.controller.status();
        };
        rig.start();
        QVERIFY(rig.proxy.waitForRequests(3));
        // prompts.answer is left at its default, which these rows treat as No.
        QTest::mouseClick(rig.button(qPrintable(button)), Qt::LeftButton);
        QCOMPARE(rig.prompts.calls, QStringList{"ask:" + question});
        QCOMPARE(whileAsked, pausedWhileAsked ? DownloadStatus::Paused : DownloadStatus::Downloading);
        QCOMPARE(rig.controller.status(), DownloadStatus::Downloading);
        // A No to the pause question resumes the download, adding Paused and Downloading; a No to
        // the stop question leaves the history unchanged.
        QCOMPARE(rig.statusHistory(), pausedWhileAsked
                                          ? (Statuses{DownloadStatus::Downloading, DownloadStatus::Paused,
                                                      DownloadStatus::Downloading})
                                          : Statuses{DownloadStatus::Downloading});
        QCOMPARE(rig.button("btnPause")->text(), QString("暂停"));

        rig.proxy.release();
        QVERIFY(rig.waitFinished());
        QCOMPARE(rig.finished.first().first().toBool(), false);
        QCOMPARE(rig.proxy.requestCount(), static_cast<int>(rig.count));
        QCOMPARE(rig.prompts.calls.size(), 2);
        QVERIFY2(rig.prompts.calls.at(1).startsWith(rig.reportStart(rig.count)),
                 qPrintable(rig.prompts.calls.at(1)));
    }

    // A stop ends without report or merge; the next start begins again at the lowest level, and
    // the tiles stored before the stop count as stored without being fetched again.
    void stopEndsUnreportedAndAStartBeginsAgain() {
        Rig rig;
        rig.settings.setText("MaxThread", "1");
        // Power-off is on to show that a user's stop triggers no countdown: the only prompt is the
        // stop question.
        rig.settings.setText("ForceShutDownWindows", "true");
        rig.holdFrom(3);
        rig.prompts.answer = [](const QString& text) { return text == DownloadController::kStopQuestion; };
        rig.start();
        QVERIFY(rig.proxy.waitForRequests(4));

        // The stop ends the download within the click: `finished` has already fired, with true for
        // a user stop.
        QTest::mouseClick(rig.button("btnStop"), Qt::LeftButton);
        QCOMPARE(rig.finished.size(), 1);
        QCOMPARE(rig.finished.first().first().toBool(), true);
        QCOMPARE(rig.prompts.calls, QStringList{QString("ask:") + DownloadController::kStopQuestion});
        QCOMPARE(rig.merges.size(), 0);
        QCOMPARE(rig.statusHistory(), kStartedAndEnded);
        QVERIFY(rig.panelStopped());
        // Stopped, so closing asks nothing and is allowed.
        QVERIFY(rig.controller.confirmClose());

        // The held answer is released after the stop; the request behind it may be abandoned.
        rig.proxy.release();
        rig.settings.setText("ForceShutDownWindows", "false");
        rig.prompts.calls.clear();
        rig.finished.clear();
        // The same bounds again, into the same folder, so tiles stored before the stop are already
        // on disk.
        rig.start();
        QVERIFY(rig.waitFinished());
        QCOMPARE(rig.finished.first().first().toBool(), false);
        QCOMPARE(rig.prompts.calls.size(), 1);
        QVERIFY2(rig.prompts.calls.at(0).startsWith(rig.reportStart(rig.count)),
                 qPrintable(rig.prompts.calls.at(0)));
        // The three tiles stored before the stop were not fetched again; the held one may have
        // been abandoned and fetched once more.
        QVERIFY(rig.proxy.requestCount() <= static_cast<int>(rig.count) + 1);
        QVERIFY(rig.proxy.requestCount() >= static_cast<int>(rig.count));
    }

    // The download may end while the stop or close question is open (the pause question holds
    // it): the question closes by itself before the report comes, and answers No, so a late
    // Yes changes nothing and the window stays to show the report.
    void questionOpenWhenTheDownloadEndsIsClosed_data() {
        QTest::addColumn<QString>("question");
        QTest::newRow("stop") << DownloadController::kStopQuestion;
        QTest::newRow("close") << DownloadController::kCloseQuestion;
    }

    void questionOpenWhenTheDownloadEndsIsClosed() {
        QFETCH(QString, question);
        Rig rig;
        rig.holdFrom(2);
        // Yes only to the question under test, which must not take effect once the question has
        // been closed.
        rig.prompts.answer = [question](const QString& text) { return text == question; };
        // While the question is open, the held answers are released and the download runs to its
        // end, so the question is still open when the download finishes.
        rig.prompts.beforeAnswer = [&rig, question](const QString& text) {
            if (text == question) {
                rig.proxy.release();
                rig.waitFinished();
            }
        };
        rig.start();
        QVERIFY(rig.proxy.waitForRequests(3));
        if (question == DownloadController::kStopQuestion) {
            QTest::mouseClick(rig.button("btnStop"), Qt::LeftButton);
        } else {
            // false although the answer was Yes: the question was closed by the end of the
            // download and counts as No.
            QVERIFY(!rig.controller.confirmClose());
        }

        QCOMPARE(rig.finished.size(), 1);
        QCOMPARE(rig.finished.first().first().toBool(), false);
        QCOMPARE(rig.statusHistory(), kStartedAndEnded);
        QCOMPARE(rig.controller.status(), DownloadStatus::Stopped);
        // The question, its closing, then the report, in that order.
        QCOMPARE(rig.prompts.calls.size(), 3);
        QCOMPARE(rig.prompts.calls.at(0), "ask:" + question);
        QCOMPARE(rig.prompts.calls.at(1), "closed:" + question);
        QVERIFY2(rig.prompts.calls.at(2).startsWith(rig.reportStart(rig.count)),
                 qPrintable(rig.prompts.calls.at(2)));
        QVERIFY(rig.panelStopped());
    }

    // Only a running download asks before closing; stopped and paused downloads may close without
    // a question.
    void closeAsksOnlyWhileDownloading_data() {
        QTest::addColumn<DownloadStatus>("status");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("mayClose");
        QTest::addColumn<bool>("asked");
        QTest::newRow("stopped") << DownloadStatus::Stopped << false << true << false;
        QTest::newRow("downloading, Yes") << DownloadStatus::Downloading << true << true << true;
        QTest::newRow("downloading, No") << DownloadStatus::Downloading << false << false << true;
        QTest::newRow("paused") << DownloadStatus::Paused << false << true << false;
    }

    void closeAsksOnlyWhileDownloading() {
        QFETCH(DownloadStatus, status);
        QFETCH(bool, answer);
        QFETCH(bool, mayClose);
        QFETCH(bool, asked);
        Rig rig;
        // Every answer is held, so a started download stays in progress for the whole test.
        rig.holdFrom(0);
        if (status != DownloadStatus::Stopped) {
            rig.start();
            QVERIFY(rig.proxy.waitForRequests(1));
        }
        if (status == DownloadStatus::Paused) {
            // Yes confirms the pause question that togglePause asks.
            rig.prompts.answer = [](const QString&) { return true; };
            rig.controller.togglePause();
        }
        QCOMPARE(rig.controller.status(), status);
        // Only the prompts of confirmClose itself are checked.
        rig.prompts.calls.clear();
        rig.prompts.answer = [answer](const QString&) { return answer; };
        QCOMPARE(rig.controller.confirmClose(), mayClose);
        QCOMPARE(rig.prompts.calls,
                 asked ? QStringList{QString("ask:") + DownloadController::kCloseQuestion} : QStringList{});
        // confirmClose leaves the status as it was, whatever the answer.
        QCOMPARE(rig.controller.status(), status);
        // Lets the held answers out before the rig is destroyed.
        rig.proxy.release();
    }

    // Counts above the most one download takes are announced and cut; the download of the
    // area itself then ends when the workers run out of tiles.
    void hugeCountIsAnnouncedAndCut() {
        Rig rig;
        // Ten more than the most one download takes.
        const std::int64_t huge = kMaxDownloadTiles + 10;
        rig.start(huge);
        // The first prompt announces the cut, with the message built from the requested count.
        QCOMPARE(rig.prompts.calls.value(0), "info:" + QString::fromStdString(tooManyTilesMessage(huge)));
        // The first progress signal already shows the cut total.
        QCOMPARE(rig.progress.first().at(1).toLongLong(), qint64(kMaxDownloadTiles));
        QVERIFY(rig.waitFinished());
        // Tiles done stop at the area's own count while the total stays at the cap, since the
        // workers run out of tiles first.
        QCOMPARE(rig.progress.last().at(0).toLongLong(), qint64(rig.count));
        QCOMPARE(rig.progress.last().at(1).toLongLong(), qint64(kMaxDownloadTiles));
        QVERIFY2(rig.prompts.calls.value(1).startsWith(rig.reportStart(rig.count)),
                 qPrintable(rig.prompts.calls.value(1)));
    }

    void startWithoutTilesOrWithRefusedSettingsEndsUnreported_data() {
        QTest::addColumn<QString>("proxyPort");
        // A count of -1 means the area's own count, taken from the rig.
        QTest::addColumn<qint64>("count");  // 0: no zoom level chosen; -1: the area's count
        QTest::addColumn<bool>("userStopped");
        QTest::addColumn<QString>("information");  // what the one information box says, if any
        QTest::newRow("no tiles") << QString() << qint64{0} << false << QString();
        // A port of 70000 is outside the 16-bit port range, so the settings are refused and the
        // information box names the port; the flag is true for this row, as for a user stop.
        QTest::newRow("bad proxy port") << "70000" << qint64{-1} << true << "70000";
    }

    void startWithoutTilesOrWithRefusedSettingsEndsUnreported() {
        QFETCH(QString, proxyPort);
        QFETCH(qint64, count);
        QFETCH(bool, userStopped);
        QFETCH(QString, information);
        Rig rig;
        rig.settings.setText("AutoCombineImage", "true");
        // Both are on to show that a download ending this way requests no merge and no countdown.
        rig.settings.setText("ForceShutDownWindows", "true");
        if (!proxyPort.isEmpty()) {
            rig.settings.setText("ProxyPort", proxyPort);
        }
        if (count == 0) {
            // No zoom level chosen, so the bounds hold no tiles and the count is written back as
            // 0.
            rig.bounds =
                calculateTileBounds(ZoomLevelArray{}, strToArray(kArea), Tiling::WebMercator, rig.count);
            QCOMPARE(qint64(rig.count), qint64{0});
        }
        rig.start(count < 0 ? rig.count : count);
        // The download ends within start() itself, so the spy already holds the emission and no
        // wait is needed.
        QCOMPARE(rig.finished.size(), 1);
        QCOMPARE(rig.finished.first().first().toBool(), userStopped);
        QCOMPARE(rig.statusHistory(), kStartedAndEnded);
        if (information.isEmpty()) {
            QCOMPARE(rig.prompts.calls, QStringList{});
        } else {
            QCOMPARE(rig.prompts.calls.size(), 1);
            QVERIFY2(rig.prompts.calls.first().startsWith("info:") &&
                         rig.prompts.calls.first().contains(information),
                     qPrintable(rig.prompts.calls.first()));
        }
        QCOMPARE(rig.merges.size(), 0);
        QCOMPARE(rig.prompts.countdowns, 0);
        // No request reached the server in either row.
        QCOMPARE(rig.proxy.requestCount(), 0);
        QVERIFY(rig.panelStopped());
    }

    void workerCountFollowsMaxThreadWithinThePool_data() {
        QTest::addColumn<QString>("maxThread");
        QTest::addColumn<int>("workers");
        QTest::newRow("5") << "5" << 5;
        // 200 is expected to be cut to 80, and 0 to be raised to 1.
        QTest::newRow("above the pool") << "200" << 80;
        QTest::newRow("zero") << "0" << 1;
    }

    void workerCountFollowsMaxThreadWithinThePool() {
        QFETCH(QString, maxThread);
        QFETCH(int, workers);
        // Fake workers, so the number of workers can be seen in the report: each one stores one
        // tile.
        Rig rig([](TileCursor&, int) { return std::make_unique<OneTileWorker>(); });
        rig.settings.setText("MaxThread", maxThread);
        // 1000 tiles, far more than any row's worker count, so no row runs out of tiles before
        // every worker is made.
        rig.start(1000);
        QVERIFY(rig.waitFinished());
        QCOMPARE(rig.controller.job().threadCount(), workers);
        QCOMPARE(rig.controller.job().createdWorkers(), workers);
        // The report's success count equals the number of workers, one tile each.
        QVERIFY2(rig.prompts.calls.value(0).startsWith(QString("ask:已成功下载 %1 张瓦片。").arg(workers)),
                 qPrintable(rig.prompts.calls.value(0)));
    }
};

QTEST_MAIN(DownloadControllerTest)
#include "test_download_controller.moc"
