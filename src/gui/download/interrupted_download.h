#pragma once
// The task of a download that was running when the program ended. It is noted when a download
// starts and forgotten when the download ends (finished or stopped by the user), so a crash,
// a kill or a close mid-download leaves it for the next start to offer.
#include <QString>

namespace korvane {

class InterruptedDownload {
public:
    // The note is kept in `fileName`; by default in the program's data folder.
    explicit InterruptedDownload(QString fileName = defaultFile());

    static QString defaultFile();

    // Notes `taskName` as running. Throws IoError when the note cannot be written.
    void remember(const QString& taskName);
    // Removes the note; nothing when there is none.
    void forget();
    // The task noted as running; empty when none is.
    QString taskName() const;

private:
    QString m_fileName;
};

}  // namespace korvane
