/*
 * Checks that the resources the program unpacks are linked in. Every listed page file must open
 * and be non-empty. The Google page must also reference its scripts in load order and contain the
 * map canvas and the initialize() call.
 */
#include <QFile>
#include <QTest>

// The page files the program unpacks must be present in the linked resources.
class TestMapPageResources : public QObject {
    Q_OBJECT

private slots:
    void pageFilesArePresent_data() {
        QTest::addColumn<QString>("path");
        // One data row per path, named by the path, so a failing row reports which file is
        // missing.
        for (const char* path :
             {":/mappage/gmaps.html", ":/mappage/bmaps.html", ":/mappage/mapfiles/js/gmap_settings.js",
              ":/mappage/mapfiles/js/bmap_settings.js", ":/mappage/mapfiles/js/vpx_config.js",
              ":/mappage/mapfiles/js/korvane-map.js", ":/mappage/mapfiles/css/korvane-map.css",
              ":/mappage/mapfiles/css/defaultstyle.css", ":/mappage/mapfiles/icons/MapMarker_AA.png",
              ":/mappage/mapfiles/markers2/red-dot.png", ":/mappage/mapfiles/markers2/marker-icon.png",
              ":/mappage/mapfiles/markers2/d_45.png", ":/mappage/mapfiles/markers2/d_360.png",
              ":/mappage/mapfiles/images/clear.png", ":/mappage/mapfiles/images/m1.png",
              ":/mappage/mapfiles/images/m5.png", ":/mappage/elevation.html",
              ":/mappage/mapfiles/js/korvane-elevation.js"}) {
            QTest::newRow(path) << QString::fromLatin1(path);
        }
    }

    void pageFilesArePresent() {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        // An empty resource would still open, so the size is checked too.
        QVERIFY(file.size() > 0);
    }

    void googlePageLoadsItsScriptsInOrder() {
        QFile file(QStringLiteral(":/mappage/gmaps.html"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        const qsizetype channel = html.indexOf(QStringLiteral("mapfiles/js/qwebchannel.js"));
        const qsizetype settings = html.indexOf(QStringLiteral("mapfiles/js/gmap_settings.js"));
        const qsizetype config = html.indexOf(QStringLiteral("mapfiles/js/vpx_config.js"));
        const qsizetype bundle = html.indexOf(QStringLiteral("mapfiles/js/korvane-map.js"));
        // indexOf gives -1 for an absent script. Once channel is found, each strict comparison
        // below also fails if a later script is missing.
        QVERIFY(channel >= 0);
        QVERIFY(channel < settings);
        // The program's settings replace the defaults before the page's modules read them.
        QVERIFY(settings < config);
        QVERIFY(config < bundle);
        QVERIFY(html.contains(QStringLiteral("id=\"map_canvas\"")));
        QVERIFY(html.contains(QStringLiteral("initialize()")));
    }
};

// Runs without a GUI application, since the tests only read resources and text.
QTEST_GUILESS_MAIN(TestMapPageResources)
#include "test_map_page_resources.moc"
