/*
 * Appends receiver lines to a per-day file chosen by the injected clock. The file is opened lazily
 * on the first non-empty block, and again whenever the date moves or a write fails.
 */
#include "gps/nmea_recorder.h"

#include <QDir>

#include "config/app_folders.h"
#include "core/error.h"

namespace korvane {

QString NmeaRecorder::defaultFolder() {
    return QDir(AppFolders::dataDir()).filePath(QStringLiteral("Tracker"));
}

NmeaRecorder::NmeaRecorder(QString folder, Clock clock)
    : m_folder(std::move(folder)), m_clock(std::move(clock)) {
    if (!m_clock) {
        m_clock = [] { return QDateTime::currentDateTime(); };
    }
}

void NmeaRecorder::append(const QByteArrayList& lines) {
    if (lines.isEmpty()) {
        return;
    }
    const QDate today = m_clock().date();
    // A closed file, whether before the first block or after a write failure, takes the same path
    // as a new day, so the folder is recreated if it has vanished.
    if (!m_file.isOpen() || today != m_date) {
        m_file.close();
        if (!QDir().mkpath(m_folder)) {
            throw IoError("cannot create the GPS recording folder " +
                          QDir::toNativeSeparators(m_folder).toStdString());
        }
        m_file.setFileName(QDir(m_folder).filePath(today.toString(QStringLiteral("yyyyMMdd")) + ".nmea"));
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            throw IoError("cannot open the GPS recording " +
                          QDir::toNativeSeparators(m_file.fileName()).toStdString() + ": " +
                          m_file.errorString().toStdString());
        }
        // m_date is set only after a successful open, so a failed open is retried on the next
        // block.
        m_date = today;
    }
    QByteArray block;
    for (const QByteArray& line : lines) {
        block += line;
        block += "\r\n";
    }
    if (m_file.write(block) != block.size() || !m_file.flush()) {
        const std::string problem = m_file.errorString().toStdString();
        m_file.close();  // reopened by the next block, which may find room again
        throw IoError("cannot write the GPS recording " +
                      QDir::toNativeSeparators(m_file.fileName()).toStdString() + ": " + problem);
    }
}

}  // namespace korvane
