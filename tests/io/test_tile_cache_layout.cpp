/*
 * Tests how a cached tile's path is built and found. tileFilePath gives the path for a tile, path
 * style and extension, tileParentFolder gives the folder above it, and findStoredTile searches for
 * an existing regular file under the catalogue's extension first, then under other image
 * extensions. Each case clears the cache, creates the listed files through put, and compares the
 * lookup with the path built for the extension that should be found, or with nullopt.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "io/tile_cache_layout.h"

namespace korvane {
namespace {

// The downloader names a tile after the image it received: readers find it whatever the
// catalogue expects, the expected extension first, and only as a regular file.
TEST(TileCacheLayout, AStoredTileIsFoundUnderAnyImageExtensionItWasStoredWith) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Ends with '/', because the derived paths append "10/..." directly to this folder.
    const std::string folder = dir.path().toStdString() + "/cache/";
    const Tile tile{843, 388, 10};
    // Creates an empty file at the tile's path, making its folders first; the ASSERT inside only
    // returns from this lambda.
    const auto put = [&](const std::string& extension, int style) {
        const QString path = QString::fromStdString(tileFilePath(folder, tile, style, extension));
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    struct Case {
        const char* name;
        std::vector<std::string> stored;  // extensions present, path style 0 unless noted
        std::string expected;             // the catalogue's extension
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {"the expected extension", {".jpg"}, ".jpg", ".jpg"},
        {"PNG where JPEG is expected", {".png"}, ".jpg", ".png"},
        {"JPEG where PNG is expected", {".jpg"}, ".png", ".jpg"},
        {"GIF, BMP and TIFF too", {".gif"}, ".png", ".gif"},
        {"the expected one wins over another", {".png", ".jpg"}, ".jpg", ".jpg"},
        {"none", {}, ".jpg", std::nullopt},
        {"a folder at the tile's place is no tile", {"/"}, ".png", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each case so that files from earlier cases cannot be found.
        QDir(dir.path() + "/cache").removeRecursively();
        for (const std::string& extension : c.stored) {
            if (extension == "/") {
                // "/" stands for a folder created at the tile's .png path, which the lookup must
                // not count as a tile.
                QDir().mkpath(QString::fromStdString(tileFilePath(folder, tile, 0, ".png")));
            } else {
                put(extension, 0);
            }
        }
        const std::optional<std::string> found = findStoredTile(folder, tile, 0, c.expected);
        if (c.found) {
            EXPECT_EQ(found, tileFilePath(folder, tile, 0, *c.found));
        } else {
            EXPECT_EQ(found, std::nullopt);
        }
    }
    // Path style 1 (zoom/row/column) is looked up in its own layout.
    QDir(dir.path() + "/cache").removeRecursively();
    put(".png", 1);
    // The same tile stored with path style 1 is found only when searched with style 1; a search
    // with style 0 looks in another folder.
    EXPECT_EQ(findStoredTile(folder, tile, 1, ".jpg"), tileFilePath(folder, tile, 1, ".png"));
    EXPECT_EQ(findStoredTile(folder, tile, 0, ".jpg"), std::nullopt);
    // For Tile{843, 388, 10}, style 1 places the tile under zoom and then the second field
    // (10/388), and style 0 under zoom and then the first field (10/843).
    EXPECT_EQ(tileParentFolder(folder, tile, 1), folder + "10/388");
    EXPECT_EQ(tileParentFolder(folder, tile, 0), folder + "10/843");
}

}  // namespace
}  // namespace korvane
