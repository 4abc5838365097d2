// The merge window driven as a user drives it, over a small tile cache: merges and exports
// from the window, cancel and close while a merge runs, the quality field, the enabling
// rules of the output kinds and the settings the window keeps.
#include <QtTest>

#include <sqlite3.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include "config/settings.h"
#include "export/gdal_writer.h"
#include "support/fake_prompts.h"
#include "gui/merge/colour_box.h"
#include "gui/merge/image_merge_window.h"
#include "merge_window_fixture.h"
#include "platform/secret_store.h"

using namespace korvane;

namespace {

// A 3 x 2 rectangle at zoom 5: columns 20..22, rows 11..12.
constexpr int kZ = 5;

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// content that was written.
QByteArray readAll(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns -1 when the database cannot be opened or has no tiles table, so a failed export never
// matches an expected count.
int countTiles(const QString& database) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM tiles", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            count = sqlite3_column_int(statement, 0);
        }
        // sqlite3_finalize accepts a null statement, so this call is also correct when prepare
        // failed.
        sqlite3_finalize(statement);
    }
    // A handle from a failed sqlite3_open_v2 must still be closed, so close runs whether or not
    // the open succeeded.
    sqlite3_close(db);
    return count;
}

}  // namespace

class ImageMergeWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Settings> m_settings;
    testutil::FakePrompts m_prompts;
    std::unique_ptr<ImageMergeWindow> m_window;
    QStringList m_opened;
    QString m_tiles;
    QString m_out;

    template <typename T>
    T* child(const char* name) const {
        // findChild returns null when no child has that object name, so a wrong name makes the
        // test dereference null.
        return m_window->findChild<T*>(name);
    }

    // The window on a task over `area` at level z, shown as the menu shows it.
    void openOn(const QString& area, int z = kZ) {
        // saveTask writes a task profile and returns its path. The two settings point the window
        // at that task and at the output folder before the window is built, so it reads them when
        // it starts.
        const QString task = testutil::saveTask(m_dir->path() + "/profiles", m_tiles, area, z);
        m_settings->setText("CombineImageSourceDir", task);
        m_settings->setText("CombineImageOutPutDir", m_out);
        m_window = std::make_unique<ImageMergeWindow>(*m_settings, m_prompts);
        m_window->setFolderOpener([this](const QString& folder) { m_opened << folder; });
        m_window->showForTask(false);
    }

    // qWait keeps the event loop running, so the merge's progress and end signals are delivered
    // while the test polls every 10 ms. Returns false if the merge is still running after the
    // timeout.
    bool waitIdle(int timeoutMs = 60000) {
        QElapsedTimer timer;
        timer.start();
        while (m_window->isMerging() && timer.elapsed() < timeoutMs) {
            QTest::qWait(10);
        }
        return !m_window->isMerging();
    }

private slots:
    void init() {
        // A new temporary folder for each test, so outputs and earlier images never carry over
        // between tests.
        m_dir = std::make_unique<QTemporaryDir>();
        m_tiles = m_dir->path() + "/tiles";
        m_out = m_dir->path() + "/out";
        QDir().mkpath(m_out);
        m_settings = std::make_unique<Settings>(QString(), makeMemorySecretStore());
        m_prompts = testutil::FakePrompts();
        m_opened.clear();
        // Six tiles at level 5: columns 20 to 22 and rows 11 to 12.
        testutil::putTiles(m_tiles, kZ, 20, 11, 22, 12);
    }

    // The window gets the settings by reference, so it is destroyed first; the folder it wrote
    // into goes last.
    void cleanup() {
        m_window.reset();
        m_settings.reset();
        m_dir.reset();
    }

    void mergesAndExportsFromTheWindow_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("output");
        // The kind is an index into the output-type combo. The expected path is the task name,
        // "_L" and the level for the image, or the task name and "_MBTiles" for a tile database.
        QTest::newRow("GeoTIFF") << 3 << "demo_L5/demo.tif";
        QTest::newRow("MBTiles") << 4 << "demo_MBTiles/demo.mbtiles";
    }
    void mergesAndExportsFromTheWindow() {
        QFETCH(int, kind);
        QFETCH(QString, output);
        openOn(testutil::rectangleArea(20, 11, 22, 12, kZ));
        // Only the task's level is offered, and it is checked.
        QVERIFY(child<QCheckBox>("chkZoomLevels5")->isChecked());
        QVERIFY(child<QCheckBox>("chkZoomLevels5")->isEnabled());
        QVERIFY(!child<QCheckBox>("chkZoomLevels6")->isEnabled());
        QCOMPARE(child<QLineEdit>("edtTilePath")->text(), m_tiles);
        QVERIFY(!child<QCheckBox>("chkRectangle")->isEnabled());  // a rectangle area
        child<QComboBox>("cbbImageType")->setCurrentIndex(kind);

        auto* start = child<QPushButton>("btnImageCombine");
        QVERIFY(start->isEnabled());
        start->click();
        // isMerging() is already true when click() returns, so the merge runs without blocking the
        // event loop.
        QVERIFY(m_window->isMerging());
        // While a run is in progress, the start button is hidden and cancel is shown in its place.
        QVERIFY(!start->isVisible());
        QVERIFY(child<QPushButton>("btnCancel")->isVisible());
        QVERIFY(waitIdle());

        QCOMPARE(m_window->statusText(), QStringLiteral("拼接完毕."));
        QVERIFY(start->isVisible() && start->isEnabled());
        QVERIFY(!child<QProgressBar>("ProgressBar")->isVisible());
        const QString file = m_out + "/" + output;
        // cleanPath removes redundant separators before the path is compared with the expected
        // one.
        QCOMPARE(QDir::cleanPath(m_window->outputFile()), file);
        QCOMPARE(m_opened, QStringList{QFileInfo(file).absolutePath()});
        if (kind == 3) {
            const GdalDataset image = openImage(file);
            QVERIFY(image);
            // Three tile columns by two tile rows.
            QCOMPARE(GDALGetRasterXSize(image.get()), 3 * testutil::kMergeTileSize);
            QCOMPARE(GDALGetRasterYSize(image.get()), 2 * testutil::kMergeTileSize);
            // The pixel is read one band at a time, one byte each, into rgb[0..2].
            std::uint8_t rgb[3] = {};
            for (int band = 1; band <= 3; ++band) {
                QCOMPARE(GDALRasterIO(GDALGetRasterBand(image.get(), band), GF_Read, 40, 20, 1, 1,
                                      &rgb[band - 1], 1, 1, GDT_Byte, 0, 0),
                         CE_None);
            }
            // Pixel (40, 20) lies in the tile of column 22, row 12.
            QCOMPARE(rgb[0], testutil::redOf(22));
            QCOMPARE(rgb[1], testutil::greenOf(12));
            // Blue is the same in every fixture tile, so only red and green identify the tile.
            QCOMPARE(rgb[2], std::uint8_t{200});
        } else {
            // One row per downloaded tile: 3 x 2 = 6.
            QCOMPARE(countTiles(file), 6);
        }

        // Closing keeps the window's choices.
        m_window->close();
        // The window's choices are written to settings on close, not while they are changed.
        QCOMPARE(m_settings->intValue("OutImageIndex"), kind);
        QCOMPARE(m_settings->text("CombineImageOutPutDir"), m_out);
        QCOMPARE(m_settings->text("CombineImageSourceDir"), child<QLineEdit>("edtProjectName")->text());
        QVERIFY(m_prompts.calls.isEmpty());
    }

    // A run long enough to be caught: a 300 x 300 range of which only six tiles exist.
    void cancelAndCloseWhileMerging() {
        // The task covers columns 20 to 319 and rows 11 to 310, which is 90000 tiles, but only six
        // of them exist. That keeps the run going long enough to catch it.
        testutil::putTiles(m_tiles, 9, 20, 11, 22, 12);
        // Power-off is switched on here, so the final countdowns check shows that a cancelled run
        // does not offer it.
        m_settings->setText("ForceShutDownWindows", "true");
        // The image of an earlier merge, which a cancelled one leaves as it was.
        QDir().mkpath(m_out + "/demo_L9");
        {
            QFile earlier(m_out + "/demo_L9/demo.tif");
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier image");
        }
        openOn(testutil::rectangleArea(20, 11, 319, 310, 9), 9);
        QVERIFY(child<QCheckBox>("chkZoomLevels9")->isChecked());
        child<QComboBox>("cbbImageType")->setCurrentIndex(3);
        child<QPushButton>("btnImageCombine")->click();
        // Waits until the status contains a '/', which the test uses as the sign that the run has
        // reported progress.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->statusText().contains('/'), 30000);

        // Closing asks; No keeps the window and the merge.
        m_window->close();
        QCOMPARE(m_prompts.calls, QStringList{QStringLiteral("ask:正在拼接地图，要取消吗？")});
        QVERIFY(m_window->isVisible());
        QVERIFY(m_window->isMerging());

        // Cancel asks the same; Yes stops the run and removes its unfinished image.
        m_prompts.answer = [](const QString&) { return true; };
        child<QPushButton>("btnCancel")->click();
        // The second confirmation, from Cancel, is answered Yes by the replaced answer function.
        QCOMPARE(m_prompts.calls.size(), 2);
        QVERIFY(waitIdle());
        // QTRY lets the failure status arrive after isMerging() has already gone false.
        QTRY_COMPARE(m_window->statusText(), QStringLiteral("拼接失败."));
        QVERIFY(child<QPushButton>("btnImageCombine")->isVisible());
        QVERIFY(!child<QPushButton>("btnCancel")->isVisible());
        QCOMPARE(readAll(m_out + "/demo_L9/demo.tif"), QByteArray("earlier image"));
        // The pattern also matches hidden ".part" files, so an unfinished image left by the
        // cancelled run would appear in this list.
        const QStringList left =
            QDir(m_out + "/demo_L9").entryList({"*.tif*", ".*.part"}, QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList{"demo.tif"});
        // A cancelled run opens no folder.
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(m_prompts.countdowns, 0);
    }

    // The report names the folder the files went to (the path itself when no file browser
    // can show it), the tiles that were missing and why a run failed: from the run's result,
    // whatever files exist.
    void reportsWhereTheFilesWentWhatWasMissingAndWhyARunFailed() {
        // Removing the tile at column 21, row 12 leaves 5 of the 6 tiles, so the run completes but
        // is reported as partial.
        QVERIFY(QFile::remove(QString::fromStdString(tileFilePath(
            mainLayerFolder(m_tiles.toStdString(), MapType::GoogleRoadMap), Tile{21, 12, kZ}, 0, ".png"))));
        openOn(testutil::rectangleArea(20, 11, 22, 12, kZ));
        // The fallible opener returns false as if no desktop were available. The report is then
        // expected to give the folder's native path.
        m_window->setFallibleFolderOpener([this](const QString& folder) {
            m_opened << folder;
            return false;  // no desktop
        });
        child<QComboBox>("cbbImageType")->setCurrentIndex(3);
        child<QPushButton>("btnImageCombine")->click();
        QVERIFY(waitIdle());
        // The partial-result status text rather than the success text, because one tile is
        // missing.
        QCOMPARE(m_window->statusText(), QString::fromUtf8(ImageMergeWindow::kPartialText));
        const QString report = m_window->reportText();
        QVERIFY2(report.contains(QStringLiteral("第 5 级缺少 1 张瓦片（共 6 张）")), qPrintable(report));
        QVERIFY2(report.contains(QDir::toNativeSeparators(m_out + "/demo_L5")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("无法打开文件管理器")), qPrintable(report));
        QCOMPARE(m_opened, QStringList{m_out + "/demo_L5"});
        QVERIFY(m_prompts.calls.isEmpty());

        // The cache emptied: the next run fails with the reason, and the earlier image stays.
        const QByteArray earlier = readAll(m_out + "/demo_L5/demo.tif");
        QVERIFY(!earlier.isEmpty());
        QDir(m_tiles).removeRecursively();
        QSignalSpy ended(m_window.get(), &ImageMergeWindow::mergeEnded);
        child<QPushButton>("btnImageCombine")->click();
        QVERIFY(waitIdle());
        QCOMPARE(m_window->statusText(), QString::fromUtf8(ImageMergeWindow::kFailedText));
        // mergeEnded is emitted once, with false, for a run that produced nothing.
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().toBool(), false);
        QCOMPARE(m_prompts.calls.size(), 1);
        QVERIFY2(m_prompts.calls[0].startsWith(QStringLiteral("error:")) &&
                     m_prompts.calls[0].contains(QStringLiteral("第 5 级没有任何瓦片")),
                 qPrintable(m_prompts.calls[0]));
        QVERIFY(m_window->reportText().contains(QStringLiteral("第 5 级没有任何瓦片")));
        QCOMPARE(readAll(m_out + "/demo_L5/demo.tif"), earlier);
        // The failed run opens no folder, so the count stays at the one from the partial run.
        QCOMPARE(m_opened.size(), 1);
    }

    // The presets are, by index, 30, 50, 80 and 100, taken from the rows and from activating index
    // 3 below. Example: 65 lies between 50 and 80, so it stays 65 and selects index 1, the lower
    // preset.
    void qualityFieldCorrections_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("preset");
        // From the preset "高" (80).
        QTest::newRow("0 becomes the lowest preset") << "0"
                                                     << "30" << 0;
        QTest::newRow("above 100 becomes 100") << "250"
                                               << "100" << 3;
        QTest::newRow("between two presets: the lower") << "65"
                                                        << "65" << 1;
        QTest::newRow("a preset's own value") << "50"
                                              << "50" << 1;
        QTest::newRow("below the lowest keeps the preset") << "10"
                                                           << "10" << 2;
        QTest::newRow("no number reads as the lowest") << ""
                                                       << "" << 0;
    }
    void qualityFieldCorrections() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, preset);
        openOn(testutil::rectangleArea(20, 11, 22, 12, kZ));
        auto* quality = child<QLineEdit>("edtImageQuality");
        auto* levels = child<QComboBox>("cbbLevels");
        quality->setText("80");
        // 80 is preset index 2, which is the starting point for every row.
        QCOMPARE(levels->currentIndex(), 2);
        quality->setText(typed);
        QCOMPARE(quality->text(), shown);
        QCOMPARE(levels->currentIndex(), preset);
        // A preset writes its number.
        QMetaObject::invokeMethod(levels, "activated", Q_ARG(int, 3));
        QCOMPARE(quality->text(), QStringLiteral("100"));
    }

    void enablingRulesPerOutputKind() {
        openOn(testutil::rectangleArea(20, 11, 22, 12, kZ));
        struct Row {
            int kind;
            bool compress, quality, worldFileAndColour;
        };
        // Only GeoTIFF (3) offers compression. BMP (0) has no quality setting. Kinds 4 to 9 offer
        // neither a world file nor a colour.
        const Row rows[] = {
            {0, false, false, true},  {1, false, true, true},   {2, false, true, true},
            {3, true, true, true},    {4, false, false, false}, {5, false, false, false},
            {6, false, false, false}, {7, false, false, false}, {8, false, false, false},
            {9, false, false, false},
        };
        auto* kinds = child<QComboBox>("cbbImageType");
        // Ten output kinds, from index 0 to index 9.
        QCOMPARE(kinds->count(), 10);
        QCOMPARE(kinds->itemText(0), QStringLiteral("拼接 BMP 大图 (*.bmp)"));
        QCOMPARE(kinds->itemText(9), QStringLiteral("导出 ArcGIS Server 缓存瓦片"));
        for (const Row& row : rows) {
            kinds->setCurrentIndex(row.kind);
            const QByteArray name = QByteArray::number(row.kind);
            // The kind number is the failure message, so a failing row names itself.
            QVERIFY2(child<QComboBox>("cbbCompressNames")->isEnabled() == row.compress, name);
            QVERIFY2(child<QLineEdit>("edtImageQuality")->isEnabled() == row.quality, name);
            QVERIFY2(child<QComboBox>("cbbLevels")->isEnabled() == row.quality, name);
            QVERIFY2(child<QCheckBox>("chkWriteWorldFile")->isEnabled() == row.worldFileAndColour, name);
            QVERIFY2(child<QComboBox>("ColorBox")->isEnabled() == row.worldFileAndColour, name);
        }
        // The offset correction is never offered.
        QVERIFY(!child<QCheckBox>("chkOffsetMap")->isEnabled());
        QVERIFY(!child<QLineEdit>("edtOffsetX")->isEnabled());
    }

    void startStoresTheRunSettings() {
        m_settings->setText("NoDataValue", QString::number(0x0000FF));  // red, a named colour
        openOn(testutil::rectangleArea(20, 11, 22, 12, kZ));
        auto* colours = child<ColourBox>("ColorBox");
        QCOMPARE(colours->itemText(0), QStringLiteral("自定义..."));
        QCOMPARE(colours->currentText(), QStringLiteral("红色"));
        colours->setColourValue(0x123456);  // no name: the custom entry holds it
        QCOMPARE(colours->currentIndex(), 0);
        child<QComboBox>("cbbCompressNames")->setCurrentIndex(3);
        // An emptied quality field is expected to leave the stored ImageQuality at 80.
        child<QLineEdit>("edtImageQuality")->setText("");
        child<QLineEdit>("edtOffsetX")->setText("east");
        child<QLineEdit>("edtOffsetY")->setText("0.25");
        child<QCheckBox>("chkRectangle")->setChecked(false);
        // Kind 4 writes a tile database, which makes the run short.
        child<QComboBox>("cbbImageType")->setCurrentIndex(4);
        child<QPushButton>("btnImageCombine")->click();
        QVERIFY(waitIdle());
        // The settings are written when the run starts, so they can be checked after waitIdle().
        QCOMPARE(m_settings->intValue("NoDataValue"), 0x123456);
        QCOMPARE(m_settings->intValue("CompressTypeIndex"), 3);
        QCOMPARE(m_settings->text("CompressName"), QStringLiteral("DEFLATE"));
        QCOMPARE(m_settings->intValue("ImageQuality"), 80);
        QCOMPARE(m_settings->floatValue("LongitudeOffset"), 1.0);
        QCOMPARE(m_settings->floatValue("LatitudeOffset"), 0.25);
        QCOMPARE(m_settings->boolValue("ByRectangle"), false);
        QCOMPARE(m_settings->boolValue("OffsetMap"), false);

        // A new window shows what was stored.
        m_window->close();
        m_window = std::make_unique<ImageMergeWindow>(*m_settings, m_prompts);
        m_window->showForTask(false);
        QCOMPARE(child<QComboBox>("cbbImageType")->currentIndex(), 4);
        QCOMPARE(child<QComboBox>("cbbCompressNames")->currentIndex(), 3);
        QCOMPARE(child<ColourBox>("ColorBox")->colourValue(), 0x123456u);
        QCOMPARE(child<QLineEdit>("edtOffsetY")->text(), QStringLiteral("0.25"));
        // The stored longitude offset of 1.0 is expected to show as "1".
        QCOMPARE(child<QLineEdit>("edtOffsetX")->text(), QStringLiteral("1"));
    }

    void startWithoutALevelOnlyTells() {
        openOn(testutil::rectangleArea(20, 11, 22, 12, kZ));
        child<QCheckBox>("chkZoomLevels5")->setChecked(false);
        child<QPushButton>("btnImageCombine")->click();
        // With no level checked, the start button only shows an information prompt. No run starts
        // and nothing is written to the output folder.
        QCOMPARE(m_prompts.calls, QStringList{QStringLiteral("info:未选择地图级别。")});
        QVERIFY(!m_window->isMerging());
        QVERIFY(QDir(m_out).isEmpty());
    }

    void powerOffIsOfferedOnceARun() {
        m_settings->setText("ForceShutDownWindows", "true");
        openOn(testutil::rectangleArea(20, 11, 22, 12, kZ));
        QVERIFY(child<QCheckBox>("chkForceShutDownWindows")->isChecked());
        child<QPushButton>("btnImageCombine")->click();
        QVERIFY(waitIdle());
        // One finished run with power-off checked offers the countdown exactly once.
        QCOMPARE(m_prompts.countdowns, 1);
    }
};

QTEST_MAIN(ImageMergeWindowTest)
#include "test_image_merge_window.moc"
