#pragma once
// The main window's status bar: panel 0 (status name), the flexible panel 1 with the
// download progress bar over it, panel 2 (zoom, scale, resolution), panel 3 (mouse position).
#include <QList>
#include <QStatusBar>

class QLabel;
class QProgressBar;

namespace korvane {

class MainStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit MainStatusBar(QWidget* parent = nullptr);

    QLabel* panel(int index) const { return m_panels.value(index); }
    QProgressBar* progressBar() const { return m_progress; }
    // Shows the progress bar over panel 1, or panel 1 itself.
    void setProgressVisible(bool visible);
    // Position, maximum and the status line shown on the bar.
    void setProgress(qint64 position, qint64 maximum, const QString& caption);

signals:
    void progressClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QLabel*> m_panels;
    QProgressBar* m_progress = nullptr;
};

}  // namespace korvane
