// Texts the main window computes: the zoom panel of the status bar and default task names.
#include <QtTest>

#include "gui/shell/main_window.h"
#include "gui/shell/window_texts.h"

using namespace korvane;

class WindowTextsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a zoom level and the baidu flag with the exact status text; the rows fit a
    // halving of resolution per level, e.g. 156543.0 at web mercator 0 rounds to 1.2 at 17, and
    // baidu's 262144.0 at 0 reaches 1.0 at 18.
    void zoomStatus_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("baidu");
        QTest::addColumn<QString>("text");
        QTest::newRow("web mercator 0")
            << 0 << false << "地图级别:0 比例尺:1/591658710 分辨率:156543.0米/像素 ";
        QTest::newRow("web mercator 17") << 17 << false << "地图级别:17 比例尺:1/4513 分辨率:1.2米/像素 ";
        QTest::newRow("baidu 0") << 0 << true << "地图级别:0 比例尺:1/990780472 分辨率:262144.0米/像素 ";
        QTest::newRow("baidu 18") << 18 << true << "地图级别:18 比例尺:1/3779 分辨率:1.0米/像素 ";
    }

    void zoomStatus() {
        QFETCH(int, zoom);
        QFETCH(bool, baidu);
        QFETCH(QString, text);
        // The text is compared whole, trailing space included.
        QCOMPARE(zoomStatusText(zoom, baidu), text);
    }

    void defaultTaskNames() {
        const QDateTime now(QDate(2026, 3, 4), QTime(5, 6));
        // The display name loses everything up to its first ".".
        const QString google = defaultTaskName(MapType::GoogleRoadMap, QString(), now);
        // The stamp comes from now, two digits each for month, day, hour and minute: 3, 4, 5, 6
        // give 03040506.
        QVERIFY(google.endsWith("03040506"));
        QVERIFY(!google.contains('.'));
        // A place name goes before the name built without one.
        QCOMPARE(defaultTaskName(MapType::GoogleRoadMap, QStringLiteral("北京市"), now),
                 QStringLiteral("北京市") + google);
    }
};

// Runs under a core application, so no display is needed.
QTEST_GUILESS_MAIN(WindowTextsTest)
#include "test_window_texts.moc"
