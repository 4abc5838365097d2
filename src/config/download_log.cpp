/*
 * Writes time-stamped lines to log files in the data folder's log sub-folder. The file name
 * helpers only build paths, except that the daily one also creates the folder. appendLogLine
 * serialises every write through one function-local mutex and opens and closes the file for each
 * line.
 */
#include "config/download_log.h"

#include <mutex>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "config/app_folders.h"
#include "config/profile_text.h"
#include "core/error.h"

namespace korvane {
namespace {

#ifdef Q_OS_WIN
constexpr char kLineBreak[] = "\r\n";
#else
constexpr char kLineBreak[] = "\n";
#endif

// A function-local static is built on first use, and its initialisation is thread-safe, so the
// first concurrent writers share one mutex.
std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

void makeFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        throw IoError("cannot create the log folder " + QDir::toNativeSeparators(folder).toStdString());
    }
}

[[noreturn]] void throwWriteError(const QFile& file) {
    throw IoError("cannot write the log " + QDir::toNativeSeparators(file.fileName()).toStdString() + ": " +
                  file.errorString().toStdString());
}

}  // namespace

QString logFolder() {
    return AppFolders::dataDir() + "/log";
}

QString dailyLogFileName() {
    const QString folder = logFolder();
    makeFolder(folder);
    return folder + '/' + QDate::currentDate().toString("yyyyMMdd") + ".log";
}

QString taskLogFileName(const QString& taskName) {
    checkTaskName(taskName);
    // The name is checked before the path is built, so a name such as "../x" throws instead of
    // naming a file outside the log folder.
    return logFolder() + '/' + (taskName.isEmpty() ? QStringLiteral("DefaultProfile") : taskName) + ".log";
}

QString logTimeStamp() {
    return QDateTime::currentDateTime().toString("yyyy.MM.dd hh:mm:ss.zzz");
}

void appendLogLine(const QString& message, const QString& fileName) {
    if (message.isEmpty()) {
        return;
    }
    const QString target = fileName.isEmpty() ? dailyLogFileName() : fileName;
    // This also covers an explicit fileName whose folder is missing; for the daily log,
    // dailyLogFileName has already made it.
    makeFolder(QFileInfo(target).absolutePath());

    const std::lock_guard lock(logMutex());
    // Stamped under the lock so that the lines of a file stay in time order.
    const QByteArray line = ('[' + logTimeStamp() + "] " + message).toUtf8() + kLineBreak;
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        throwWriteError(file);
    }
    // A short write counts as failure just like a failed flush.
    if (file.write(line) != line.size() || !file.flush()) {
        throwWriteError(file);
    }
    file.close();
    // Closing can report an error of its own, so the device state is checked once more after
    // close.
    if (file.error() != QFileDevice::NoError) {
        throwWriteError(file);
    }
}

}  // namespace korvane
