// The question before a large download: when it is asked, and what it tells.
#include <QtTest>

#include "gui/download/download_size_check.h"

using namespace korvane;

class DownloadSizeCheckTest : public QObject {
    Q_OBJECT

private slots:
    // A question is expected only above kConfirmAboveTiles tiles, or when the estimate exceeds the
    // known free space.
    void askedForManyTilesOrTooLittleRoom_data() {
        QTest::addColumn<qint64>("tiles");
        QTest::addColumn<qint64>("bytesPerTile");
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<QString>("question");  // empty: none asked
        const qint64 kb = 1024;
        const qint64 gb = kb * kb * kb;
        QTest::newRow("small, room enough") << qint64(6) << 20 * kb << 10 * gb << QString();
        // Exactly at the limit no question is asked; the limit is exclusive.
        QTest::newRow("at the limit") << kConfirmAboveTiles << 10 * kb << 10 * gb << QString();
        // -1 free bytes means unknown free space, and then 5000 tiles ask nothing.
        QTest::newRow("free space unknown") << qint64(5000) << 20 * kb << qint64(-1) << QString();
        // 100001 tiles × 10 KiB = 1,024,010,240 bytes, which is 976.6 MB with 1024-based units;
        // this fits in 10 GB, so only the confirmation is added.
        QTest::newRow("above the limit")
            << kConfirmAboveTiles + 1 << 10 * kb << 10 * gb
            << QStringLiteral(
                   "本次下载共 100001 张瓦片，估计约 976.6 MB，地图路径所在磁盘剩余空间 10.0 GB。"
                   "\r\n您确定要开始下载吗？");
        // 2000 × 1 MiB ≈ 1.95 GiB, shown as 2.0 GB, which exceeds 1.0 GB free, so the out-of-room
        // sentence is added.
        QTest::newRow("more than the disk holds")
            << qint64(2000) << 1024 * kb << gb
            << QStringLiteral(
                   "本次下载共 2000 张瓦片，估计约 2.0 GB，地图路径所在磁盘剩余空间 1.0 GB。"
                   "\r\n磁盘剩余空间不足以存放这些瓦片。\r\n您确定要开始下载吗？");
        // 1968098891 × 20 KiB ≈ 36.66 TiB, shown as 36.7 TB; the product fits easily in 64 bits.
        QTest::newRow("China at zooms 0-18")
            << qint64(1968098891) << 20 * kb << 100 * gb
            << QStringLiteral(
                   "本次下载共 1968098891 张瓦片，估计约 36.7 TB，地图路径所在磁盘剩余空间 100.0 GB。"
                   "\r\n磁盘剩余空间不足以存放这些瓦片。\r\n您确定要开始下载吗？");
    }

    void askedForManyTilesOrTooLittleRoom() {
        QFETCH(qint64, tiles);
        QFETCH(qint64, bytesPerTile);
        QFETCH(qint64, freeBytes);
        QFETCH(QString, question);
        // The braces fill tiles, bytes per tile and free bytes in that order.
        QCOMPARE(largeDownloadQuestion({tiles, bytesPerTile, freeBytes}), question);
    }

    // The estimate follows the tiles already in the cache, else the source's typical size.
    void tileSizeFromTheCacheOrTheSource() {
        QTemporaryDir dir;
        // A folder that does not exist falls back to the given size.
        QCOMPARE(averageTileBytes(dir.path() + "/missing", 777), qint64(777));
        // Two cached tiles of 1000 and 3000 bytes average to 2000.
        for (const auto& [name, size] : {std::pair{"9/1/1.png", 1000}, std::pair{"9/1/2.png", 3000}}) {
            const QString path = dir.filePath(name);
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(size, 'x'));
        }
        QCOMPARE(averageTileBytes(dir.path(), 777), qint64(2000));
        QVERIFY(typicalTileBytes(MapType::GoogleSatellite) > typicalTileBytes(MapType::GoogleRoadMap));
        // Expected positive even for a path whose folders do not exist yet.
        QVERIFY(freeBytesAt(dir.path() + "/not/yet/made") > 0);
    }
};

QTEST_GUILESS_MAIN(DownloadSizeCheckTest)
#include "test_download_size_check.moc"
