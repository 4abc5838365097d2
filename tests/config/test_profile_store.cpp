/*
 * Tests ProfileStore and TaskProfile. save writes a UTF-8 byte order mark, then eleven key=value
 * lines in a fixed order, each UTF-16 unit bitwise complemented and each line ending in CR LF;
 * load reverses this. load matches keys regardless of case, lets the first line of a key win, and
 * uses defaults for missing or non-numeric values; it refuses damaged coordinates and oversized
 * files, and takes the name from the file name. The fixture gives each test its own temporary
 * folder and a store rooted there; m_profiles is reused across loop rows, so each row starts from
 * what the last one left.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "config/app_folders.h"
#include "config/profile_store.h"
#include "config/profile_text.h"
#include "core/error.h"

namespace korvane {
namespace {

class ProfileStoreTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Uses EXPECT so that a failed open is reported and an empty array is returned.
    QByteArray readBytes(const QString& file) const {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        return f.readAll();
    }

    // ASSERT inside a void helper returns only from the helper; the test goes on.
    void writeBytes(const QString& file, const QByteArray& bytes) const {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A profile file written line by line, to test reading apart from writing.
    void writeProfile(const QString& name, const QStringList& lines) const {
        // encodeProfileLines produces the encoded form that load reads, so files with arbitrary,
        // duplicate or malformed lines can be made without going through save.
        writeBytes(path(name + ".vpx"), encodeProfileLines(lines));
    }

    // m_dir is declared before m_store, so it is constructed first and its path exists when
    // m_store is built from it.
    QTemporaryDir m_dir;
    ProfileStore m_store{m_dir.path()};
    TaskProfile m_profiles;
};

// Only zooms 10, 12 and 21 are checked; zoom 21 has a negative first value to show that signs
// survive the file.
TileBounds sampleBounds() {
    TileBounds bounds{};
    bounds[10] = {410, 415, 836, 845, {{836, 410}}, 10, true, {{25.4, 110.5}}};
    bounds[12] = {1640, 1662, 3344, 3380, {}, 12, true, {}};
    bounds[21] = {-5, 0, 2097150, 2097151, {}, 21, true, {}};
    return bounds;
}

// The text goes into the name, bookmark and directory, so unusual characters pass through several
// fields; the directory holds "=" to show that only the first "=" splits key from value.
void fillEveryField(TaskProfile& p, const QString& text) {
    p.setName(text);
    p.setBookmark("25.21969," + text + ",12");
    p.setMapTypeIndex(48);
    p.setDirectory("/data/" + text + "/tiles=x");
    ZoomLevelArray zooms{};
    zooms[0] = zooms[10] = zooms[12] = zooms[21] = true;
    p.setZoomLevels(zooms);
    p.setCoordinates("110.56641,25.41847,109.93469,25.02091");
    p.setTileBounds(sampleBounds());
    p.setTileSize(512);
    p.setTileType(TileType::TMS);
    p.setNoLabel(true);
    p.setTiandituIndex(3);
    p.setTilePathStyleIndex(1);
}

// Compares only what the file stores; bounds are compared only where the written one is checked.
void expectSameStoredFields(const TaskProfile& read, const TaskProfile& written) {
    EXPECT_EQ(read.name(), written.name());
    EXPECT_EQ(read.bookmark(), written.bookmark());
    EXPECT_EQ(read.mapTypeIndex(), written.mapTypeIndex());
    EXPECT_EQ(read.directory(), written.directory());
    EXPECT_EQ(read.zoomLevels(), written.zoomLevels());
    EXPECT_EQ(read.coordinates(), written.coordinates());
    EXPECT_EQ(read.tileSize(), written.tileSize());
    EXPECT_EQ(read.tileType(), written.tileType());
    EXPECT_EQ(read.noLabel(), written.noLabel());
    EXPECT_EQ(read.tiandituIndex(), written.tiandituIndex());
    EXPECT_EQ(read.tilePathStyleIndex(), written.tilePathStyleIndex());
    for (int zoom = 0; zoom < kZoomLevelCount; ++zoom) {
        SCOPED_TRACE(zoom);
        const TileBound& a = read.tileBounds()[zoom];
        const TileBound& b = written.tileBounds()[zoom];
        EXPECT_EQ(a.checked, b.checked);
        if (b.checked) {
            EXPECT_EQ(a.zoom, b.zoom);
            EXPECT_EQ(a.minRow, b.minRow);
            EXPECT_EQ(a.maxRow, b.maxRow);
            EXPECT_EQ(a.minCol, b.minCol);
            EXPECT_EQ(a.maxCol, b.maxCol);
        }
    }
}

TEST_F(ProfileStoreTest, SaveThenLoadGivesBackEveryStoredField) {
    // "→" turns into a lone surrogate when complemented, "✈⌚" into a valid surrogate pair, and
    // the emoji's surrogate pair into two ordinary characters.
    for (const QString& text : {QString("plain"), QString::fromUtf8("→路线😀"), QString::fromUtf8("⌚✈⌚⟿ ⁂")}) {
        SCOPED_TRACE(text.toStdString());
        fillEveryField(m_profiles, text);
        m_store.save(m_profiles);
        EXPECT_TRUE(QFileInfo::exists(path(text + ".vpx")));

        const TaskProfile read = ProfileStore::load(m_store.fileName(text));
        expectSameStoredFields(read, m_profiles);
    }
}

// After the 3 BOM bytes the file is split on '\n'. The piece after the final newline must be
// empty, every line must end in '\r', and complementing each UTF-16 unit again gives back the
// plain line. TileType::TMS is stored as 2, true as 1, and zooms ascending.
TEST_F(ProfileStoreTest, FileIsByteOrderMarkThenComplementedLinesInFixedOrderEndingInCrLf) {
    fillEveryField(m_profiles, QString::fromUtf8("任务"));
    m_store.save(m_profiles);
    QByteArray bytes = readBytes(path(QString::fromUtf8("任务.vpx")));
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    QList<QByteArray> rawLines = bytes.mid(3).split('\n');
    ASSERT_EQ(rawLines.takeLast(), "") << "the last line ends in CR LF too";

    // No text of this profile lies in U+2000..U+27FF, so every line is strict UTF-8 here.
    QStringList restored;
    for (QByteArray line : rawLines) {
        ASSERT_TRUE(line.endsWith('\r'));
        line.chop(1);
        QString text = QString::fromUtf8(line);
        for (QChar& c : text) {
            c = QChar(static_cast<char16_t>(~c.unicode()));
        }
        restored << text;
    }
    const QStringList expected = {
        QString::fromUtf8("Bookmark=25.21969,任务,12"),
        "MapTypeId=48",
        QString::fromUtf8("Directory=/data/任务/tiles=x"),
        "Zooms=0,10,12,21",
        "Coordinates=110.56641,25.41847,109.93469,25.02091",
        "TileBounds=10,410,415,836,845;12,1640,1662,3344,3380;21,-5,0,2097150,2097151",
        "TileSize=512",
        "TileType=2",
        "NoLabel=1",
        "TiandituIndex=3",
        "TilePathStyleIndex=1",
    };
    EXPECT_EQ(restored, expected);
}

// ~0x2192 is 0xDE6D, a lone surrogate. It must appear in its three-byte generalized UTF-8 form
// followed by a plain CR LF, and the U+FFFD replacement bytes must be absent.
TEST_F(ProfileStoreTest, CharactersThatComplementToLoneSurrogatesAreWrittenAsWtf8) {
    m_profiles.setName("arrow");
    m_profiles.setBookmark(QString::fromUtf8("→"));  // U+2192, complemented U+DE6D
    m_store.save(m_profiles);
    const QByteArray bytes = readBytes(path("arrow.vpx"));
    EXPECT_TRUE(bytes.contains("\xED\xB9\xAD\r\n")) << bytes.toHex().toStdString();
    EXPECT_FALSE(bytes.contains("\xEF\xBF\xBD")) << "nothing replaced";
}

// zooms=4,6 and mapTYPEid=7 win over later lines with the same key, "/first=1" keeps its second
// "=", and an unknown key or a line with no "=" is skipped. The name "keys" comes from the file
// name.
TEST_F(ProfileStoreTest, KeysIgnoreCaseAndTheFirstLineOfAKeyWins) {
    // A value is everything after the first "=".
    writeProfile("keys", {"zooms=4,6", "mapTYPEid=7", "ZOOMS=9", "MapTypeId=9", "directory=/first=1",
                          "Directory=/second", "Unknown=1", "no equals sign", "TILEBOUNDS=5,1,2,3,4",
                          "coordinates=1,2"});
    m_profiles = ProfileStore::load(path("keys.vpx"));
    EXPECT_EQ(m_profiles.mapTypeIndex(), 7);
    EXPECT_EQ(zoomLevelArrayToStr(m_profiles.zoomLevels()), "4,6");
    EXPECT_EQ(m_profiles.directory(), "/first=1");
    EXPECT_EQ(m_profiles.coordinates(), "1,2");
    EXPECT_EQ(tileBoundsToStr(m_profiles.tileBounds()), "5,1,2,3,4");
    EXPECT_EQ(m_profiles.name(), "keys");
}

// Non-numeric values fall back to defaults, any non-zero NoLabel (2 or -1) is true, TileType 7
// falls back to Google, and TiandituIndex -1 and 11 fall back to 0 while 10 is kept.
TEST_F(ProfileStoreTest, MissingAndNonNumericValuesReadAsTheirDefaults) {
    const struct {
        QStringList lines;
        int mapType;
        int tileSize;
        TileType tileType;
        bool noLabel;
        int tianditu;
        int pathStyle;
    } rows[] = {
        {{}, 0, 256, TileType::Google, false, 0, 0},
        {{"MapTypeId=x", "TileSize=abc", "TileType=", "NoLabel=yes", "TiandituIndex=1.5",
          "TilePathStyleIndex=-"},
         0,
         256,
         TileType::Google,
         false,
         0,
         0},
        {{"MapTypeId=12", "TileSize=512", "TileType=1", "NoLabel=2", "TiandituIndex=4",
          "TilePathStyleIndex=1"},
         12,
         512,
         TileType::ArcGIS,
         true,
         4,
         1},
        {{"TileType=7", "NoLabel=-1"}, 0, 256, TileType::Google, true, 0, 0},
        // No Tianditu service has these numbers: the national one is used.
        {{"TiandituIndex=-1"}, 0, 256, TileType::Google, false, 0, 0},
        {{"TiandituIndex=11"}, 0, 256, TileType::Google, false, 0, 0},
        {{"TiandituIndex=10"}, 0, 256, TileType::Google, false, 10, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lines.join(" ").toStdString());
        // Every field holds something else first: a key missing from the file resets it.
        fillEveryField(m_profiles, "before");
        writeProfile("defaults", row.lines);
        m_profiles = ProfileStore::load(path("defaults.vpx"));
        EXPECT_EQ(m_profiles.mapTypeIndex(), row.mapType);
        EXPECT_EQ(m_profiles.tileSize(), row.tileSize);
        EXPECT_EQ(m_profiles.tileType(), row.tileType);
        EXPECT_EQ(m_profiles.noLabel(), row.noLabel);
        EXPECT_EQ(m_profiles.tiandituIndex(), row.tianditu);
        EXPECT_EQ(m_profiles.tilePathStyleIndex(), row.pathStyle);
        // None of the rows holds Zooms or Directory, so both must be empty even though
        // fillEveryField set them.
        EXPECT_EQ(m_profiles.zoomLevels(), ZoomLevelArray{});
        EXPECT_EQ(m_profiles.directory(), "");
        EXPECT_EQ(m_profiles.name(), "defaults");
    }
}

// A damaged coordinate is an error of the file, not a 0 that silently makes another area.
TEST_F(ProfileStoreTest, ACoordinateThatIsNotANumberIsAnErrorNamingTheFileAndField) {
    // A control character, "nan" and an empty field must each throw BadInputError naming the file
    // and the key.
    for (const QString coordinates :
         {"110.5,25.4,109.9,25.\x04", "110.5,nan,109.9,25.0", "110.5,,109.9,25"}) {
        SCOPED_TRACE(coordinates.toStdString());
        writeProfile("damaged", {"MapTypeId=8", "Coordinates=" + coordinates});
        try {
            ProfileStore::load(path("damaged.vpx"));
            FAIL() << "not refused";
        } catch (const BadInputError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("damaged.vpx"), std::string::npos) << message;
            EXPECT_NE(message.find("Coordinates"), std::string::npos) << message;
        }
    }
    // Semicolon separators and negative numbers are accepted, and the text is kept as written.
    writeProfile("fine", {"Coordinates=110.5,25.4;109.9,-25.0"});
    EXPECT_EQ(ProfileStore::load(path("fine.vpx")).coordinates(), "110.5,25.4;109.9,-25.0");
}

TEST_F(ProfileStoreTest, FilesAboveTheSizeLimitAreRefusedUnread) {
    writeProfile("big", {"MapTypeId=8", "Coordinates=110.5,25.4,109.9,25.0"});
    QFile file(path("big.vpx"));
    // The file is one byte over the limit; load must refuse it before reading, with a message
    // naming the file and the limit.
    ASSERT_TRUE(file.resize(ProfileStore::kMaxFileBytes + 1));  // sparse: no time or disk taken
    try {
        ProfileStore::load(path("big.vpx"));
        FAIL() << "a file above the limit was read";
    } catch (const BadInputError& e) {
        EXPECT_NE(std::string(e.what()).find("big.vpx"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("64 MiB"), std::string::npos) << e.what();
    }
}

TEST_F(ProfileStoreTest, LoadingAMissingFileIsAnIoError) {
    // A missing file is an IoError, not the BadInputError of a damaged one.
    EXPECT_THROW(ProfileStore::load(path("absent.vpx")), IoError);
}

TEST_F(ProfileStoreTest, NameComesFromTheFileNameWithoutItsExtension) {
    fillEveryField(m_profiles, "x");
    ProfileStore::save(m_profiles, path("a.b.c.vpx"));
    // Only the last extension is stripped: "a.b.c.vpx" gives "a.b.c".
    EXPECT_EQ(ProfileStore::load(path("a.b.c.vpx")).name(), "a.b.c");
}

TEST_F(ProfileStoreTest, EmptyNameSavesTheDefaultProfile) {
    m_profiles.setName("");
    m_profiles.setMapTypeIndex(5);
    // folder() ends with a separator, since the name is appended without one.
    EXPECT_EQ(m_store.fileName(""), m_store.folder() + "DefaultProfile.vpx");
    m_store.save(m_profiles);
    const TaskProfile read = ProfileStore::load(path("DefaultProfile.vpx"));
    EXPECT_EQ(read.name(), "DefaultProfile");
    EXPECT_EQ(read.mapTypeIndex(), 5);
}

// The second save writes shorter content; reading it back shows nothing left of the longer file,
// and the folder holds only again.vpx, so no temporary file remains.
TEST_F(ProfileStoreTest, SaveReplacesTheFileAndLeavesNoTemporaryFiles) {
    fillEveryField(m_profiles, "again");
    m_store.save(m_profiles);
    m_profiles.setDirectory("/short");
    m_profiles.setBookmark("");
    m_store.save(m_profiles);
    const TaskProfile read = ProfileStore::load(path("again.vpx"));
    EXPECT_EQ(read.directory(), "/short");
    EXPECT_EQ(read.bookmark(), "");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"again.vpx"});
}

// remove deletes only the .vpx file: tiles under Directory and a folder with the task's name stay.
// clear empties name, directory, coordinates and map type but keeps tile size and zooms; removing
// a never-saved name does not throw.
TEST_F(ProfileStoreTest, RemoveDeletesTheProfileOnlyAndClearEmptiesTheTaskFields) {
    const QString tiles = path("tiles/GoogleMap/10");
    ASSERT_TRUE(QDir().mkpath(tiles));
    writeBytes(tiles + "/1.png", "png");
    ASSERT_TRUE(QDir().mkpath(path("job")));  // a folder named like the task, beside its file
    fillEveryField(m_profiles, "job");
    m_profiles.setDirectory(path("tiles"));
    m_store.save(m_profiles);

    m_store.remove("job");
    EXPECT_FALSE(QFileInfo::exists(path("job.vpx")));
    EXPECT_TRUE(QFileInfo::exists(tiles + "/1.png"));
    EXPECT_TRUE(QFileInfo(path("job")).isDir());

    m_profiles.clear();
    EXPECT_EQ(m_profiles.name(), "");
    EXPECT_EQ(m_profiles.directory(), "");
    EXPECT_EQ(m_profiles.coordinates(), "");
    EXPECT_EQ(m_profiles.mapTypeIndex(), 0);
    EXPECT_EQ(m_profiles.tileSize(), 512) << "clearing keeps the other fields";
    EXPECT_EQ(zoomLevelArrayToStr(m_profiles.zoomLevels()), "0,10,12,21");

    EXPECT_NO_THROW(m_store.remove("never-saved"));
}

// The names are a relative path out of the folder, parent references, both separators, "." and
// "..", a leading dot, an embedded NUL and 201 characters. fileName, save and remove all throw
// TaskNameError; the outside file is unchanged and the store's folder stays empty.
TEST_F(ProfileStoreTest, UnsafeNamesAreRefusedBeforeAnyFileIsTouched) {
    const QTemporaryDir outside;
    const QString escape = QDir(m_dir.path()).relativeFilePath(outside.filePath("escape"));
    writeBytes(outside.filePath("victim.vpx"), "keep");
    const QString names[] = {
        escape,           "../victim", "sub/name", "a\\b", "..", ".", "..x", QString("a") + QChar(0),
        QString(201, 'n')};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        m_profiles.setName(name);
        EXPECT_THROW(m_store.fileName(name), TaskNameError);
        EXPECT_THROW(m_store.save(m_profiles), TaskNameError);
        EXPECT_THROW(m_store.remove(name), TaskNameError);
    }
    EXPECT_FALSE(QFileInfo::exists(outside.filePath("escape.vpx")));
    EXPECT_EQ(readBytes(outside.filePath("victim.vpx")), "keep");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

// Only regular files directly in the folder ending in lower-case ".vpx" count, so e.VPX,
// c.vpx.tmp, sub/f.vpx and the folder folder.vpx are left out; the order is not fixed, hence the
// sort.
TEST_F(ProfileStoreTest, NamesListsOnlyProfileFilesOfTheFolderItself) {
    for (const char* name : {"b.vpx", "a.vpx", "任务.vpx", "c.vpx.tmp", "d.txt", "e.VPX"}) {
        writeBytes(path(name), "");
    }
    ASSERT_TRUE(QDir().mkpath(path("sub")));
    writeBytes(path("sub/f.vpx"), "");
    ASSERT_TRUE(QDir().mkpath(path("folder.vpx")));
    QStringList names = m_store.names();
    names.sort();
    EXPECT_EQ(names, (QStringList{"a", "b", QString::fromUtf8("任务")}));
}

// The folder is deleted first, so its existing afterwards shows that a default-constructed store
// creates it.
TEST(ProfileStoreFolder, IsCreatedUnderTheDocumentsFolder) {
    const QString folder = AppFolders::documentsDir() + "/Vendaplex/Profiles/";
    QDir(folder).removeRecursively();
    const ProfileStore store;
    EXPECT_EQ(store.folder(), folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

}  // namespace
}  // namespace korvane
