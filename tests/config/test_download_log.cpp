/*
 * Tests appendLogLine, which writes a message with one "[yyyy.MM.dd hh:mm:ss.zzz] " stamp and one
 * trailing newline to a file, and the helpers that name the daily log and the per-task logs in
 * logFolder. The tests check that concurrent writers never interleave lines, that the message is
 * kept byte for byte, that existing files are appended to, that folders are created only for
 * non-empty messages, and that failures raise IoError and unsafe task names TaskNameError.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "config/app_folders.h"
#include "config/download_log.h"
#include "config/profile_text.h"
#include "core/error.h"

namespace korvane {
namespace {

// Matches the stamp prefix, trailing space included, that starts every written line.
const std::regex kStamp(R"(\[\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\] )");

// Uses EXPECT rather than ASSERT so that a failed open is reported and an empty string is
// returned.
std::string readText(const QString& file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return f.readAll().toStdString();
}

class DownloadLogTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// 8 threads each write 200 lines of over 300 bytes with multi-byte characters, so writes are long.
// Every line must match the full pattern and every (thread, line) pair must appear once; 1600
// distinct pairs means none was lost, split or duplicated.
TEST_F(DownloadLogTest, ConcurrentWritersNeverSplitALine) {
    const QString file = path("task.log");
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    const std::string padding(300, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) {
                appendLogLine(QString::fromStdString("thread " + std::to_string(t) + " line " +
                                                     std::to_string(i) + " 瓦片 " + padding),
                              file);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    const std::regex line(
        R"(\[\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}\.\d{3}\] thread (\d) line (\d+) 瓦片 x{300})");
    std::set<std::pair<int, int>> seen;
    const std::string text = readText(file);
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.back(), '\n');
    // The text ends in '\n', so find never returns npos inside this loop.
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string one = text.substr(start, end - start);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(one, match, line)) << one;
        EXPECT_TRUE(seen.insert({std::stoi(match[1]), std::stoi(match[2])}).second) << one;
        start = end + 1;
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

// Exactly one '\n' is appended even when the message already contains or ends with line breaks,
// and a lone space is still written; match_continuous anchors the stamp at the start of the file.
TEST_F(DownloadLogTest, WritesTheMessageAsGivenAfterOneStamp) {
    const struct {
        const char* message;
        const char* written;
    } rows[] = {
        {"下载失败: http://example.org/1/2/3.png", "下载失败: http://example.org/1/2/3.png\n"},
        {"first\nsecond", "first\nsecond\n"},
        {"first\r\nsecond\n", "first\r\nsecond\n\n"},
        {" ", " \n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        const QString file = path("lines.log");
        // The file is removed so that each row reads only its own line.
        QFile::remove(file);
        appendLogLine(QString::fromUtf8(row.message), file);
        const std::string text = readText(file);
        std::smatch match;
        ASSERT_TRUE(std::regex_search(text, match, kStamp, std::regex_constants::match_continuous)) << text;
        EXPECT_EQ(text.substr(match.length()), row.written);
    }
}

TEST_F(DownloadLogTest, AppendsToAnExistingFile) {
    const QString file = path("kept.log");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old line\n");
    }
    appendLogLine("new line", file);
    const std::string text = readText(file);
    // The old content comes first and the new line starts with its stamp's "["; 9 is the length of
    // "new line\n".
    EXPECT_EQ(text.rfind("old line\n[", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 9), "new line\n");
}

// An empty message creates nothing, not even the parent folders, while a non-empty one creates the
// whole chain a/b/c.
TEST_F(DownloadLogTest, CreatesAMissingFolderButNothingForAnEmptyMessage) {
    const QString empty = path("quiet/sub/task.log");
    appendLogLine("", empty);
    EXPECT_FALSE(QFileInfo::exists(path("quiet")));

    const QString file = path("a/b/c/task.log");
    appendLogLine("x", file);
    EXPECT_TRUE(QFileInfo(file).isFile());
}

// A path below a regular file and a path that is a folder both fail with IoError.
TEST_F(DownloadLogTest, FailuresAreRaised) {
    const QString plainFile = path("plain");
    appendLogLine("x", plainFile);
    EXPECT_THROW(appendLogLine("x", plainFile + "/below.log"), IoError);
    EXPECT_THROW(appendLogLine("x", m_dir.path()), IoError);
}

// Once dailyLogFileName has been called the log folder exists; the daily file is named after
// today's date. The one-argument appendLogLine writes to it, an empty task name gives
// DefaultProfile.log, and names with path parts throw.
TEST(DownloadLogNames, DailyAndTaskLogsLieInTheLogFolder) {
    EXPECT_EQ(logFolder(), AppFolders::dataDir() + "/log");
    const QString daily = dailyLogFileName();
    EXPECT_EQ(daily, logFolder() + "/" + QDate::currentDate().toString("yyyyMMdd") + ".log");
    EXPECT_TRUE(QFileInfo(logFolder()).isDir());

    appendLogLine("daily line");
    EXPECT_NE(readText(daily).find("] daily line\n"), std::string::npos);

    EXPECT_EQ(taskLogFileName(QString::fromUtf8("任务1")), logFolder() + QString::fromUtf8("/任务1.log"));
    EXPECT_EQ(taskLogFileName(""), logFolder() + "/DefaultProfile.log");
    for (const char* unsafe : {"../x", "a/b", "..", "a\\b"}) {
        EXPECT_THROW(taskLogFileName(unsafe), TaskNameError) << unsafe;
    }
}

// logTimeStamp gives exactly the stamp used in log lines.
TEST(DownloadLogNames, TimeStampHasTheLineFormat) {
    const std::string stamp = "[" + logTimeStamp().toStdString() + "] ";
    EXPECT_TRUE(std::regex_match(stamp, kStamp)) << stamp;
}

}  // namespace
}  // namespace korvane
