#pragma once
// A read-only window showing a text file (the download log, the help texts) where the desktop
// has no program to open it with.
#include <QDialog>

class QPlainTextEdit;

namespace korvane {

class TextFileWindow : public QDialog {
    Q_OBJECT
public:
    // Shows `fileName`, or the whole lines of its last kShownBytes when it is larger, scrolled
    // to its end.
    explicit TextFileWindow(const QString& fileName, QWidget* parent = nullptr);

    static constexpr qint64 kShownBytes = 4 * 1024 * 1024;

    QPlainTextEdit* textBox() const { return m_text; }

private:
    QPlainTextEdit* m_text = nullptr;
};

// Opens `fileName` with the desktop's program for it, or, where there is none, in a
// TextFileWindow owned by `parent` (deleted when closed).
void openTextFile(const QString& fileName, QWidget* parent);

}  // namespace korvane
