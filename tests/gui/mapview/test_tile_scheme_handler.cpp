// Mapping offline tile requests to files of the download folder.
#include <QtTest>

#include "gui/mapview/tile_scheme_handler.h"

using namespace korvane;

// Each data row resolves one request against a temporary download folder that holds three tiles, a
// symbolic link pointing outside the folder, and a file placed next to the folder.
class TileSchemeHandlerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The root sits one level below the temporary folder and has a space in its name, so
    // secret.png lies just outside it.
    QString m_root;

    // Creates the parent folders and a one-byte file; a failing QVERIFY returns only from this
    // helper.
    void touch(const QString& relative) {
        const QString path = m_root + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.path() + "/out put";
        touch("googlemaps/satellite/5/10/12.jpg");
        touch("googlemaps/roadmap/5/10/12.jpg");  // stored as JPEG, asked for as PNG
        touch("arcgis/7/40/21.png");              // zoom/row/column layout: row 40, column 21
        // secret.png is an empty file outside the root, reachable only through ".." or the link.
        QFile secret(m_dir.path() + "/secret.png");
        QVERIFY(secret.open(QIODevice::WriteOnly));
        QDir().mkpath(m_root + "/links/1/2");
        // A link inside the root whose target lies outside it; resolving it must be denied even
        // though the file exists.
        QVERIFY(QFile::link(m_dir.path() + "/secret.png", m_root + "/links/1/2/3.png"));
    }

    // An empty "file" means nothing is found. "missing" is not denied, while escapes and the bare
    // root are.
    void resolves_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("denied");
        QTest::newRow("exact") << "/googlemaps/satellite/5/10/12.jpg"
                               << "googlemaps/satellite/5/10/12.jpg" << false;
        QTest::newRow("other extension") << "/googlemaps/roadmap/5/10/12.png"
                                         << "googlemaps/roadmap/5/10/12.jpg" << false;
        // The request says 21/40, but only 40/21 exists, so the handler must also try the swapped
        // order.
        QTest::newRow("row before column") << "/arcgis/7/21/40.png"
                                           << "arcgis/7/40/21.png" << false;
        QTest::newRow("missing") << "/googlemaps/satellite/5/10/13.jpg"
                                 << "" << false;
        QTest::newRow("parent") << "/../secret.png"
                                << "" << true;
        QTest::newRow("nested parent") << "/googlemaps/../../secret.png"
                                       << "" << true;
        QTest::newRow("link out") << "/links/1/2/3.png"
                                  << "" << true;
        QTest::newRow("root") << "/"
                              << "" << true;
    }

    void resolves() {
        QFETCH(QString, request);
        QFETCH(QString, file);
        QFETCH(bool, denied);
        TileSchemeHandler handler;
        handler.setRootFolder(m_root);
        bool wasDenied = false;
        const QString found = handler.resolve(request, &wasDenied);
        QCOMPARE(wasDenied, denied);
        // Expected paths go through canonicalFilePath, so symbolic links and the spaced root
        // compare in their resolved form; an empty row expects a null QString.
        QCOMPARE(found, file.isEmpty() ? QString() : QFileInfo(m_root + "/" + file).canonicalFilePath());
    }
};

QTEST_GUILESS_MAIN(TileSchemeHandlerTest)
#include "test_tile_scheme_handler.moc"
