/*
 * Runs the floating GPS panel. The toggle action shows the panel over the map's top right corner.
 * Its buttons edit the stored port settings and start or stop a receiver, which is made on the
 * first start and kept after stop. Each fix the receiver sends passes the filter before it moves
 * the navigation marker and fills the status line. The close label only unchecks the toggle.
 */
#include "gui/gps/gps_panel.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/settings.h"
#include "gps/gps_receiver.h"
#include "gps/serial_port_settings.h"
#include "gui/mapview/map_commands.h"
#include "gui/mapview/map_view.h"
#include "gui/gps/serial_port_dialog.h"
#include "gui/widgets/user_prompts.h"

namespace korvane {
namespace {

constexpr int kMargin = 12;
// Below the map's own controls in its top right corner.
constexpr int kTopMargin = 60;

}  // namespace

GpsPanel::GpsPanel(Settings& settings, UserPrompts& prompts, MapView* map, QAction* toggle,
                   MapTypeSource currentMap, QWidget* parent, GpsFixFilter::Clock clock)
    : QFrame(parent),
      m_settings(settings),
      m_prompts(prompts),
      m_map(map),
      m_toggle(toggle),
      m_currentMap(std::move(currentMap)),
      m_filter(std::move(clock)) {
    setObjectName("pnlGPSNavigation");
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);

    auto* title = new QLabel(QStringLiteral("GPS定位"), this);
    m_close = new QLabel(QStringLiteral("X"), this);
    m_close->setObjectName("lblCloseNav");
    m_close->setCursor(Qt::PointingHandCursor);
    // Mouse releases on the close label reach eventFilter, which turns them into unchecking the
    // toggle.
    m_close->installEventFilter(this);
    auto* header = new QHBoxLayout;
    header->addWidget(title);
    header->addStretch();
    header->addWidget(m_close);

    m_settingsButton = new QPushButton(QStringLiteral("设置"), this);
    m_settingsButton->setObjectName("btnComSetting");
    m_startButton = new QPushButton(QStringLiteral("开始"), this);
    m_startButton->setObjectName("btnStartGPS");
    m_stopButton = new QPushButton(QStringLiteral("停止"), this);
    m_stopButton->setObjectName("btnStopGPS");
    m_stopButton->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_settingsButton);
    buttons->addWidget(m_startButton);
    buttons->addWidget(m_stopButton);

    m_status = new QLabel(QStringLiteral("未开始"), this);
    m_status->setObjectName("lblGPSStatus");
    m_status->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(buttons);
    layout->addWidget(m_status);
    setFixedWidth(260);

    connect(m_settingsButton, &QPushButton::clicked, this, &GpsPanel::editSettings);
    connect(m_startButton, &QPushButton::clicked, this, &GpsPanel::start);
    connect(m_stopButton, &QPushButton::clicked, this, &GpsPanel::stop);

    // The panel is shown only through the toggle: each check re-places it over the map and raises
    // it above the map.
    m_toggle->setCheckable(true);
    connect(m_toggle, &QAction::toggled, this, [this](bool on) {
        setVisible(on);
        if (on) {
            placeOverMap();
            raise();
        }
    });
    hide();
}

GpsPanel::~GpsPanel() = default;

void GpsPanel::editSettings() {
    // Starts from the stored values and writes back only when the dialog is accepted, so Cancel
    // leaves the settings as they were.
    SerialPortDialog dialog(SerialPortSettings::load(m_settings), this);
    if (dialog.exec() == QDialog::Accepted) {
        dialog.values().save(m_settings);
    }
}

void GpsPanel::start() {
    const SerialPortSettings port = SerialPortSettings::load(m_settings);
    // With no port chosen, or on a Baidu map, the method returns before the buttons change.
    if (port.portName.isEmpty()) {
        m_prompts.showError(QStringLiteral("计算上未发现任何GPS设备。"));
        return;
    }
    if (isBaiduMap(m_currentMap())) {
        m_prompts.showInformation(QStringLiteral("百度地图不支持导航，请切换到其他地图。"));
        return;
    }
    m_stopButton->show();
    m_startButton->hide();
    m_settingsButton->setEnabled(false);
    // The receiver is made once and kept, so fixReceived is connected to showFix only once however
    // often start runs.
    if (!m_receiver) {
        m_receiver = std::make_unique<GpsReceiver>(std::make_unique<NmeaRecorder>());
        connect(m_receiver.get(), &GpsReceiver::fixReceived, this, &GpsPanel::showFix);
    }
    if (m_receiver->start(port)) {
        setStatus(QStringLiteral("正在接收 %1 的数据…").arg(port.portName));
    } else {
        setStatus(QStringLiteral("串口 %1 无法打开：%2").arg(port.portName, m_receiver->errorString()));
        m_prompts.showInformation(QStringLiteral("无法打开串口！"));
    }
    // Runs whether or not the port opened, so the marker of an earlier run is taken off the map
    // either way.
    m_map->runJavaScript(mapcommands::clearNavigationMarker());
}

void GpsPanel::stop() {
    m_stopButton->hide();
    m_startButton->show();
    m_settingsButton->setEnabled(true);
    // A stop before any start finds no receiver, and the receiver object is kept for the next
    // start.
    if (m_receiver) {
        m_receiver->stop();
    }
    setStatus(QStringLiteral("已停止"));
}

void GpsPanel::showFix(const GpxWaypoint& wpt) {
    // The filter is given the map type shown now; when it returns nothing, the marker and the
    // status stay as they were.
    const std::optional<NavigationFix> fix = m_filter.accept(wpt, m_currentMap());
    if (!fix) {
        return;
    }
    // The page reads the time as an ISO text, whatever the user's locale.
    m_map->runJavaScript(mapcommands::addNavigationMarker(fix->latitude, fix->longitude, fix->satellites,
                                                          fix->altitude, fix->time.toString(Qt::ISODate),
                                                          QString()));
    // One item a line: the panel is narrow, and a wrapped line would split the satellite count.
    setStatus(QStringLiteral("%1\n%2, %3\n卫星 %4 颗")
                  .arg(fix->time.toString(QStringLiteral("HH:mm:ss")))
                  .arg(wpt.latitude, 0, 'f', 6)
                  .arg(wpt.longitude, 0, 'f', 6)
                  .arg(wpt.sat));
}

bool GpsPanel::eventFilter(QObject* watched, QEvent* event) {
    // Only the close label's mouse release is taken; unchecking the toggle hides the panel through
    // the toggled handler.
    if (watched == m_close && event->type() == QEvent::MouseButtonRelease) {
        m_toggle->setChecked(false);  // the receiver keeps running
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void GpsPanel::setStatus(const QString& text) {
    m_status->setText(text);
    // A longer text takes more lines: the panel grows downward, its top right corner stays.
    const QRect before = geometry();
    // Example: a panel at x 500 and 260 wide has right edge 759, and after adjustSize it moves to
    // 759 - 260 + 1 = 500, so only its height changes.
    adjustSize();
    move(before.right() - width() + 1, before.top());
}

void GpsPanel::placeOverMap() {
    // Sized first, so that width() below is the panel's real width.
    adjustSize();
    if (m_map == nullptr || parentWidget() == nullptr) {
        return;
    }
    // The point one panel width plus 12 pixels left of the map's right edge and 60 down, in map
    // coordinates, is mapped into the parent's; e.g. a 1000-wide map and a 260-wide panel give x
    // 728 before mapping.
    const QPoint topRight =
        m_map->mapTo(parentWidget(), QPoint(m_map->width() - width() - kMargin, kTopMargin));
    // Clamped to 0, so a map narrower than the panel does not push the panel past the parent's
    // left or top edge.
    move(std::max(0, topRight.x()), std::max(0, topRight.y()));
}

}  // namespace korvane
