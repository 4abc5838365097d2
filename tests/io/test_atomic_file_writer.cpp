/*
 * Exercises AtomicFileWriter, writeFileAtomically, the write-failure text helpers and
 * TileFileWriter on real files in a temporary folder. Each test gets a fresh folder from the
 * fixture, builds names in it with path(), and checks the result with readAll, modeOf and entries.
 * Because entries lists hidden files too, comparing it with the expected names proves that no
 * temporary file was left behind. This holds on success, on a dropped writer and on each failure.
 * The error cases check both the exception type and that its message names the target path.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/error.h"
#include "io/atomic_file_writer.h"
#include "io/tile_file_writer.h"
#include "support/file_size_limit.h"

namespace korvane {
namespace {

// Returns the marker "<missing>" when the file cannot be opened, so an absent file fails an
// equality check instead of reading as empty.
QByteArray readAll(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A failed ASSERT here only returns from this helper; the calling test goes on and fails at its
// later checks.
void writeFile(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits; a failed stat gives 0, which no expected mode equals.
unsigned modeOf(const QString& fileName) {
    struct stat info {};
    return ::stat(QFile::encodeName(fileName).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Every entry of a folder, hidden ones included: a leftover temporary file shows here.
QStringList entries(const QString& folder) {
    // Sorted by name, so comparing with a QStringList literal does not depend on the order the
    // file system returns.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Each test owns a new QTemporaryDir, which is deleted with the fixture.
class AtomicFileWriterTest : public ::testing::Test {
protected:
    // Joined with '/' as given, so names may carry subfolders such as "missing/out.png".
    QString path(const QString& name) const { return m_dir.path() + '/' + name; }
    QTemporaryDir m_dir;
};

TEST_F(AtomicFileWriterTest, AWriterDroppedWithoutCommitKeepsThePreviousFileAndLeavesNothingElse) {
    writeFile(path("profile.txt"), "old contents");
    {
        AtomicFileWriter writer(path("profile.txt"));
        // This short piece alone could still sit in memory; the 3 MiB piece that follows makes
        // sure bytes already on disk are discarded too.
        writer.write(std::string_view("new contents that never arrive"));
        writer.write(QByteArray(3 << 20, 'x'));  // past the buffer: bytes reached the temporary file
    }
    EXPECT_EQ(readAll(path("profile.txt")), "old contents");
    // A single entry shows the temporary file was removed when the writer was destroyed.
    EXPECT_EQ(entries(m_dir.path()), QStringList{"profile.txt"});
}

TEST_F(AtomicFileWriterTest, CommitReplacesTheFileWithEveryPieceInOrder) {
    writeFile(path("image.png"), "old contents, longer than the new ones");
    // Small pieces are buffered and large ones written at once: the order must survive both.
    const std::vector<QByteArray> pieces = {"head:", QByteArray(700 * 1024, 'a'), "-mid-",
                                            QByteArray(2 << 20, 'b'), ":tail"};
    // The second pass replaces the file written by the first, so both sync modes are checked as a
    // replacement of an existing file.
    for (const FileSync sync : {FileSync::OnCommit, FileSync::None}) {
        AtomicFileWriter writer(path("image.png"), sync);
        // Built from the same pieces in the same order: 5 bytes, 700 KiB, 5 bytes, 2 MiB, 5 bytes.
        QByteArray expected;
        for (const QByteArray& piece : pieces) {
            writer.write(piece);
            expected += piece;
        }
        writer.commit();
        // The old contents were longer than "head:", so an exact match also shows that no old
        // bytes remain.
        EXPECT_EQ(readAll(path("image.png")), expected);
        EXPECT_EQ(entries(m_dir.path()), QStringList{"image.png"});
    }
}

TEST_F(AtomicFileWriterTest, AReplacedFileKeepsItsPermissionsAndANewFileFollowsTheUmask) {
    writeFile(path("private.cfg"), "secret-ish");
    ASSERT_TRUE(QFile::setPermissions(path("private.cfg"), QFile::ReadOwner | QFile::WriteOwner));
    // The replaced file must keep the 0600 it had before, not take the mode a new file would get.
    writeFileAtomically(path("private.cfg"), QByteArray("replaced"));
    EXPECT_EQ(modeOf(path("private.cfg")), 0600u);

    // With mask 022 a new file is expected at 0644 (0666 without 022); the previous mask is put
    // back right after, so later tests are not affected.
    const mode_t mask = ::umask(022);
    writeFileAtomically(path("public.txt"), QByteArray("new"));
    ::umask(mask);
    EXPECT_EQ(modeOf(path("public.txt")), 0644u);
}

TEST_F(AtomicFileWriterTest, ALinkAsTargetStaysALinkAndItsFileIsReplaced) {
    writeFile(path("real.txt"), "old");
    ASSERT_TRUE(QFile::link(path("real.txt"), path("link.txt")));
    // Writing through the link must replace the file it points to and leave link.txt a symbolic
    // link, not a regular file.
    writeFileAtomically(path("link.txt"), QByteArray("new"));
    EXPECT_TRUE(QFileInfo(path("link.txt")).isSymLink());
    EXPECT_EQ(readAll(path("real.txt")), "new");
}

TEST_F(AtomicFileWriterTest, AFolderThatCannotTakeTheFileGivesIoErrorNamingThePath) {
    writeFile(path("plain-file"), "not a folder");
    // One target has a parent folder that does not exist, the other has a regular file in place of
    // its folder.
    const QString targets[] = {path("missing/out.png"), path("plain-file/out.png")};
    for (const QString& target : targets) {
        try {
            AtomicFileWriter writer(target);
            // Reached only when the constructor did not throw.
            ADD_FAILURE() << "no error for " << target.toStdString();
        } catch (const IoError& error) {
            EXPECT_NE(std::string(error.what()).find(target.toStdString()), std::string::npos)
                << error.what();
        }
    }
    // Neither failure may create the missing folder or leave a temporary file.
    EXPECT_EQ(entries(m_dir.path()), QStringList{"plain-file"});
}

TEST_F(AtomicFileWriterTest, AReadOnlyFolderGivesIoErrorAndKeepsItsFile) {
    // The superuser bypasses folder permissions, so the write would succeed and the test could not
    // fail as intended.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "the superuser writes into read-only folders";
    }
    ASSERT_TRUE(QDir().mkpath(path("locked")));
    writeFile(path("locked/kept.txt"), "kept");
    // Read and search only: kept.txt stays readable, but no new entry such as a temporary file can
    // be created next to it.
    ASSERT_TRUE(QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_THROW(writeFileAtomically(path("locked/kept.txt"), QByteArray("lost")), IoError);
    // Write permission comes back before the final check so that QTemporaryDir can delete the
    // folder afterwards.
    QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readAll(path("locked/kept.txt")), "kept");
}

TEST_F(AtomicFileWriterTest, ACommitThatCannotTakeTheNameGivesIoErrorAndRemovesTheTemporaryFile) {
    // A folder of the target's name refuses the rename.
    ASSERT_TRUE(QDir().mkpath(path("taken/inner")));
    // The constructor succeeds because the parent folder is writable; the failure comes only when
    // commit renames onto the folder.
    AtomicFileWriter writer(path("taken"));
    writer.write(std::string_view("bytes"));
    try {
        writer.commit();
        ADD_FAILURE() << "the commit over a folder succeeded";
    } catch (const IoError& error) {
        EXPECT_NE(std::string(error.what()).find(path("taken").toStdString()), std::string::npos);
    }
    // Only "taken" remains: the temporary file was removed after the failed rename.
    EXPECT_EQ(entries(m_dir.path()), QStringList{"taken"});
    EXPECT_TRUE(QFileInfo(path("taken/inner")).isDir());
}

TEST_F(AtomicFileWriterTest, AWriteThatFindsNoRoomSaysSoWithThePathAndKeepsTheEarlierFile) {
    // What a full disk or a size limit says, whatever the operation; other reasons keep the
    // system's words after the operation.
    struct Case {
        int error;
        std::string expected;
    };
    // ENOSPC and EDQUOT share the no-space text, EFBIG has its own, and EACCES falls back to
    // "operation path: system text".
    const Case cases[] = {
        {ENOSPC, "磁盘已满 / no space left on device: /out/a.tif"},
        {EDQUOT, "磁盘已满 / no space left on device: /out/a.tif"},
        {EFBIG, "文件太大 / file too large: /out/a.tif"},
        {EACCES, "cannot write /out/a.tif: " + std::string(std::strerror(EACCES))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(writeFailureText("cannot write", "/out/a.tif", c.error), c.expected);
        // isNoRoomError is true for the three room codes and false for EACCES.
        EXPECT_EQ(isNoRoomError(c.error), c.error != EACCES);
    }

    // A real write that runs out of room, for a small and a large piece.
    writeFile(path("image.png"), "earlier image");
    // A 100-byte piece, which may be buffered, and a 3 MiB piece, which is written at once, so
    // both write paths meet the limit.
    for (const std::size_t piece : {std::size_t{100}, std::size_t{3} << 20}) {
        // The limit is scoped to one iteration, so it is lifted before the next pass and before
        // the final reads.
        const testutil::FileSizeLimit limit(64 * 1024);
        try {
            AtomicFileWriter writer(path("image.png"));
            // For 100-byte pieces this makes 2622 writes (262144 / 100, rounded up); for the 3 MiB
            // piece, a single write that already exceeds 256 KiB.
            for (std::size_t written = 0; written < 256 * 1024; written += piece) {
                writer.write(QByteArray(static_cast<qsizetype>(piece), 'x'));
            }
            writer.commit();
            ADD_FAILURE() << "no error beyond the limit";
        } catch (const FileWriteError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "文件太大 / file too large: " + path("image.png").toStdString());
            EXPECT_EQ(error.reason(), "文件太大 / file too large");
        }
    }
    // Neither failed pass touched the earlier file, and no temporary file is left.
    EXPECT_EQ(readAll(path("image.png")), "earlier image");
    EXPECT_EQ(entries(m_dir.path()), QStringList{"image.png"});
}

TEST_F(AtomicFileWriterTest, TheTileWriterCreatesFoldersReplacesTilesAndLeavesNoPartialFile) {
    // TileFileWriter reports failure through its bool result instead of throwing.
    TileFileWriter writer(7);
    const std::string tile = path("cache/5/20/11.png").toStdString();
    // The folders cache/5/20 do not exist yet; the writer has to create them.
    ASSERT_TRUE(writer.write(tile, "first"));
    ASSERT_TRUE(writer.write(tile, "second"));
    EXPECT_EQ(readAll(QString::fromStdString(tile)), "second");
    // Writing the same tile twice leaves only the tile and no temporary file in its folder.
    EXPECT_EQ(entries(path("cache/5/20")), QStringList{"11.png"});

    // Folders removed between two tiles (a cache cleared while a download runs) come back.
    ASSERT_TRUE(QDir(path("cache/5")).removeRecursively());
    // The writer must recreate cache/5/20, which was removed after the second write.
    ASSERT_TRUE(writer.write(tile, "third"));
    EXPECT_EQ(readAll(QString::fromStdString(tile)), "third");

    // A file where the tile's folder should be: refused, nothing written.
    writeFile(path("cache/6"), "in the way");
    // The folder cannot be created through the regular file cache/6, so the write returns false
    // and that file keeps its contents.
    EXPECT_FALSE(writer.write(path("cache/6/1/2.png").toStdString(), "tile"));
    EXPECT_EQ(readAll(path("cache/6")), "in the way");
}

}  // namespace
}  // namespace korvane
