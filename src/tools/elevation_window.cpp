/*
 * ElevationWindow shows the elevation profile of the route that the `routePoints` callback
 * supplies. Changing the sample count or the travel mode calls computeProfile. computeProfile
 * waits for any earlier worker thread, then starts a new one that asks the Google route and
 * elevation service and queues the answer back to the GUI thread. onProfileText ignores answers
 * from older runs, plots the latest one and emits profileFinished; a lambda connected to that
 * signal shows any error. The plotted samples in m_result are what save (KML or spreadsheet) and
 * copyPositions (an encoded polyline on the clipboard) use, and both do nothing while m_result is
 * empty.
 */
#include "tools/elevation_window.h"

#include <algorithm>

#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMenuBar>
#include <QPointer>
#include <QSpinBox>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include "config/settings.h"
#include "core/error.h"
#include "io/atomic_file_writer.h"
#include "io/spreadsheet_writer.h"
#include "places/route_elevation.h"
#include "places/web_service_client.h"
#include "widgets/user_prompts.h"

namespace korvane {
namespace {

// One colour is used for both the fill and the border of the area series.
const QColor kSeriesColour(0x00, 0x80, 0xC0);

}  // namespace

ElevationWindow::ElevationWindow(Settings& settings, UserPrompts& prompts, ServiceHosts hosts,
                                 RoutePoints routePoints, QWidget* parent)
    : QMainWindow(parent),
      m_settings(settings),
      m_prompts(prompts),
      m_hosts(std::move(hosts)),
      m_routePoints(std::move(routePoints)) {
    // This keeps the window top-level even when it is given a parent.
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("路线和高程提取"));

    auto* left = new QWidget;
    left->setFixedWidth(260);
    auto* leftLayout = new QVBoxLayout(left);
    auto* form = new QFormLayout;
    m_samples = new QSpinBox;
    // The request covers 2 to 512 sample points and starts at 128; the arrows move in steps of 10.
    m_samples->setRange(2, 512);
    m_samples->setSingleStep(10);
    m_samples->setValue(128);
    form->addRow(QStringLiteral("采样点数"), m_samples);
    m_travelMode = new QComboBox;
    m_travelMode->addItems(
        {QStringLiteral("直线"), QStringLiteral("步行"), QStringLiteral("驾车"), QStringLiteral("火车")});
    // The window starts on the third of the four modes. Its index is what travelModeWord receives.
    m_travelMode->setCurrentIndex(2);
    form->addRow(QStringLiteral("连线模式"), m_travelMode);
    leftLayout->addLayout(form);
    m_length = new QLabel;
    m_length->setFrameShape(QFrame::Panel);
    m_length->setFrameShadow(QFrame::Sunken);
    leftLayout->addWidget(m_length);
    m_list = new QTreeWidget;
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHeaderLabels(
        {QStringLiteral("序号"), QStringLiteral("经度"), QStringLiteral("纬度"), QStringLiteral("高程(米)")});
    // These are the pixel widths of the four header columns, in header order; together they fit
    // inside the fixed 260-pixel left column.
    const int widths[] = {36, 73, 72, 58};
    for (int column = 0; column < 4; ++column) {
        m_list->setColumnWidth(column, widths[column]);
    }
    // A stretch of 1 lets the table take the height left under the form and the length label.
    leftLayout->addWidget(m_list, 1);

    m_chart = new QChart;
    m_chart->legend()->hide();
    m_chartView = new QChartView(m_chart);
    m_chartView->setMinimumHeight(200);
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->hide();  // shown with the first result

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(left);
    splitter->addWidget(m_chartView);
    // The left column has a fixed width, so giving the chart stretch 1 hands it all extra width.
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);
    buildMenus();

    // Every change of either control starts a new request. The constructor itself requests
    // nothing.
    connect(m_samples, &QSpinBox::valueChanged, this, [this] { computeProfile(); });
    connect(m_travelMode, &QComboBox::currentIndexChanged, this, [this] { computeProfile(); });
    // Successful runs emit an empty string, so only failures reach the user. This includes the
    // message for too few route points.
    connect(this, &ElevationWindow::profileFinished, this, [this](const QString& error) {
        if (!error.isEmpty()) {
            m_prompts.showError(error);
        }
    });
}

// Waiting here keeps the thread object from being destroyed while joinable. Any reply the thread
// has already queued is dropped by the QPointer check.
ElevationWindow::~ElevationWindow() {
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void ElevationWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    QAction* saveAction = file->addAction(QStringLiteral("保存"), this, &ElevationWindow::save);
    saveAction->setObjectName("actSave");
    file->addSeparator();
    file->addAction(QStringLiteral("退出"), this, &QWidget::close);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("编辑(&E)"));
    QAction* copy = edit->addAction(QStringLiteral("复制"), this, &ElevationWindow::copyPositions);
    copy->setObjectName("actCopy");
    QMenu* help = menuBar()->addMenu(QStringLiteral("?"));
    help->addAction(QStringLiteral("帮助"), this, [this] {
        m_prompts.showInformation(QStringLiteral(
            "在地图上画一条线（或多边形），再选择采样点数和连线模式，即可得到沿线的高程剖面。\n"
            "路线和高程服务需要设置中的谷歌地图密钥 GoogleMapsKey。"));
    });
}

void ElevationWindow::computeProfile() {
    // A missing callback counts as no points, which fails the two-point check below.
    const LatLngList points = m_routePoints ? m_routePoints() : LatLngList{};
    // This early return emits synchronously and leaves m_runId unchanged. An earlier run's queued
    // answer can therefore still be plotted.
    if (points.size() < 2) {
        emit profileFinished(QStringLiteral("请先在地图上画出一条线或一个区域（至少两个点）。"));
        return;
    }
    // The join happens on the GUI thread, so a new request blocks until the previous one has
    // finished.
    if (m_worker.joinable()) {
        m_worker.join();
    }
    // Each request is tagged with a new run number. onProfileText compares it with m_runId, so
    // only the last request started is shown.
    const int runId = ++m_runId;
    // Settings and widget values are read here, on the GUI thread. They are captured by value, so
    // the worker touches neither Settings nor any widget.
    const HttpClientOptions options = WebServiceClient::optionsFromSettings(m_settings);
    const QString key = m_settings.text("GoogleMapsKey");
    const QString mode = travelModeWord(m_travelMode->currentIndex());
    const int samples = m_samples->value();
    QPointer<ElevationWindow> self(this);
    m_worker = std::thread([self, runId, options, key, mode, samples, points, hosts = m_hosts] {
        QString text;
        QString error;
        try {
            WebServiceClient client(options);
            GoogleRouteElevation service(client, hosts, key);
            // The same GoogleRouteElevation object fills both service parameters.
            text = elevationProfileText(points, mode, samples, service, service);
        } catch (const Error& e) {
            error = QString::fromStdString(e.what());
        } catch (const std::exception& e) {
            error = QString::fromStdString(e.what());
        }
        // The window waits for this thread before it goes, so `self` is alive here.
        QMetaObject::invokeMethod(
            self.data(),
            [self, runId, text, error] {
                if (self) {
                    self->onProfileText(runId, text, error);
                }
            },
            Qt::QueuedConnection);
    });
}

void ElevationWindow::onProfileText(int runId, const QString& text, const QString& error) {
    // After a join, an older thread has ended, but its posted call can still be waiting in the
    // event queue; this check discards it.
    if (runId != m_runId) {
        return;  // a newer request replaces this one
    }
    // An error, or an empty text, leaves the previous list and chart in place. profileFinished is
    // still emitted.
    if (error.isEmpty() && !text.isEmpty()) {
        plotElevation(text);
    }
    emit profileFinished(error);
}

void ElevationWindow::plotElevation(const QString& text) {
    ElevationResult result = parseElevationText(text);
    // When the result carries no length, the label keeps its previous text.
    if (result.lengthText) {
        m_length->setText(*result.lengthText);
    }
    // The new samples replace the old ones. save and copyPositions use only m_result.
    m_result = std::move(result.samples);

    m_list->clear();
    QList<QTreeWidgetItem*> rows;
    for (std::size_t i = 0; i < m_result.size(); ++i) {
        const ElevationSample& s = m_result[i];
        // Rows are numbered from 1; longitude and latitude get 6 decimals and elevation 2. For
        // example, the first sample shows as "1".
        rows << new QTreeWidgetItem({QString::number(i + 1), QString::number(s.lng, 'f', 6),
                                     QString::number(s.lat, 'f', 6), QString::number(s.elevation, 'f', 2)});
    }
    m_list->addTopLevelItems(rows);

    // The chart's points go by ascending X, the longitude.
    std::vector<QPointF> points;
    for (const ElevationSample& s : m_result) {
        points.emplace_back(s.lng, s.elevation);
    }
    // A stable sort keeps samples that share a longitude in route order.
    std::stable_sort(points.begin(), points.end(),
                     [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    // removeAllSeries deletes the old series. The axes are removed and deleted one by one so that
    // each plot gets fresh axes.
    m_chart->removeAllSeries();
    for (QAbstractAxis* axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }
    auto* upper = new QLineSeries;
    for (const QPointF& p : points) {
        upper->append(p);
    }
    auto* area = new QAreaSeries(upper);
    // Parenting the line to the area series means it is deleted together with that series.
    upper->setParent(area);
    area->setColor(kSeriesColour);
    area->setBorderColor(kSeriesColour);
    m_chart->addSeries(area);
    auto* x = new QValueAxis;
    auto* y = new QValueAxis;
    y->setTitleText(QStringLiteral("高程（米）"));
    // With no samples, both axes keep their default ranges.
    if (!points.empty()) {
        const auto [low, high] = std::minmax_element(
            points.begin(), points.end(), [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        // After sorting, the first and last points hold the smallest and largest longitude.
        x->setRange(points.front().x(), points.back().x());
        // The Y axis runs from zero, or from the lowest elevation when that is below zero, up to
        // one above the highest. For example, elevations 40 to 120 give 0 to 121, and all-zero
        // samples give 0 to 1, a range that is not empty.
        y->setRange(std::min(0.0, low->y()), high->y() + 1);
    }
    m_chart->addAxis(x, Qt::AlignBottom);
    m_chart->addAxis(y, Qt::AlignLeft);
    area->attachAxis(x);
    area->attachAxis(y);
    // The X axis is hidden, but it stays attached so the series is still scaled by it.
    x->hide();
    m_chartView->show();
}

void ElevationWindow::saveTo(const QString& fileName, CoordType type) const {
    // The suffix comparison ignores case, so "route.KML" is written as KML. Any other name, with
    // or without a suffix, becomes a spreadsheet.
    if (QFileInfo(fileName).suffix().compare("kml", Qt::CaseInsensitive) == 0) {
        const QByteArray kml =
            "\xEF\xBB\xBF" + elevationKml(m_result, type, QFileInfo(fileName).fileName()).toUtf8();
        writeFileAtomically(fileName, kml);
        return;
    }
    SpreadsheetWriter sheet(fileName);
    const auto toCells = [](const QStringList& texts) {
        std::vector<SpreadsheetWriter::Cell> cells;
        for (const QString& text : texts) {
            cells.emplace_back(text.toStdString());
        }
        return cells;
    };
    sheet.addRow(toCells(elevationSheetHeader(type)));
    for (std::size_t i = 0; i < m_result.size(); ++i) {
        // The zero-based index goes to elevationSheetRow, which decides how the row is numbered.
        sheet.addRow(toCells(elevationSheetRow(m_result[i], static_cast<int>(i), type)));
    }
    // Nothing is complete until commit. A throw from any earlier row leaves the commit undone.
    sheet.commit();
}

void ElevationWindow::save() {
    // With nothing plotted, the menu item does nothing and no dialog opens.
    if (m_result.empty()) {
        return;
    }
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("Excel 文件(*.xlsx)"), QStringLiteral("Google Earth (*.kml)")});
    dialog.selectNameFilter(QStringLiteral("Google Earth (*.kml)"));
    dialog.setDefaultSuffix("kml");
    auto* types = new QComboBox;
    for (CoordType type : {CoordType::Gps, CoordType::Baidu, CoordType::Google}) {
        types->addItem(QString::fromUtf8(coordTypeCaption(type).data(),
                                         static_cast<qsizetype>(coordTypeCaption(type).size())));
    }
    // The non-native dialog is what lays itself out in a QGridLayout that can take the extra row.
    // If the cast fails, the combo stays hidden and its index stays 0.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (auto* layout = qobject_cast<QGridLayout*>(dialog.layout())) {
        layout->addWidget(new QLabel(QStringLiteral("坐标类型(&C)：")), layout->rowCount(), 0);
        // The label goes in a new row, and the combo in column 1 of that same row.
        layout->addWidget(types, layout->rowCount() - 1, 1);
    }
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        // A file name typed without an extension gets the suffix of the filter chosen last.
        dialog.setDefaultSuffix(filter.contains("kml") ? "kml" : "xlsx");
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    // Only Error is caught and shown. Any other exception leaves this slot.
    try {
        saveTo(dialog.selectedFiles().front(), static_cast<CoordType>(types->currentIndex()));
    } catch (const Error& e) {
        m_prompts.showError(QString::fromStdString(e.what()));
    }
}

void ElevationWindow::copyPositions() {
    if (!m_result.empty()) {
        // The clipboard gets the encoded polyline of the plotted samples, not the route points
        // given to computeProfile.
        QApplication::clipboard()->setText(elevationEncodedPolyline(m_result));
    }
}

}  // namespace korvane
