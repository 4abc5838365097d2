#pragma once
// What the merge and export tests share: areas made of tile centres, and a temporary tile
// cache with an output folder and a private TMPDIR (so the tests see temporary files go).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include "core/geo_types.h"
#include "core/tile_math.h"
#include "export/tile_run.h"

namespace korvane::testutil {

// The centre of a tile's square on the Web-Mercator plane (not the middle latitude, which
// lies south of it in the north and would put a polygon through it into the next row).
inline LatLng tileCentre(int x, int y, int z) {
    const double n = std::ldexp(1.0, z);
    const double lat = std::atan(std::sinh(M_PI * (1 - 2 * (y + 0.5) / n))) * 180 / M_PI;
    return {lat, (x + 0.5) / n * 360 - 180};
}

// "lng,lat,..." of the centres of the given tiles.
inline QString areaOf(const std::vector<TilePoint>& tiles, int z) {
    QStringList fields;
    for (const TilePoint& t : tiles) {
        const LatLng c = tileCentre(t.x, t.y, z);
        fields << QString::number(c.lng, 'f', 10) << QString::number(c.lat, 'f', 10);
    }
    return fields.join(',');
}

class TileCacheFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_out = m_dir.path() + "/out";
        m_tiles = m_dir.path() + "/tiles";
        m_temp = m_dir.path() + "/tmp";
        QDir().mkpath(m_temp);
        m_oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.toUtf8());
    }
    void TearDown() override { qputenv("TMPDIR", m_oldTemp); }

    QTemporaryDir m_dir;
    QString m_out;
    QString m_tiles;
    QString m_temp;
    QByteArray m_oldTemp;
};

// The failures of a result, for a failed assertion's message.
inline std::string failuresOf(const MergeResult& result) {
    std::string text;
    for (const QString& failure : result.failures) {
        text += failure.toStdString() + '\n';
    }
    return text;
}

}  // namespace korvane::testutil
