/*
 * Runs the route-and-elevation window. The left side holds the sample count, the travel mode, the
 * route length and the sample list; the right side is a splitter with the map page above the
 * chart. Once setMapPage attaches a page, option changes and results go to it as scripts, and its
 * route requests come back through requestRoute; without a page, option changes recompute from
 * m_routePoints. startProfile asks the web service on a BackgroundJob, and onProfileText hands the
 * text to the page or straight to plotElevation, which fills m_result, the list and the chart.
 * Save, copy, delete and point-at-row all work on m_result.
 */
#include "gui/elevation/elevation_window.h"

#include <algorithm>

#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMenuBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include "config/settings.h"
#include "core/error.h"
#include "gui/elevation/elevation_chart_view.h"
#include "gui/mapview/map_commands.h"
#include "gui/widgets/background_job.h"
#include "gui/widgets/datum_save_dialog.h"
#include "gui/widgets/error_text.h"
#include "gui/widgets/user_prompts.h"
#include "io/atomic_file_writer.h"
#include "io/spreadsheet_writer.h"
#include "places/place_errors.h"
#include "places/route_elevation.h"
#include "services/web_service_client.h"
#include "services/web_services.h"

namespace korvane {
namespace {

const QColor kSeriesColour(0x00, 0x80, 0xC0);
// Both the chart's minimum height and its share of the right splitter when it first appears.
constexpr int kChartHeight = 200;

QString routeHint() {
    return QStringLiteral("点击地图添加拐点");
}

}  // namespace

ElevationWindow::ElevationWindow(Settings& settings, UserPrompts& prompts, ServiceHosts hosts,
                                 RoutePoints routePoints, QWidget* parent)
    : QMainWindow(parent),
      m_settings(settings),
      m_prompts(prompts),
      m_hosts(std::move(hosts)),
      m_routePoints(std::move(routePoints)),
      m_profiles(new BackgroundJob(this, BackgroundJob::Ending::Detach)) {
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("路线和高程提取"));

    auto* left = new QWidget;
    left->setFixedWidth(260);
    auto* leftLayout = new QVBoxLayout(left);
    auto* form = new QFormLayout;
    m_samples = new QSpinBox;
    // At least two samples are needed for a profile; the default is 128, changed in steps of 10.
    m_samples->setRange(2, 512);
    m_samples->setSingleStep(10);
    m_samples->setValue(128);
    form->addRow(QStringLiteral("采样点数"), m_samples);
    m_travelMode = new QComboBox;
    m_travelMode->addItems(
        {QStringLiteral("直线"), QStringLiteral("步行"), QStringLiteral("驾车"), QStringLiteral("火车")});
    // The travel mode is stored by index, and travelModeWord turns that index into the word sent
    // to the page or the service. The third entry is the default.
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
    // One fixed width per column for the four headers, in the same order.
    const int widths[] = {36, 73, 72, 58};
    for (int column = 0; column < 4; ++column) {
        m_list->setColumnWidth(column, widths[column]);
    }
    leftLayout->addWidget(m_list, 1);

    m_chart = new QChart;
    m_chart->legend()->hide();
    m_chartView = new ElevationChartView(m_chart);
    m_chartView->setMinimumHeight(kChartHeight);
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->hide();  // shown with the first result

    auto* right = new QSplitter(Qt::Vertical);
    right->addWidget(m_chartView);
    // m_right keeps this splitter; setMapPage and plotElevation cast it back to add the page and
    // to size the chart.
    m_right = right;
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);
    m_notice = new QLabel(routeHint());
    m_notice->setObjectName("routeNotice");
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusBar()->addWidget(m_notice, 1);
    statusBar()->setSizeGripEnabled(false);
    buildMenus();

    // With a page attached, the page owns the route and gets the new count. Without one, the
    // profile is recomputed directly from m_routePoints.
    connect(m_samples, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_runScript) {
            sendToPage(QStringLiteral("changeSamples(%1);").arg(value));
        } else {
            computeProfile();
        }
    });
    connect(m_travelMode, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_runScript) {
            sendToPage(QStringLiteral("changeTravelMode(\"%1\")").arg(travelModeWord(index)));
        } else {
            computeProfile();
        }
    });
    connect(m_chartView, &ElevationChartView::pointHovered, this, [this](int index) {
        // The chart reports indexes into its sorted points; m_chartOrder maps each one back to the
        // list row. The check covers a hover before any result or after a shorter one.
        if (index < 0 || static_cast<std::size_t>(index) >= m_chartOrder.size()) {
            return;
        }
        QTreeWidgetItem* row = m_list->topLevelItem(m_chartOrder[static_cast<std::size_t>(index)]);
        if (row != nullptr) {
            m_list->setCurrentItem(row);
            m_list->scrollToItem(row);
            m_list->setFocus();
        }
    });
    // Both a chart click and a list click mark the current row's sample on the map. For a chart
    // click, that row was set by the preceding hover.
    connect(m_chartView, &ElevationChartView::clicked, this, &ElevationWindow::pointAtSelectedRow);
    connect(m_list, &QTreeWidget::itemClicked, this, &ElevationWindow::pointAtSelectedRow);
}

ElevationWindow::~ElevationWindow() = default;

void ElevationWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    QAction* saveAction = file->addAction(QStringLiteral("保存"), this, &ElevationWindow::save);
    saveAction->setObjectName("actSave");
    file->addSeparator();
    file->addAction(QStringLiteral("退出"), this, &QWidget::close);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("编辑(&E)"));
    QAction* remove = edit->addAction(QStringLiteral("删除"), this, &ElevationWindow::deleteRoute);
    remove->setObjectName("actDelete");
    QAction* copy = edit->addAction(QStringLiteral("复制"), this, &ElevationWindow::copyPositions);
    copy->setObjectName("actCopy");
    QMenu* help = menuBar()->addMenu(QStringLiteral("?"));
    help->addAction(QStringLiteral("帮助"), this, [this] {
        m_prompts.showInformation(
            QStringLiteral("在地图上单击鼠标左键生成起始点和终点(2-10个)，拖动标注可重新获取路线。\n"
                           "路线和高程服务需要“设置”→“密钥”中的谷歌地图密钥 GoogleMapsKey。"));
    });
}

void ElevationWindow::setMapPage(QWidget* view, PageScript runScript) {
    m_runScript = std::move(runScript);
    // The page goes above the chart at index 0, and the stretch factors give all extra height to
    // the page.
    auto* right = static_cast<QSplitter*>(m_right);
    right->insertWidget(0, view);
    right->setStretchFactor(0, 1);
    right->setStretchFactor(1, 0);
}

void ElevationWindow::sendRouteOptions() {
    // The same two calls the option widgets send on change, here sent with the current values once
    // the page has loaded.
    sendToPage(QStringLiteral("changeSamples(%1);").arg(m_samples->value()));
    sendToPage(QStringLiteral("changeTravelMode(\"%1\")").arg(travelModeWord(m_travelMode->currentIndex())));
}

void ElevationWindow::sendToPage(const QString& code) {
    // Without a page the code is dropped, so every caller can send without checking first.
    if (m_runScript) {
        m_runScript(code);
    }
}

void ElevationWindow::computeProfile() {
    // An unset m_routePoints counts as no points, and it gets the same message as a line of one
    // point.
    const LatLngList points = m_routePoints ? m_routePoints() : LatLngList{};
    if (points.size() < 2) {
        finishProfile(QStringLiteral("请先在地图上画出一条线或一个区域（至少两个点）。"), false);
        return;
    }
    startProfile(points, travelModeWord(m_travelMode->currentIndex()), m_samples->value());
}

void ElevationWindow::requestRoute(const LatLngList& points, const QString& mode, int samples) {
    // Fewer than two points from the page are ignored quietly: no request and no message.
    if (points.size() >= 2) {
        startProfile(points, mode, samples);
    }
}

void ElevationWindow::startProfile(const LatLngList& points, const QString& mode, int samples) {
    const QString key = m_settings.text("GoogleMapsKey");
    // A key of only spaces counts as missing.
    if (key.trimmed().isEmpty()) {
        m_profiles->stop();  // an earlier request's answer no longer counts
        // Every click would ask again: the line says it, once, and no request goes out.
        finishProfile(QString::fromStdString(MissingKeyError("GoogleMapsKey", "路线和高程服务").what()),
                      true);
        return;
    }
    // A fresh transport is built per request from the current settings, so changed options apply
    // to the next request.
    const std::shared_ptr<ServiceTransport> transport = makeWebServices(webServiceOptions(m_settings));
    // A newer request replaces this one: its answer is dropped. The request holds copies only and
    // uses the window only in the answer it posts; the window never waits for it.
    const auto request = [this, transport, key, mode, samples, points,
                          hosts = m_hosts](const BackgroundJob::Run& run) {
        QString text;
        QString error;
        bool keyMissing = false;
        try {
            WebServiceClient client(transport);
            client.setCancelFlag(run.cancelFlag());
            GoogleRouteElevation service(client, hosts, key);
            text = elevationProfileText(points, mode, samples, service, service);
        } catch (const MissingKeyError& e) {
            error = QString::fromStdString(e.what());
            keyMissing = true;
        } catch (const Error& e) {
            error = QString::fromStdString(e.what());
        } catch (const std::exception& e) {
            error = QString::fromStdString(e.what());
        }
        // The answer is posted back for the window to handle; the job can drop it when a newer
        // request has replaced this one.
        run.post([this, text, error, keyMissing] { onProfileText(text, error, keyMissing); });
    };
    m_profiles->start(request);
}

void ElevationWindow::onProfileText(const QString& text, const QString& error, bool keyMissing) {
    // Empty text without an error draws nothing, but the request is still finished below.
    if (error.isEmpty() && !text.isEmpty()) {
        if (m_runScript) {
            // The page draws the route and hands the result back to plotElevation.
            sendToPage("showElevationResult(" + mapcommands::jsString(text) + ");");
        } else {
            plotElevation(text);
        }
    }
    finishProfile(error, keyMissing);
}

void ElevationWindow::finishProfile(const QString& error, bool keyMissing) {
    // A missing key stays in the status line, where the next click finds it. Any other outcome
    // restores the hint, and only a real error opens a dialog.
    if (keyMissing) {
        m_notice->setText(error);
    } else {
        m_notice->setText(routeHint());
        if (!error.isEmpty()) {
            m_prompts.showError(error);
        }
    }
    // The error is empty on success.
    emit profileFinished(error);
}

void ElevationWindow::plotElevation(const QString& text) {
    ElevationResult result = parseElevationText(text);
    // A result without a length text leaves the previous length shown.
    if (result.lengthText) {
        m_length->setText(*result.lengthText);
    }
    m_result = std::move(result.samples);

    m_list->clear();
    QList<QTreeWidgetItem*> rows;
    for (std::size_t i = 0; i < m_result.size(); ++i) {
        const ElevationSample& s = m_result[i];
        // Rows are numbered from 1 and list longitude before latitude, matching the headers. List
        // row i always holds m_result[i].
        rows << new QTreeWidgetItem({QString::number(i + 1), QString::number(s.lng, 'f', 6),
                                     QString::number(s.lat, 'f', 6), QString::number(s.elevation, 'f', 2)});
    }
    m_list->addTopLevelItems(rows);

    // The chart's points go by ascending X, the longitude.
    m_chartOrder.resize(m_result.size());
    for (std::size_t i = 0; i < m_result.size(); ++i) {
        m_chartOrder[i] = static_cast<int>(i);
    }
    // Stable sort keeps list order among equal longitudes. Example: longitudes [3, 1, 2] give the
    // order [1, 2, 0], so chart point 0 is list row 1.
    std::stable_sort(m_chartOrder.begin(), m_chartOrder.end(), [this](int a, int b) {
        return m_result[static_cast<std::size_t>(a)].lng < m_result[static_cast<std::size_t>(b)].lng;
    });
    std::vector<QPointF> points;
    for (const int i : m_chartOrder) {
        const ElevationSample& s = m_result[static_cast<std::size_t>(i)];
        points.emplace_back(s.lng, s.elevation);
    }
    // Series and axes from the last result are removed, and the axes deleted, so each plot starts
    // from an empty chart.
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
    // The line series is owned by the area, so it goes away with the area when the next plot
    // removes all series.
    upper->setParent(area);
    area->setColor(kSeriesColour);
    area->setBorderColor(kSeriesColour);
    m_chart->addSeries(area);
    auto* x = new QValueAxis;
    auto* y = new QValueAxis;
    y->setTitleText(QStringLiteral("高程（米）"));
    if (!points.empty()) {
        const auto [low, high] = std::minmax_element(
            points.begin(), points.end(), [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        // The points are sorted by longitude, so the first and last give the X range.
        x->setRange(points.front().x(), points.back().x());
        // The Y axis always includes 0, and the top is the highest elevation plus 1. Example:
        // elevations 120..450 give 0..451, and -5..450 give -5..451; all zeros give 0..1, never an
        // empty range.
        y->setRange(std::min(0.0, low->y()), high->y() + 1);
    }
    m_chart->addAxis(x, Qt::AlignBottom);
    m_chart->addAxis(y, Qt::AlignLeft);
    area->attachAxis(x);
    area->attachAxis(y);
    // The X axis is hidden but still maps values, so the cross can read longitudes.
    x->hide();
    m_chartView->setPoints(points);
    // Only the first result sizes the splitter. Example: a right side 700 px high gets 500 px for
    // the page and 200 px for the chart; at 300 px high both get 200.
    if (m_chartView->isHidden()) {
        m_chartView->show();
        auto* right = static_cast<QSplitter*>(m_right);
        if (right->count() > 1) {
            right->setSizes({qMax(right->height() - kChartHeight, kChartHeight), kChartHeight});
        }
    }
}

void ElevationWindow::pointAtSelectedRow() {
    // List rows are in m_result order, so the row index picks the sample. An empty or out-of-range
    // selection does nothing.
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row < 0 || static_cast<std::size_t>(row) >= m_result.size()) {
        return;
    }
    const ElevationSample& s = m_result[static_cast<std::size_t>(row)];
    // The page gets latitude first, then longitude, then elevation.
    sendToPage(QString::asprintf("addMouseMarker(%.6f,%.6f,%.2f)", static_cast<double>(s.lat),
                                 static_cast<double>(s.lng), static_cast<double>(s.elevation)));
}

void ElevationWindow::deleteRoute() {
    if (m_prompts.askYesNo(QStringLiteral("确定要删除地图上的路线和标注信息吗?"))) {
        sendToPage(QStringLiteral("clearAllOverlays();"));
    }
    // Either way the positions of the last result go to the clipboard, as the user may want them
    // after the route is gone from the map.
    QApplication::clipboard()->setText(elevationPositionsText(m_result));
}

void ElevationWindow::saveTo(const QString& fileName, Datum datum) const {
    // The suffix, in any case, decides the format: kml writes KML, and any other suffix writes a
    // spreadsheet.
    if (QFileInfo(fileName).suffix().compare("kml", Qt::CaseInsensitive) == 0) {
        writeFileAtomically(fileName, elevationKml(m_result, datum, QFileInfo(fileName).fileName()));
        return;
    }
    // The header row comes first, then one row per sample in list order.
    std::vector<QStringList> rows{elevationSheetHeader(datum)};
    for (std::size_t i = 0; i < m_result.size(); ++i) {
        rows.push_back(elevationSheetRow(m_result[i], static_cast<int>(i), datum));
    }
    writeSpreadsheet(fileName, rows);
}

void ElevationWindow::save() {
    // Nothing is offered for saving before a first result.
    if (m_result.empty()) {
        return;
    }
    DatumSaveDialog dialog(QStringLiteral("dlgSaveElevation"),
                           {{QStringLiteral("Excel 文件(*.xlsx)"), QStringLiteral("xlsx")},
                            {QStringLiteral("Google Earth (*.kml)"), QStringLiteral("kml")}},
                           1, Datum::Wgs84, this);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    try {
        saveTo(dialog.selectedFiles().front(), dialog.datum());
    } catch (const Error& e) {
        m_prompts.showError(errorSentence(e));
    }
}

void ElevationWindow::copyPositions() {
    if (!m_result.empty()) {
        // The clipboard gets an encoded polyline here, while deleteRoute copies the positions text
        // instead. With no result, the clipboard is left alone.
        QApplication::clipboard()->setText(elevationEncodedPolyline(m_result));
    }
}

}  // namespace korvane
