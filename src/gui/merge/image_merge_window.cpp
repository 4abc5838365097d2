/*
 * Drives a tile merge or export from a dialog. A task file is loaded into m_profiles, whose zoom
 * levels enable the level boxes. startMerge turns the fields into a TaskMergeRequest, which a
 * TaskMerge runs on a BackgroundJob thread. The run's callbacks post each report to the GUI
 * thread: onBegin, onProcess and onConvertBegin drive the progress bar and counter, and onRunEnded
 * or onRunFailed end the run through finishRun. m_merging is set from startMerge until finishRun
 * or a cancelled progress report, and m_runEnded tells the launch end handler whether a report
 * came. Settings are loaded by showForTask, written for the run by storeRunSettings and written
 * for the window by closeEvent.
 */
#include "gui/merge/image_merge_window.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <utility>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QUrl>
#include <QVBoxLayout>

#include "config/settings.h"
#include "core/error.h"
#include "export/merge_common.h"
#include "gui/merge/colour_box.h"
#include "gui/widgets/background_job.h"
#include "gui/widgets/error_text.h"
#include "gui/widgets/picker_button.h"
#include "gui/widgets/user_prompts.h"
#include "tasks/task_merge_service.h"
#include "tasks/task_service.h"

namespace korvane {
namespace {

// The order must follow ImageCombineType, since startMerge casts the chosen index to it. The first
// four entries, up to kGeoTifIndex, write one big image; the rest export tiles.
const char* const kImageTypes[kImageCombineTypeCount] = {
    "拼接 BMP 大图 (*.bmp)",       "拼接 JPEG 大图 (*.jpg)", "拼接 PNG 大图 (*.png)",
    "拼接 GeoTIFF 大图 (*.tif)",   "导出 MBTiles SQLite",    "导出 MBTiles SQLite 增强版",
    "导出 OruxMaps SQLite",        "导出 RMaps SQLite",      "导出 Google Earth 瓦片",
    "导出 ArcGIS Server 缓存瓦片",
};
constexpr int kGeoTifIndex = 3;
// Level boxes are laid out six to a row, so level 7 lands in row 1, column 1.
constexpr int kLevelColumns = 6;
constexpr int kDefaultQuality = 80;   // stored when the quality field holds no number
constexpr double kDefaultOffset = 1;  // stored when an offset field holds no number

QString offsetText(double value) {
    // "0.######": at most six decimals, no trailing zeros.
    QString text = QString::number(value, 'f', 6);
    // Trailing zeros are chopped, and then a bare point: 1.500000 becomes 1.5 and 0.000000 becomes
    // 0. The contains check stops the loop before it eats integer zeros, so 10.000000 ends as 10.
    while (text.contains('.') && (text.endsWith('0') || text.endsWith('.'))) {
        text.chop(1);
    }
    return text;
}

// Text that does not parse, including an empty field, yields kDefaultOffset.
double offsetOf(const QLineEdit* edit) {
    bool ok = false;
    const double value = edit->text().trimmed().toDouble(&ok);
    return ok ? value : kDefaultOffset;
}

}  // namespace

ImageMergeWindow::ImageMergeWindow(Settings& settings, UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_prompts(prompts) {
    // The run object belongs to the window: the window waits for its thread, which stops before
    // its next tile once cancelled.
    m_merge = new BackgroundJob(this, BackgroundJob::Ending::Join);
    setObjectName("frmImageMerge");
    setWindowTitle(QStringLiteral("地图拼接"));
    // False when no file browser can be started (no desktop): the report then names the folder.
    m_openFolder = [](const QString& folder) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
    buildControls();
}

ImageMergeWindow::~ImageMergeWindow() {
    stopWorker();
}

void ImageMergeWindow::buildControls() {
    auto* grid = new QGridLayout;
    int row = 0;
    // A caption, also the name a screen reader gives the control beside it.
    const auto label = [](const char* text, QWidget* buddy) {
        auto* caption = new QLabel(QString::fromUtf8(text));
        caption->setBuddy(buddy);
        return caption;
    };

    m_projectName = new QLineEdit;
    m_projectName->setObjectName("edtProjectName");
    m_projectName->setToolTip(QStringLiteral("请选择一个任务文件"));
    auto* chooseTask = pickerButton("btnSelectDir3");
    grid->addWidget(label("任务文件", m_projectName), row, 0);
    chooseTask->setAccessibleName(QStringLiteral("选择任务文件"));
    grid->addWidget(m_projectName, row, 1, 1, 3);
    grid->addWidget(chooseTask, row++, 4);

    m_tilePath = new QLineEdit;
    m_tilePath->setObjectName("edtTilePath");
    m_tilePath->setReadOnly(true);
    auto* chooseTiles = pickerButton("btn1");
    grid->addWidget(label("地图路径", m_tilePath), row, 0);
    chooseTiles->setAccessibleName(QStringLiteral("选择地图路径"));
    grid->addWidget(m_tilePath, row, 1, 1, 3);
    grid->addWidget(chooseTiles, row++, 4);

    auto* levels = new QGroupBox;
    levels->setObjectName("chkZoomLevels");
    auto* levelGrid = new QGridLayout(levels);
    // Every level starts disabled. loadTask enables just the levels the loaded task has, and
    // startMerge counts only boxes that are both checked and enabled.
    for (int z = 0; z < kZoomLevelCount; ++z) {
        auto* box = new QCheckBox(QString::number(z));
        box->setObjectName(QStringLiteral("chkZoomLevels%1").arg(z));
        box->setEnabled(false);
        levelGrid->addWidget(box, z / kLevelColumns, z % kLevelColumns);
        m_levels[z] = box;
    }
    grid->addWidget(label("地图级别", levels), row, 0, Qt::AlignTop);
    grid->addWidget(levels, row++, 1, 1, 4);

    m_outputDir = new QLineEdit;
    m_outputDir->setObjectName("edtCombineImageOutPutDir");
    m_outputDir->setToolTip(QStringLiteral("请选择输出目录"));
    auto* chooseOutput = pickerButton("btnSelectDir4");
    m_openDir = new QPushButton(QStringLiteral("打开"));
    m_openDir->setObjectName("btnOpenDir");
    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(m_outputDir, 1);
    outputRow->addWidget(chooseOutput);
    outputRow->addWidget(m_openDir);
    grid->addWidget(label("输出目录", m_outputDir), row, 0);
    chooseOutput->setAccessibleName(QStringLiteral("选择输出目录"));
    grid->addLayout(outputRow, row++, 1, 1, 4);

    m_imageType = new QComboBox;
    m_imageType->setObjectName("cbbImageType");
    for (const char* text : kImageTypes) {
        m_imageType->addItem(QString::fromUtf8(text));
    }
    m_imageType->setMaxVisibleItems(kImageCombineTypeCount);
    m_colour = new ColourBox;
    grid->addWidget(label("文件格式", m_imageType), row, 0);
    grid->addWidget(m_imageType, row, 1);
    grid->addWidget(label("背景颜色", m_colour), row, 2);
    grid->addWidget(m_colour, row++, 3, 1, 2);

    m_compress = new QComboBox;
    m_compress->setObjectName("cbbCompressNames");
    for (const char* text : {"JPEG", "LZW无损压缩", "PACKBITS", "DEFLATE", "无压缩"}) {
        m_compress->addItem(QString::fromUtf8(text));
    }
    m_quality = new QLineEdit;
    m_quality->setObjectName("edtImageQuality");
    // Digits only and at most three of them, so the field holds 0 to 999; onQualityEdited pulls 0
    // and values over 100 back into range.
    m_quality->setMaxLength(3);
    m_quality->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), m_quality));
    m_qualityLevels = new QComboBox;
    m_qualityLevels->setObjectName("cbbLevels");
    for (const char* text : {"低", "中", "高", "最佳"}) {
        m_qualityLevels->addItem(QString::fromUtf8(text));
    }
    auto* qualityRow = new QHBoxLayout;
    qualityRow->addWidget(m_quality, 1);
    qualityRow->addWidget(m_qualityLevels, 1);
    grid->addWidget(label("压缩算法", m_compress), row, 0);
    grid->addWidget(m_compress, row, 1);
    grid->addWidget(label("图片质量", m_quality), row, 2);
    m_qualityLevels->setAccessibleName(QStringLiteral("图片质量等级"));
    grid->addLayout(qualityRow, row++, 3, 1, 2);

    m_worldFile = new QCheckBox(QStringLiteral("生成 ESRI world file"));
    m_worldFile->setObjectName("chkWriteWorldFile");
    m_rectangle = new QCheckBox(QStringLiteral("按矩形方式拼接"));
    m_rectangle->setObjectName("chkRectangle");
    m_shutDown = new QCheckBox(QStringLiteral("拼接完后关闭计算机"));
    m_shutDown->setObjectName("chkForceShutDownWindows");
    auto* checks = new QHBoxLayout;
    checks->addWidget(m_worldFile);
    checks->addWidget(m_rectangle);
    checks->addWidget(m_shutDown);
    checks->addStretch();
    grid->addLayout(checks, row++, 0, 1, 5);

    // The offset correction is not offered: its controls stay disabled and no run applies one.
    m_offsetMap = new QCheckBox(QStringLiteral("纠偏"));
    m_offsetMap->setObjectName("chkOffsetMap");
    m_offsetMap->setEnabled(false);
    m_offsetX = new QLineEdit;
    m_offsetX->setObjectName("edtOffsetX");
    m_offsetX->setEnabled(false);
    m_offsetY = new QLineEdit;
    m_offsetY->setObjectName("edtOffsetY");
    m_offsetY->setEnabled(false);
    auto* offsets = new QHBoxLayout;
    offsets->addWidget(m_offsetMap);
    offsets->addWidget(label("偏移X", m_offsetX));
    offsets->addWidget(m_offsetX, 1);
    offsets->addWidget(label("偏移Y", m_offsetY));
    offsets->addWidget(m_offsetY, 1);
    grid->addLayout(offsets, row++, 0, 1, 5);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    m_progress = new QProgressBar;
    m_progress->setObjectName("ProgressBar");
    m_progress->setTextVisible(false);
    m_progress->hide();
    m_process = new QLabel(QStringLiteral("[0/0]"));
    m_process->setObjectName("txtProcess");
    // Wide enough for a six-digit count on each side, so the label keeps its size as numbers grow.
    m_process->setMinimumWidth(m_process->fontMetrics().horizontalAdvance(QStringLiteral("000000/000000")));
    m_start = new QPushButton(QStringLiteral("开始(&S)"));
    m_start->setObjectName("btnImageCombine");
    m_start->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"));
    m_cancel->setObjectName("btnCancel");
    // Hidden until a run starts; setRunningLook swaps it with the start button.
    m_cancel->hide();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_process);
    bottom->addStretch();
    // The progress bar takes the start button's place while a merge runs.
    bottom->addWidget(m_progress, 2);
    bottom->addWidget(m_start);
    bottom->addWidget(m_cancel);

    // What the last run did: where its files went (with a link that opens the folder), the
    // tiles it missed, why it failed. Selectable, so a path can be copied.
    m_report = new QLabel;
    m_report->setObjectName("txtReport");
    m_report->setWordWrap(true);
    m_report->setTextFormat(Qt::RichText);
    m_report->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                      Qt::LinksAccessibleByKeyboard);
    m_report->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(m_report);
    layout->addLayout(bottom);

    connect(chooseTask, &QPushButton::clicked, this, &ImageMergeWindow::chooseTaskFile);
    connect(chooseTiles, &QPushButton::clicked, this, &ImageMergeWindow::chooseTileFolder);
    connect(chooseOutput, &QPushButton::clicked, this, &ImageMergeWindow::chooseOutputFolder);
    connect(m_openDir, &QPushButton::clicked, this, &ImageMergeWindow::openOutputFolder);
    connect(m_report, &QLabel::linkActivated, this, &ImageMergeWindow::openOutputFolder);
    // Typing only re-checks the buttons; the task itself loads on editingFinished.
    connect(m_projectName, &QLineEdit::textChanged, this, &ImageMergeWindow::updateActions);
    connect(m_projectName, &QLineEdit::editingFinished, this, [this] {
        // Leaving the field unchanged keeps the levels the user has checked.
        if (m_projectName->text() != m_loadedFile) {
            loadTask();
        }
    });
    connect(m_outputDir, &QLineEdit::textChanged, this, &ImageMergeWindow::updateActions);
    connect(m_imageType, &QComboBox::currentIndexChanged, this, &ImageMergeWindow::applyEnablingRules);
    connect(m_quality, &QLineEdit::textChanged, this, &ImageMergeWindow::onQualityEdited);
    // A level copies its preset into the field, and the field's own slot then selects the matching
    // level again.
    connect(m_qualityLevels, &QComboBox::activated, this,
            [this](int index) { m_quality->setText(QString::number(kQualityPresets[index])); });
    connect(m_start, &QPushButton::clicked, this, &ImageMergeWindow::startMerge);
    connect(m_cancel, &QPushButton::clicked, this, &ImageMergeWindow::cancelMerge);
    // Sets the start and open buttons for the empty fields before any settings load.
    updateActions();
}

void ImageMergeWindow::showForTask(bool start) {
    // A running merge keeps its fields, so settings are reloaded only when the window is idle.
    if (!m_merging) {
        loadSettings();
    }
    show();
    raise();
    activateWindow();
    // click goes through the clicked signal to startMerge, so an automatic start passes the same
    // checks as a user's click.
    if (start && !m_merging && m_start->isEnabled()) {
        m_start->click();
    }
}

void ImageMergeWindow::loadSettings() {
    const QString task = m_settings.text("CombineImageSourceDir");
    // A stored task that is no longer a file leaves the field empty.
    m_projectName->setText(QFileInfo(task).isFile() ? task : QString());
    // The folder of the setting is made when missing, so that a merge after a download finds
    // somewhere to write without a question.
    const QString output = m_settings.text("CombineImageOutPutDir");
    // When mkpath fails, the field is left empty rather than naming a folder that cannot be
    // written.
    m_outputDir->setText(!output.isEmpty() && QDir().mkpath(output) ? output : QString());
    loadTask();
    m_shutDown->setChecked(m_settings.boolValue("ForceShutDownWindows"));
    // Stored indexes are clamped to the list: 12 selects the last export type and -1 the first.
    m_imageType->setCurrentIndex(
        std::clamp(m_settings.intValue("OutImageIndex"), 0, kImageCombineTypeCount - 1));
    m_offsetMap->setChecked(m_settings.boolValue("OffsetMap"));
    m_worldFile->setChecked(m_settings.boolValue("IsWriteWorldFile"));
    m_quality->setText(QString::number(m_settings.intValue("ImageQuality")));
    m_compress->setCurrentIndex(
        std::clamp(m_settings.intValue("CompressTypeIndex"), 0, m_compress->count() - 1));
    m_colour->setColourValue(static_cast<std::uint32_t>(m_settings.intValue("NoDataValue")));
    m_rectangle->setChecked(m_settings.boolValue("ByRectangle"));
    m_offsetX->setText(offsetText(m_settings.floatValue("LongitudeOffset")));
    m_offsetY->setText(offsetText(m_settings.floatValue("LatitudeOffset")));
    m_process->clear();
    // Clearing the flag lets a finished run offer the power-off again.
    m_ignoreAutoClose = false;
    // Control enabling follows the loaded type, and the buttons follow the loaded paths.
    applyEnablingRules();
    updateActions();
}

void ImageMergeWindow::loadTask() {
    const QString file = m_projectName->text();
    // A field that names no file changes nothing, so the previously loaded task, levels and flags
    // stay.
    if (!QFileInfo(file).isFile()) {
        return;
    }
    try {
        m_profiles = TaskService().load(file);
    } catch (const Error& e) {
        // A load error marks no task as loaded, so startMerge refuses until a readable task file
        // is chosen.
        m_taskLoaded = false;
        m_prompts.showInformation(errorSentence(e));
        return;
    }
    m_taskLoaded = true;
    // Remembered so that leaving the field unchanged does not reload the task and reset the user's
    // level choices.
    m_loadedFile = file;
    for (int z = 0; z < kZoomLevelCount; ++z) {
        const bool level = m_profiles.zoomLevels()[static_cast<std::size_t>(z)];
        m_levels[z]->setChecked(level);
        // A level box is checked and enabled exactly when the task has that level, so levels the
        // task lacks cannot be merged.
        m_levels[z]->setEnabled(level);
    }
    m_tilePath->setText(m_profiles.directory());
    // Rectangle mode can be chosen only when isRectangle does not already find the task's
    // coordinates to be a rectangle.
    m_rectangle->setEnabled(!isRectangle(m_profiles.coordinates().toStdString()));
    applyEnablingRules();
}

void ImageMergeWindow::applyEnablingRules() {
    const int kind = m_imageType->currentIndex();
    // Indexes 0 to 3 are the big-image types. Compression applies to GeoTIFF alone, and quality to
    // indexes 1 to 3, the types after BMP.
    const bool bigImage = kind >= 0 && kind <= kGeoTifIndex;
    m_compress->setEnabled(kind == kGeoTifIndex);
    m_quality->setEnabled(kind >= 1 && kind <= kGeoTifIndex);
    m_qualityLevels->setEnabled(kind >= 1 && kind <= kGeoTifIndex);
    m_worldFile->setEnabled(bigImage);
    m_colour->setEnabled(bigImage);
}

void ImageMergeWindow::onQualityEdited(const QString& text) {
    bool ok = false;
    // Each setText below changes the field, which calls this slot again with the new text; the
    // early returns leave the level choice to that second call. Example: typing 150 sets 100, and
    // the repeated call picks the highest level whose preset is at or below 100.
    int value = text.toInt(&ok);
    if (!ok) {
        // An empty or unparsable field is treated like the lowest preset, so the first level is
        // selected.
        value = kQualityPresets[0];
    } else if (value == 0) {
        m_quality->setText(QString::number(kQualityPresets[0]));  // edits the field once more
        return;
    } else if (value > 100) {
        m_quality->setText(QStringLiteral("100"));
        return;
    }
    // The preset of that value, or the lower neighbour of a value between two; below the
    // lowest preset the choice stays.
    for (int i = static_cast<int>(std::size(kQualityPresets)) - 1; i >= 0; --i) {
        if (value >= kQualityPresets[i]) {
            m_qualityLevels->setCurrentIndex(i);
            break;
        }
    }
}

void ImageMergeWindow::updateActions() {
    const bool outputExists = !m_outputDir->text().isEmpty() && QFileInfo(m_outputDir->text()).isDir();
    const bool taskExists = !m_projectName->text().isEmpty() && QFileInfo(m_projectName->text()).isFile();
    // While a run shows its cancel button the start button is hidden, and its enabled state is
    // left for finishRun.
    if (!m_merging || m_start->isVisible()) {
        m_start->setEnabled(taskExists && outputExists);
    }
    m_openDir->setEnabled(outputExists);
}

void ImageMergeWindow::storeRunSettings() {
    // These are the values MergeOptions::fromSettings reads in startMerge, so they have to be
    // written before the request is built.
    m_settings.setText("IsWriteWorldFile", m_worldFile->isChecked() ? "true" : "false");
    m_settings.setText("OffsetMap", m_offsetMap->isChecked() && m_offsetMap->isEnabled() ? "true" : "false");
    m_settings.setText("NoDataValue", QString::number(m_colour->colourValue()));
    m_settings.setText("CompressTypeIndex", QString::number(m_compress->currentIndex()));
    m_settings.setText("CompressName", compressNameOf(m_compress->currentIndex()));
    bool ok = false;
    const int quality = m_quality->text().toInt(&ok);
    // The value is clamped to 1 to 100, so 0 is saved as 1; a field that holds no number saves
    // kDefaultQuality.
    m_settings.setText("ImageQuality", QString::number(ok ? std::clamp(quality, 1, 100) : kDefaultQuality));
    m_settings.setText("ByRectangle", m_rectangle->isChecked() ? "true" : "false");
    // Seventeen significant digits let the double be read back unchanged.
    m_settings.setText("LatitudeOffset", QString::number(offsetOf(m_offsetY), 'g', 17));
    m_settings.setText("LongitudeOffset", QString::number(offsetOf(m_offsetX), 'g', 17));
}

void ImageMergeWindow::storeWindowSettings() {
    // Written on close only; the run settings were saved when the run started.
    m_settings.setText("CombineImageSourceDir", m_projectName->text());
    m_settings.setText("CombineImageOutPutDir", m_outputDir->text());
    m_settings.setText("OutImageIndex", QString::number(m_imageType->currentIndex()));
    m_settings.setText("ForceShutDownWindows", m_shutDown->isChecked() ? "true" : "false");
    m_settings.setText("OffsetMap", m_offsetMap->isChecked() ? "true" : "false");
}

void ImageMergeWindow::startMerge() {
    // A level counts only when it is checked and enabled, so levels of an earlier task that the
    // current one lacks are left out.
    ZoomLevelArray selected{};
    bool any = false;
    for (int z = 0; z < kZoomLevelCount; ++z) {
        selected[static_cast<std::size_t>(z)] = m_levels[z]->isChecked() && m_levels[z]->isEnabled();
        any = any || selected[static_cast<std::size_t>(z)];
    }
    // Without a level or a loaded task, the same message is shown and nothing else changes.
    if (!any || !m_taskLoaded) {
        m_prompts.showInformation(QString::fromUtf8(kNoLevelMessage));
        return;
    }
    m_ignoreAutoClose = false;
    try {
        // A failed settings write stops the start before any earlier run is touched.
        storeRunSettings();
    } catch (const Error& e) {
        m_prompts.showInformation(errorSentence(e));
        return;
    }
    // Any earlier run is cancelled and its thread stopped before the new job is prepared.
    stopWorker();

    const auto kind = static_cast<ImageCombineType>(m_imageType->currentIndex());
    const BackgroundJob::Run job = m_merge->prepare();
    BackgroundJob::Work work;
    try {
        // Every report crosses to this thread as a queued call; the run never waits for the
        // window. Reports of an earlier run still in the queue are dropped.
        const auto post = [job](auto handler) { job.post(std::move(handler)); };
        MergeCallbacks callbacks;
        // Each callback copies its values into a posted call, so the run reports from its own
        // thread without touching a widget.
        callbacks.begin = [post, this](std::int64_t steps, const QString&) {
            post([=, this] { onBegin(steps); });
        };
        callbacks.process = [post, this](std::int64_t position, bool cancelled) {
            post([=, this] { onProcess(position, cancelled); });
        };
        callbacks.convertBegin = [post, this](const QString&) { post([this] { onConvertBegin(); }); };
        callbacks.convertCompleted = [post, this](const QString&, const QString& outputFile, bool) {
            post([=, this] { m_outFileName = outputFile; });
        };
        // Messages shown here are remembered, so onRunEnded does not show the same failure again.
        callbacks.message = [post, this](const QString& text) {
            post([=, this] {
                m_shownMessages << text;
                m_prompts.showInformation(text);
            });
        };
        TaskMergeRequest request;
        request.task = m_profiles;
        request.kind = kind;
        request.outputFolder = m_outputDir->text();
        request.levels = selected;
        request.tileFolder = m_tilePath->text();
        // Reads the run settings that storeRunSettings has just written.
        request.options = MergeOptions::fromSettings(m_settings);
        request.callbacks = std::move(callbacks);
        // Building the run may throw; the catch below then shows the error and leaves the window
        // idle.
        m_run = std::make_unique<TaskMerge>(std::move(request));
        TaskMerge* worker = m_run.get();
        // The outcome is the run's result, never whether a file exists: a failed or cancelled
        // level leaves an earlier run's output under its name.
        work = [this, worker, post](const BackgroundJob::Run&) {
            try {
                const MergeResult result = worker->run();
                post([this, result] { onRunEnded(result); });
            } catch (const std::exception& e) {
                const QString text = errorSentence(e);
                post([this, text] { onRunFailed(text); });
            }
        };
    } catch (const std::exception& e) {
        // A failure while preparing leaves m_merging false and the look unchanged, so the user can
        // start again.
        m_prompts.showInformation(errorSentence(e));
        return;
    }
    // State is reset only after the run has been built, so a failed build keeps the last report on
    // show.
    m_runEnded = false;
    m_shownMessages.clear();
    m_report->clear();
    m_report->hide();
    m_outFileName.clear();
    m_total = 0;
    // A 0-to-0 range makes the bar show activity until onBegin gives the real step count.
    m_progress->setRange(0, 0);
    setRunningLook(true);
    m_merging = true;
    // A run reports its end before its thread ends; one that ended without a report is a
    // failed one.
    m_merge->launch(job, work, [this] {
        // finishRun sets m_runEnded, so a run whose result or failure report arrived skips this
        // fallback.
        if (!m_runEnded) {
            finishRun(QString::fromUtf8(kFailedText), QString());
            emit mergeEnded(false);
        }
    });
}

void ImageMergeWindow::stopWorker() {
    // cancel comes first so the run stops before its next tile instead of finishing the merge
    // while the window waits.
    if (m_run) {
        m_run->cancel();
    }
    // The run stops before its next tile; its reports are queued calls, so waiting cannot
    // block it.
    m_merge->stop();
    // The run is released only after stop returns.
    m_run.reset();
}

void ImageMergeWindow::cancelMerge() {
    // This only asks the run to stop. The window returns to idle when a cancelled progress report
    // or the run's end arrives.
    if (m_merging && m_prompts.askYesNo(QString::fromUtf8(kCancelQuestion)) && m_run) {
        m_run->cancel();
    }
}

void ImageMergeWindow::closeEvent(QCloseEvent* event) {
    // Answering no keeps the window open and the run going. Answering yes asks the run to stop and
    // closes without waiting; the destructor's stopWorker does the waiting.
    if (m_merging) {
        if (!m_prompts.askYesNo(QString::fromUtf8(kCancelQuestion))) {
            event->ignore();
            return;
        }
        if (m_run) {
            m_run->cancel();
        }
    }
    try {
        // A failed write is reported, but the window still closes.
        storeWindowSettings();
    } catch (const Error& e) {
        m_prompts.showInformation(errorSentence(e));
    }
    event->accept();
}

void ImageMergeWindow::setRunningLook(bool running) {
    // The bar, the start button and the cancel button share one place; only the bar and the cancel
    // button show while running.
    m_progress->setVisible(running);
    m_start->setVisible(!running);
    m_cancel->setVisible(running);
}

QString ImageMergeWindow::statusText() const {
    return m_process->text();
}

void ImageMergeWindow::onBegin(std::int64_t steps) {
    // A negative count is treated as zero.
    m_total = std::max<std::int64_t>(steps, 0);
    // The bar takes an int, so large totals are divided down. 5 000 000 000 steps give a scale of
    // 3 and a maximum of 1 666 666 666; up to INT_MAX the scale stays 1.
    m_scale = m_total > INT_MAX ? m_total / INT_MAX + 1 : 1;
    m_progress->setRange(0, static_cast<int>(m_total / m_scale));
    m_progress->setValue(0);
    setRunningLook(true);
}

void ImageMergeWindow::onProcess(std::int64_t position, bool cancelled) {
    // Positions beyond the total are clamped for the bar, and from the total on the counter shows
    // kWaitText instead of numbers.
    m_progress->setValue(static_cast<int>(std::min(position, m_total) / m_scale));
    m_process->setText(position >= m_total ? QString::fromUtf8(kWaitText)
                                           : QStringLiteral("%1/%2").arg(position).arg(m_total));
    // A cancelled report returns the window to its idle look at once.
    if (cancelled) {
        m_merging = false;
        setRunningLook(false);
        updateActions();
    }
}

void ImageMergeWindow::onConvertBegin() {
    // The start button stays disabled from here on; finishRun enables it again.
    m_start->setEnabled(false);
}

void ImageMergeWindow::finishRun(const QString& status, const QString& report) {
    // Setting m_runEnded keeps the launch end handler from reporting a second, generic failure.
    m_runEnded = true;
    m_merging = false;
    m_progress->setValue(m_progress->maximum());
    setRunningLook(false);
    m_start->setEnabled(true);
    updateActions();
    m_process->setText(status);
    m_report->setText(report);
    m_report->setVisible(!report.isEmpty());
}

void ImageMergeWindow::onRunEnded(const MergeResult& result) {
    // resultFolder prefers the folder of the last file reported through convertCompleted.
    const QString folder = QDir::toNativeSeparators(resultFolder());
    // The place line with its link is built only when the run produced images, and it is added
    // below only when the run was not cancelled; activating the link opens resultFolder.
    const QString place =
        result.images.empty()
            ? QString()
            : QStringLiteral("文件已保存到：%1 <a href=\"open\">打开目录</a>").arg(folder.toHtmlEscaped());
    QStringList lines;
    QString status;
    // A cancelled run and a failed run both get the failed status, with different lines. A clean
    // run is done or partial, depending on whether any level missed tiles.
    if (result.cancelled) {
        status = QString::fromUtf8(kFailedText);
        lines << QStringLiteral("已取消：未完成的输出没有保存，之前的文件保持不变。");
    } else if (!result.failures.empty()) {
        status = QString::fromUtf8(kFailedText);
        for (const QString& failure : result.failures) {
            // Failure texts are escaped because the report is rich text.
            lines << failure.toHtmlEscaped();
        }
    } else {
        status = QString::fromUtf8(result.missing.empty() ? kDoneText : kPartialText);
    }
    for (const MissingTiles& level : result.missing) {
        // Missing tiles are listed per level for every outcome; for example, "第 12 级缺少 3 张瓦片（共 400
        // 张）".
        lines << QStringLiteral("第 %1 级缺少 %2 张瓦片（共 %3 张），缺失处留空。")
                     .arg(level.z)
                     .arg(level.missing)
                     .arg(level.expected);
    }
    if (!place.isEmpty() && !result.cancelled) {
        lines << place;
    }
    finishRun(status, lines.join("<br>"));

    // A failure the user has not seen in a box yet gets one; a run that wrote its outputs
    // opens their folder (or, with no way to, names it) and offers the power-off.
    QStringList unseen;
    // Failures already shown through the message callback are left out of the error box.
    for (const QString& failure : result.failures) {
        if (!m_shownMessages.contains(failure)) {
            unseen << failure;
        }
    }
    if (!unseen.isEmpty()) {
        m_prompts.showError(QStringLiteral("拼接失败：\n") + unseen.join('\n'));
    }
    const bool written = !result.cancelled && result.failures.empty();
    if (written) {
        // When the folder cannot be opened, a note is appended to the report instead.
        if (!m_openFolder(resultFolder())) {
            m_report->setText(m_report->text() +
                              QStringLiteral("<br>无法打开文件管理器，请到上述目录查看。"));
        }
        if (m_shutDown->isChecked() && !m_ignoreAutoClose && !m_prompts.powerOffCountdown()) {
            m_ignoreAutoClose = true;
        }
    }
    // Listeners learn only whether the outputs were written.
    emit mergeEnded(written);
}

void ImageMergeWindow::onRunFailed(const QString& text) {
    // The text is escaped for the rich-text report but shown plain in the error box.
    finishRun(QString::fromUtf8(kFailedText), text.toHtmlEscaped());
    m_prompts.showError(text);
    emit mergeEnded(false);
}

QString ImageMergeWindow::resultFolder() const {
    // For an output file /out/maps/a.tif this gives /out/maps; before any file is reported, it is
    // the output field's text.
    return !m_outFileName.isEmpty() ? QFileInfo(m_outFileName).absolutePath() : m_outputDir->text();
}

QString ImageMergeWindow::reportText() const {
    return m_report->text();
}

void ImageMergeWindow::openOutputFolder() {
    const QString folder = resultFolder();
    // Nothing happens for an empty or missing folder, and an opener that fails gets the folder
    // named in a message.
    if (!folder.isEmpty() && QFileInfo(folder).isDir() && !m_openFolder(folder)) {
        m_prompts.showInformation(
            QStringLiteral("无法打开文件管理器。文件位于：%1").arg(QDir::toNativeSeparators(folder)));
    }
}

void ImageMergeWindow::chooseTaskFile() {
    const QString file =
        QFileDialog::getOpenFileName(this, QStringLiteral("请选择一个任务文件"), TaskService().folder(),
                                     QStringLiteral("任务文件(*.vpx)"));
    if (file.isEmpty()) {
        return;
    }
    // setText does not emit editingFinished, so the task is loaded here directly.
    m_projectName->setText(file);
    loadTask();
}

void ImageMergeWindow::chooseTileFolder() {
    const QString start = m_tilePath->text().isEmpty() ? QDir::currentPath() : m_tilePath->text();
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("地图路径"), start);
    if (folder.isEmpty()) {
        // A cancelled dialog leaves the field as it was and tells the user to choose a folder.
        m_prompts.showInformation(QStringLiteral("请选择一个目录。"));
        return;
    }
    m_tilePath->setText(folder);
}

void ImageMergeWindow::chooseOutputFolder() {
    const QString start = m_outputDir->text().isEmpty() ? QDir::currentPath() : m_outputDir->text();
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("输出目录"), start);
    if (folder.isEmpty()) {
        // Same rule as for the tile folder: a cancelled dialog leaves the output field unchanged.
        m_prompts.showInformation(QStringLiteral("请选择一个目录。"));
        return;
    }
    m_outputDir->setText(folder);
}

}  // namespace korvane
