#pragma once
// The clip window "地图裁剪": cuts a merged image along a boundary line with GDAL's programs,
// showing their output line by line while they run on a worker thread.
#include <functional>
#include <memory>

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace korvane {

class BackgroundJob;
class ClipRun;
class ColourBox;
class Settings;
class UserPrompts;

class GdalWarpWindow : public QDialog {
    Q_OBJECT

public:
    // `settings` and `prompts` must outlive the window.
    GdalWarpWindow(Settings& settings, UserPrompts& prompts, QWidget* parent = nullptr);
    // Ends a running clip (its program and its unfinished files) and waits for its thread.
    ~GdalWarpWindow() override;

    // Takes the background colour from the settings and shows the window.
    void showWindow();

    void setImageFile(const QString& file);
    void setCutlineFile(const QString& file);
    // Starts the clip (the "裁剪(&C)" button); nothing happens without an image or a cut line.
    void startClip();
    bool isClipping() const { return m_run != nullptr; }
    QString logText() const;

    // How folders are shown (the desktop's file browser by default; tests record them).
    void setFolderOpener(std::function<void(const QString&)> opener) { m_openFolder = std::move(opener); }

    // The programs the clip needs that are not on the search path.
    static QStringList missingPrograms();

signals:
    // The clip ended: the output file, empty when it failed or was cancelled.
    void clipEnded(const QString& outputFile);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void chooseImage();
    void chooseCutline();
    void onEnded(const QString& outputFile, const QString& error, bool cancelled);
    void stopClip();

    Settings& m_settings;
    UserPrompts& m_prompts;
    std::function<void(const QString&)> m_openFolder;
    std::unique_ptr<ClipRun> m_run;
    BackgroundJob* m_clipJob = nullptr;  // runs m_run; calls of an earlier run are dropped

    QLineEdit* m_image = nullptr;
    QLineEdit* m_cutline = nullptr;
    ColourBox* m_colour = nullptr;
    QCheckBox* m_transparent = nullptr;
    QPushButton* m_clip = nullptr;
    QPlainTextEdit* m_log = nullptr;
};

}  // namespace korvane
