#pragma once
// The merge window "地图拼接": a task file, its zoom levels, an output folder and kind with
// its options; merges or exports the task's tiles on a worker thread and follows the run with
// a progress bar and status texts.
#include <cstdint>
#include <functional>
#include <memory>

#include <QDialog>
#include <QStringList>

#include "config/task_profile.h"
#include "core/area.h"
#include "tasks/task_merge_service.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace korvane {

class BackgroundJob;
class ColourBox;
struct MergeResult;
class Settings;
class TaskMerge;
class UserPrompts;

class ImageMergeWindow : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kCancelQuestion = "正在拼接地图，要取消吗？";
    static constexpr const char* kNoLevelMessage = kNoMergeLevelText;
    static constexpr const char* kDoneText = "拼接完毕.";
    static constexpr const char* kFailedText = "拼接失败.";
    // A run that wrote its outputs without tiles missing from the cache.
    static constexpr const char* kPartialText = "拼接完毕，有瓦片缺失.";
    static constexpr const char* kWaitText = "请稍候...";
    // The quality presets of "低", "中", "高", "最佳".
    static constexpr int kQualityPresets[] = {30, 50, 80, 100};

    // `settings` and `prompts` must outlive the window.
    ImageMergeWindow(Settings& settings, UserPrompts& prompts, QWidget* parent = nullptr);
    // Cancels a running merge and waits for its thread.
    ~ImageMergeWindow() override;

    // Fills the window from the settings (task file, output folder, options), loads the task
    // and shows the window; `start` then presses the start button as the user would. While a
    // merge runs the window is only brought to the front.
    void showForTask(bool start);

    // Starts a merge of the checked levels (the start button).
    void startMerge();
    // Asks kCancelQuestion while merging and cancels on Yes (the cancel button).
    void cancelMerge();
    bool isMerging() const { return m_merging; }
    // The status text ("n/m", kWaitText, kDoneText, kPartialText, kFailedText).
    QString statusText() const;
    // The report of the last run: where its files went, the tiles it missed, why it failed.
    QString reportText() const;
    // The output file the last run reported.
    QString outputFile() const { return m_outFileName; }

    // How folders are shown (the desktop's file browser by default; tests record them).
    void setFolderOpener(std::function<void(const QString&)> opener) {
        m_openFolder = [opener = std::move(opener)](const QString& folder) {
            opener(folder);
            return true;
        };
    }
    // The same with an opener that tells whether it could show the folder: false when nothing
    // can (no desktop), and the report then says where the folder is.
    void setFallibleFolderOpener(std::function<bool(const QString&)> opener) {
        m_openFolder = std::move(opener);
    }

    // The enabling rules of an output kind (cbbImageType index).
    void applyEnablingRules();

signals:
    // The run has ended and the window is idle again.
    void mergeEnded(bool succeeded);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void loadSettings();
    void loadTask();
    void storeRunSettings();
    void storeWindowSettings();
    void chooseTaskFile();
    void chooseTileFolder();
    void chooseOutputFolder();
    void openOutputFolder();
    void updateActions();
    void onQualityEdited(const QString& text);
    void setRunningLook(bool running);
    void stopWorker();

    // Reports of the run, delivered on the window's thread.
    void onBegin(std::int64_t steps);
    void onProcess(std::int64_t position, bool cancelled);
    void onConvertBegin();
    void onRunEnded(const MergeResult& result);
    void onRunFailed(const QString& text);
    // Back to idle after a run, with the status and the report.
    void finishRun(const QString& status, const QString& report);
    // The folder the last run's output lies in (the output folder before any run).
    QString resultFolder() const;

    Settings& m_settings;
    UserPrompts& m_prompts;
    std::function<bool(const QString&)> m_openFolder;

    TaskProfile m_profiles;
    bool m_taskLoaded = false;
    QString m_loadedFile;  // the file m_profiles was read from
    std::unique_ptr<TaskMerge> m_run;
    BackgroundJob* m_merge = nullptr;  // runs m_run; reports of older runs are dropped
    bool m_merging = false;
    bool m_ignoreAutoClose = false;
    bool m_runEnded = true;       // the current run's end has been reported
    QStringList m_shownMessages;  // messages of the current run already shown in a box
    QString m_outFileName;
    std::int64_t m_total = 0;
    std::int64_t m_scale = 1;  // progress steps per bar unit, for runs beyond the bar's range

    QLineEdit* m_projectName = nullptr;
    QLineEdit* m_tilePath = nullptr;
    QCheckBox* m_levels[kZoomLevelCount]{};
    QLineEdit* m_outputDir = nullptr;
    QPushButton* m_openDir = nullptr;
    QComboBox* m_imageType = nullptr;
    ColourBox* m_colour = nullptr;
    QComboBox* m_compress = nullptr;
    QLineEdit* m_quality = nullptr;
    QComboBox* m_qualityLevels = nullptr;
    QCheckBox* m_worldFile = nullptr;
    QCheckBox* m_rectangle = nullptr;
    QCheckBox* m_shutDown = nullptr;
    QCheckBox* m_offsetMap = nullptr;
    QLineEdit* m_offsetX = nullptr;
    QLineEdit* m_offsetY = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_cancel = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_process = nullptr;
    QLabel* m_report = nullptr;
};

}  // namespace korvane
