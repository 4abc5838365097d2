/*
 * Runs one GDAL clip at a time from a dialog. startClip checks its inputs and looks for the GDAL
 * programs on the search path, builds a ClipRun from the fields and hands it to a BackgroundJob.
 * The worker sends each output line, and finally the outcome, back as posted calls, so m_log and
 * onEnded are only touched on the GUI thread. m_run holds the run from startClip until onEnded or
 * stopClip releases it, and isClipping reads it. The background colour comes from the NoDataValue
 * setting when shown and is written back on close.
 */
#include "gui/merge/gdal_warp_window.h"

#include <exception>
#include <utility>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

#include "config/settings.h"
#include "core/error.h"
#include "export/clip_run.h"
#include "gui/merge/colour_box.h"
#include "gui/widgets/background_job.h"
#include "gui/widgets/error_text.h"
#include "gui/widgets/picker_button.h"
#include "gui/widgets/user_prompts.h"

namespace korvane {
namespace {

const QString kImageFilter = QStringLiteral(
    "所有支持的格式 (*.tif *.jpg *.bmp *.png);;GeoTif (*.tif);;JPG (*.jpg);;BMP (*.bmp *.BMP);;PNG (*.png)");
const QString kCutlineFilter = QStringLiteral(
    "所有支持的格式 (*.json *.geojson *.shp *.kml);;GeoJSON (*.json *.geojson);;ESRI Shapefile (*.shp);;"
    "KML (*.kml)");

}  // namespace

GdalWarpWindow::GdalWarpWindow(Settings& settings, UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_prompts(prompts) {
    // The clip object belongs to the window: the window waits for its thread, which ends the
    // program it started once cancelled.
    m_clipJob = new BackgroundJob(this, BackgroundJob::Ending::Join);
    setObjectName("frmGDALWarp");
    setWindowTitle(QStringLiteral("地图裁剪"));
    m_openFolder = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };

    auto* grid = new QGridLayout;
    m_image = new QLineEdit;
    m_image->setObjectName("edtImage");
    m_image->setReadOnly(true);
    auto* chooseImage = pickerButton("btnSelectDir");
    auto* imageCaption = new QLabel(QStringLiteral("地图文件"));
    imageCaption->setBuddy(m_image);
    chooseImage->setAccessibleName(QStringLiteral("选择地图文件"));
    grid->addWidget(imageCaption, 0, 0);
    grid->addWidget(m_image, 0, 1, 1, 2);
    grid->addWidget(chooseImage, 0, 3);
    m_cutline = new QLineEdit;
    m_cutline->setObjectName("edtCutline");
    m_cutline->setReadOnly(true);
    auto* chooseCutline = pickerButton("btn1");
    auto* cutlineCaption = new QLabel(QStringLiteral("裁剪线"));
    cutlineCaption->setBuddy(m_cutline);
    chooseCutline->setAccessibleName(QStringLiteral("选择裁剪线"));
    grid->addWidget(cutlineCaption, 1, 0);
    grid->addWidget(m_cutline, 1, 1, 1, 2);
    grid->addWidget(chooseCutline, 1, 3);
    m_colour = new ColourBox;
    // Disabled at first because the transparent box starts checked; the toggled connection keeps
    // the two opposite.
    m_colour->setEnabled(false);
    m_transparent = new QCheckBox(QStringLiteral("透明"));
    m_transparent->setObjectName("chkTransparent");
    m_transparent->setChecked(true);
    auto* colourCaption = new QLabel(QStringLiteral("背景颜色"));
    colourCaption->setBuddy(m_colour);
    grid->addWidget(colourCaption, 2, 0);
    grid->addWidget(m_colour, 2, 1);
    grid->addWidget(m_transparent, 2, 2);
    grid->setColumnStretch(1, 1);

    m_clip = new QPushButton(QStringLiteral("裁剪(&C)"));
    m_clip->setObjectName("btnClip");
    m_clip->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_clip);

    m_log = new QPlainTextEdit;
    m_log->setObjectName("mmoLog");
    m_log->setReadOnly(true);
    m_log->setMinimumHeight(160);
    m_log->setAccessibleName(QStringLiteral("裁剪日志"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(m_log, 1);
    resize(560, 380);

    connect(chooseImage, &QPushButton::clicked, this, &GdalWarpWindow::chooseImage);
    connect(chooseCutline, &QPushButton::clicked, this, &GdalWarpWindow::chooseCutline);
    connect(m_transparent, &QCheckBox::toggled, m_colour, [this](bool on) { m_colour->setEnabled(!on); });
    connect(m_clip, &QPushButton::clicked, this, &GdalWarpWindow::startClip);
}

GdalWarpWindow::~GdalWarpWindow() {
    stopClip();
}

void GdalWarpWindow::showWindow() {
    m_colour->setColourValue(static_cast<std::uint32_t>(m_settings.intValue("NoDataValue")));
    show();
    raise();
    activateWindow();
}

void GdalWarpWindow::setImageFile(const QString& file) {
    m_image->setText(file);
}

void GdalWarpWindow::setCutlineFile(const QString& file) {
    m_cutline->setText(file);
}

QString GdalWarpWindow::logText() const {
    return m_log->toPlainText();
}

QStringList GdalWarpWindow::missingPrograms() {
    QStringList missing;
    // Both programs are looked up and each one not found adds its name, so an empty list means
    // both are present.
    for (const char* program : {"gdalwarp", "gdal_translate"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            missing << QString::fromLatin1(program);
        }
    }
    return missing;
}

void GdalWarpWindow::startClip() {
    // A start while a clip runs, an image path that is not an existing file, or an empty cut line
    // field does nothing and shows no message.
    if (isClipping() || !QFileInfo(m_image->text()).isFile() || m_cutline->text().isEmpty()) {
        return;
    }
    const QStringList missing = missingPrograms();
    if (!missing.isEmpty()) {
        m_prompts.showInformation(QStringLiteral("找不到 GDAL 程序 %1，请安装 Debian 软件包 gdal-bin。")
                                      .arg(missing.join(QStringLiteral("、"))));
        return;
    }
    m_log->clear();
    // The button stays disabled until onEnded or stopClip turns it back on.
    m_clip->setEnabled(false);

    ClipOptions options;
    options.imageFile = m_image->text();
    options.cutlineFile = m_cutline->text();
    options.transparent = m_transparent->isChecked();
    const std::uint32_t colour = m_colour->colourValue();
    // Splits the 0x00BBGGRR value, taking red from the low byte and blue from the third byte.
    options.red = static_cast<std::uint8_t>(colour & 0xFF);
    options.green = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
    options.blue = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
    m_run = std::make_unique<ClipRun>(options);

    // The lines and the end cross to this thread as queued calls; the run never waits for the
    // window. Calls of an earlier run still in the queue are dropped.
    const BackgroundJob::Run job = m_clipJob->prepare();
    const auto post = [job](auto handler) { job.post(std::move(handler)); };
    // The worker gets a raw pointer while m_run keeps ownership; it is released only in onEnded,
    // after the end was posted, or in stopClip, after the job is stopped.
    ClipRun* run = m_run.get();
    const auto work = [this, run, post](const BackgroundJob::Run&) {
        QString output;
        QString error;
        bool cancelled = false;
        try {
            output = run->run(
                [this, post](const QString& line) { post([this, line] { m_log->appendPlainText(line); }); });
        } catch (const ClipCancelled&) {
            // A cancelled run ends with neither output nor error, and any other exception becomes
            // the sentence shown to the user.
            cancelled = true;
        } catch (const std::exception& e) {
            error = errorSentence(e);
        }
        // One end call is posted per run, whatever happened above.
        post([this, output, error, cancelled] { onEnded(output, error, cancelled); });
    };
    m_clipJob->launch(job, work);
}

void GdalWarpWindow::onEnded(const QString& outputFile, const QString& error, bool cancelled) {
    m_run.reset();  // the run has reported its end: its thread uses it no more
    m_clip->setEnabled(true);
    // An error is both logged and shown. A successful run opens the output file's folder, and a
    // cancelled one only re-enables the button.
    if (!error.isEmpty()) {
        m_log->appendPlainText(error);
        m_prompts.showInformation(error);
    } else if (!cancelled) {
        m_openFolder(QFileInfo(outputFile).absolutePath());
    }
    // Listeners get an empty name for both failure and cancellation.
    emit clipEnded(error.isEmpty() && !cancelled ? outputFile : QString());
}

// Without a run there is nothing to stop, so closing an idle window passes straight through.
void GdalWarpWindow::stopClip() {
    if (!m_run) {
        return;
    }
    // Ends the program this window started and removes the unfinished files.
    m_run->cancel();
    // cancel comes before stop, so the joined thread has already been told to end when the window
    // waits for it.
    m_clipJob->stop();
    m_run.reset();
    // This path emits no clipEnded itself.
    m_clip->setEnabled(true);
}

void GdalWarpWindow::closeEvent(QCloseEvent* event) {
    stopClip();
    try {
        // The colour is saved even when nothing was clipped; a failed write is reported but does
        // not keep the window open.
        m_settings.setText("NoDataValue", QString::number(m_colour->colourValue()));
    } catch (const Error& e) {
        m_prompts.showInformation(errorSentence(e));
    }
    event->accept();
}

void GdalWarpWindow::chooseImage() {
    // Starts in the folder stored as CombineImageOutPutDir, the same setting the merge window uses
    // for its output.
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("地图文件"),
                                                      m_settings.text("CombineImageOutPutDir"), kImageFilter);
    if (!file.isEmpty()) {
        m_image->setText(file);
    }
}

void GdalWarpWindow::chooseCutline() {
    // Starts in the image's folder when an image is set, and otherwise leaves the start folder to
    // the dialog.
    const QString start = m_image->text().isEmpty() ? QString() : QFileInfo(m_image->text()).absolutePath();
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("裁剪线"), start, kCutlineFilter);
    if (!file.isEmpty()) {
        m_cutline->setText(file);
    }
}

}  // namespace korvane
