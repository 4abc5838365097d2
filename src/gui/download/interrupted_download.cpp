/*
 * Keeps the name of a running task in one small UTF-8 file: remember writes it, forget deletes it,
 * and taskName reads it back trimmed.
 */
#include "gui/download/interrupted_download.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "config/app_folders.h"
#include "io/atomic_file_writer.h"

namespace korvane {

InterruptedDownload::InterruptedDownload(QString fileName) : m_fileName(std::move(fileName)) {}

QString InterruptedDownload::defaultFile() {
    return QDir(AppFolders::dataDir()).filePath(QStringLiteral("interrupted_download.txt"));
}

void InterruptedDownload::remember(const QString& taskName) {
    // Makes the note's folder first, since the data folder may not exist yet.
    QDir().mkpath(QFileInfo(m_fileName).path());
    writeFileAtomically(m_fileName, taskName.toUtf8());
}

void InterruptedDownload::forget() {
    QFile::remove(m_fileName);
}

QString InterruptedDownload::taskName() const {
    QFile file(m_fileName);
    // A missing or unreadable file reads as no task.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

}  // namespace korvane
