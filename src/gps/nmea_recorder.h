#pragma once
// The recording of a receiver: every line it sent, one file per local day,
// <folder>/YYYYMMDD.nmea, lines ending in CR LF.
#include <functional>

#include <QByteArrayList>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QString>

namespace korvane {

class NmeaRecorder {
public:
    using Clock = std::function<QDateTime()>;

    // <data folder>/Tracker.
    static QString defaultFolder();

    // `clock` gives the current local time (the system clock when empty). Nothing is created
    // before the first append().
    explicit NmeaRecorder(QString folder = defaultFolder(), Clock clock = {});

    // Appends `lines` (without their line ends) to the file of the current date, opening the next
    // day's file when the date has changed, and flushes them to the system. Appending keeps
    // everything recorded before; a kill loses at most the line being written. Throws IoError
    // when the folder or the file cannot be created or written.
    void append(const QByteArrayList& lines);

    // The file of the last append(); empty before the first.
    QString currentFile() const { return m_file.fileName(); }

private:
    QString m_folder;
    Clock m_clock;
    QFile m_file;
    QDate m_date;
};

}  // namespace korvane
