// The "GPS定位" panel in the main window: showing and hiding it, its buttons' states and
// messages, its port dialog, and a receiver on a pseudo-terminal moving the page's navigation
// marker.
#include <QtTest>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include "config/settings.h"
#include "core/datum.h"
#include "support/fake_prompts.h"
#include "gps/gps_receiver.h"
#include "gps/serial_port_settings.h"
#include "gui/gps/gps_panel.h"
#include "gui/shell/main_window.h"
#include "gui/mapview/map_view.h"
#include "gui/gps/serial_port_dialog.h"
#include "platform/secret_store.h"
#include "tasks/engine_context.h"

using namespace korvane;

namespace {

// Wraps `body` as an NMEA 0183 sentence: "$", the body, "*", then the XOR of every character as
// two uppercase hex digits, then CR LF. For example, "AB" gives 0x41 ^ 0x42 = 0x03, so the result
// is "$AB*03\r\n"; rightJustified supplies the leading zero that QString::number would drop.
QString withChecksum(const QString& body) {
    int sum = 0;
    for (QChar c : body) {
        sum ^= c.unicode();
    }
    return QStringLiteral("$%1*%2\r\n").arg(body, QString::number(sum, 16).rightJustified(2, u'0').toUpper());
}

}  // namespace

// QtTest runs these slots in declaration order against one main window, one engine and one
// pseudo-terminal made in initTestCase, so port settings and panel visibility carry over from one
// test to the next.
class GpsPanelTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<EngineContext> m_engine;
    testutil::FakePrompts m_prompts;
    // Declared after the engine and the prompts it is built from, so destroying members in reverse
    // order ends the window before them.
    std::unique_ptr<MainWindow> m_window;
    // Not owned: the panel is looked up by object name inside m_window and lives as long as it.
    GpsPanel* m_panel = nullptr;
    // Both ends of the pseudo-terminal stay -1 until openpty fills them. The test writes to the
    // master, and the panel's receiver opens the slave by its name.
    int m_master = -1;
    int m_slave = -1;
    QString m_ptyName;

    QPushButton* button(const char* name) const { return m_panel->findChild<QPushButton*>(name); }

    // Only the port name is set; the other fields keep SerialPortSettings' defaults. The record
    // goes into the shared engine settings, which the panel reads when Start is clicked.
    void setPort(const QString& name) {
        SerialPortSettings port;
        port.portName = name;
        port.save(m_engine->settings());
    }

private slots:
    // Raw mode keeps the terminal from echoing or rewriting bytes, so the CR LF of each sentence
    // reaches the reader unchanged. openpty returns 0 on success and writes the slave's device
    // path into `name`.
    void initTestCase() {
        char name[256] = {};
        termios raw{};
        cfmakeraw(&raw);
        QCOMPARE(openpty(&m_master, &m_slave, name, &raw, nullptr), 0);
        m_ptyName = QString::fromLocal8Bit(name);

        // The settings are built from an empty path with an in-memory secret store, so the window
        // runs on settings held only in memory for this run.
        m_engine = std::make_unique<EngineContext>(
            std::make_unique<Settings>(QString(), makeMemorySecretStore()), EngineContext::ProblemReporter());
        m_engine->settings().setText("OutPutDirectory", m_dir.path() + "/tiles");
        // A Google road map is chosen because the panel refuses Baidu maps (see
        // aBaiduMapIsNotFollowed), and the marker check expects GCJ-02 coordinates.
        m_engine->settings().setText("MapTypeIndex", QString::number(ordinal(MapType::GoogleRoadMap)));
        // The current-place bar stays off: it would send the centre to the geocoding services.
        m_engine->settings().setText("ShowCurrentLocationBar", "false");
        m_window = std::make_unique<MainWindow>(*m_engine, m_dir.path() + "/runtime", &m_prompts);
        m_window->resize(1000, 700);
        m_window->show();
        // The panel is looked up only after the map page has loaded, with up to 30 s allowed.
        QSignalSpy loaded(m_window->mapView(), &MapView::pageLoaded);
        QVERIFY(loaded.wait(30000));
        m_panel = m_window->findChild<GpsPanel*>("pnlGPSNavigation");
        QVERIFY(m_panel != nullptr);
    }

    // The window is destroyed first, while the pseudo-terminal's descriptors are still open, and
    // then both ends are closed.
    void cleanupTestCase() {
        m_window.reset();
        ::close(m_master);
        ::close(m_slave);
    }

    // Each test starts with an empty prompt record, so a QCOMPARE on `calls` sees only that test's
    // messages.
    void init() { m_prompts = testutil::FakePrompts(); }

    void theMenuEntryAndTheCloseLabelShowAndHideThePanel() {
        QAction* action = m_window->action("actGPSNavigation");
        QVERIFY(action->isEnabled());
        QVERIFY(action->isCheckable());
        QVERIFY(!m_panel->isVisible());
        action->trigger();
        QVERIFY(action->isChecked());
        QVERIFY(m_panel->isVisible());
        QVERIFY(m_panel->geometry().intersects(m_window->mapView()->geometry()));
        QTest::mouseClick(m_panel->findChild<QLabel*>("lblCloseNav"), Qt::LeftButton);
        QVERIFY(!action->isChecked());
        QVERIFY(!m_panel->isVisible());
        action->trigger();
        // The panel is left shown for the tests that follow.
        QVERIFY(m_panel->isVisible());
    }

    void startWithoutAPortSaysNoDeviceWasFound() {
        setPort(QString());
        QTest::mouseClick(button("btnStartGPS"), Qt::LeftButton);
        QCOMPARE(m_prompts.calls, QStringList{QStringLiteral("error:计算上未发现任何GPS设备。")});
        QVERIFY(!button("btnStartGPS")->isHidden());
        QVERIFY(button("btnStopGPS")->isHidden());
        // With no port named, no receiver object is created at all.
        QVERIFY(m_panel->receiver() == nullptr);
    }

    void aPortThatCannotOpenIsReportedInPlainWords() {
        setPort(m_dir.path() + "/no-such-port");
        QTest::mouseClick(button("btnStartGPS"), Qt::LeftButton);
        QCOMPARE(m_prompts.calls, QStringList{QStringLiteral("info:无法打开串口！")});
        // Unlike the empty-port case, a receiver is created here but not connected. The panel
        // stays in its running state until Stop is clicked, with the settings button disabled.
        QVERIFY(!m_panel->receiver()->connected());
        QVERIFY(m_panel->statusLabel()->text().contains("no-such-port"));
        QVERIFY(!button("btnStopGPS")->isHidden());
        QVERIFY(!button("btnComSetting")->isEnabled());
        QTest::mouseClick(button("btnStopGPS"), Qt::LeftButton);
        QVERIFY(!button("btnStartGPS")->isHidden());
        QVERIFY(button("btnStopGPS")->isHidden());
        QVERIFY(button("btnComSetting")->isEnabled());
    }

    void theDialogEditsTheSixPortSettings() {
        SerialPortSettings current;
        current.portName = "ttyS7";
        current.baudRate = 38400;
        current.parity = "odd";
        SerialPortDialog dialog(current);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("设置"));
        auto* form = dialog.findChild<QFormLayout*>();
        QStringList rows;
        for (int i = 0; i < form->rowCount(); ++i) {
            rows << qobject_cast<QLabel*>(form->itemAt(i, QFormLayout::LabelRole)->widget())->text();
        }
        QCOMPARE(rows, (QStringList{"端口", "波特率", "数据位", "停止位", "奇偶性", "流控制"}));
        QCOMPARE(dialog.findChild<QPushButton*>("btnOK")->text(), QStringLiteral("确定"));
        QCOMPARE(dialog.findChild<QPushButton*>("btnCancel")->text(), QStringLiteral("取消"));
        QCOMPARE(dialog.values(), current);
        // A pseudo-terminal (a virtual serial port) is offered beside the system's ports and
        // the stored one.
        QVERIFY(pseudoTerminalPorts().contains(m_ptyName));
        QVERIFY(dialog.portBox()->findText(m_ptyName) >= 0);
        QVERIFY(dialog.portBox()->findText("ttyS7") >= 0);

        dialog.portBox()->setCurrentText(m_ptyName);
        // Index 2 of the stop-bits list and index 1 of the flow-control list are expected to read
        // back as "2" and "hardware".
        dialog.findChild<QComboBox*>("cbStopBits")->setCurrentIndex(2);
        dialog.findChild<QComboBox*>("cbFlowControl")->setCurrentIndex(1);
        SerialPortSettings expected = current;
        expected.portName = m_ptyName;
        expected.stopBits = "2";
        expected.flowControl = "hardware";
        QCOMPARE(dialog.values(), expected);
        expected.save(m_engine->settings());
        // Saving and loading the settings gives back the same six values.
        QCOMPARE(SerialPortSettings::load(m_engine->settings()), expected);
    }

    void pseudoTerminalsAreListedInNumberOrder() {
        QTemporaryDir folder;
        for (const char* name : {"10", "9", "ptmx", "x1", "0"}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Only numeric names are listed, and they are sorted by value rather than as text: 0, 9,
        // 10 and not 0, 10, 9. "ptmx" and "x1" are left out.
        QCOMPARE(pseudoTerminalPorts(folder.path()),
                 (QStringList{folder.filePath("0"), folder.filePath("9"), folder.filePath("10")}));
        QVERIFY(pseudoTerminalPorts(folder.filePath("missing")).isEmpty());
    }

    void aBaiduMapIsNotFollowed() {
        setPort(m_ptyName);
        QAction toggle;
        // A separate panel whose map-type callback always answers Baidu; start() refuses before it
        // creates any receiver.
        GpsPanel panel(
            m_engine->settings(), m_prompts, nullptr, &toggle, [] { return MapType::BaiduRoadMap; }, nullptr);
        panel.start();
        QCOMPARE(m_prompts.calls, QStringList{QStringLiteral("info:百度地图不支持导航，请切换到其他地图。")});
        QVERIFY(panel.receiver() == nullptr);
        QVERIFY(!panel.findChild<QPushButton*>("btnStartGPS")->isHidden());
        QVERIFY(panel.findChild<QPushButton*>("btnStopGPS")->isHidden());
    }

    void fixesFromThePortMoveTheNavigationMarker() {
        setPort(m_ptyName);
        QTest::mouseClick(button("btnStartGPS"), Qt::LeftButton);
        QVERIFY2(m_prompts.calls.isEmpty(), qPrintable(m_prompts.calls.join('\n')));
        QVERIFY(m_panel->receiver()->connected());

        // In the GGA sentence, 3954.000 N means 39° 54′ = 39.9 and 11624.000 E means 116° 24′ =
        // 116.4. The eighth field, 08, is the satellite count.
        const QByteArray data = (withChecksum("GPGSV,1,1,01,01,40,083,46") +
                                 withChecksum("GPGGA,123519,3954.000,N,11624.000,E,1,08,0.9,45.4,M,-8.0,M,,"))
                                    .toLatin1();
        // Each byte is written on its own, so sentences can reach the receiver split across
        // several reads.
        for (char c : data) {
            QCOMPARE(::write(m_master, &c, 1), 1);
        }
        MapView* map = m_window->mapView();
        QString point;
        // The assignment inside the condition keeps the last value read, and the page is polled
        // for up to 10 s until the marker has a point.
        QTRY_VERIFY_WITH_TIMEOUT(
            !(point = map->execJavaScript("vpx.previousPoint ? vpx.previousPoint.join(',') : ''")).isEmpty(),
            10000);
        // The page holds the point as longitude, latitude, in that order.
        const QStringList lngLat = point.split(',');
        QCOMPARE(lngLat.size(), 2);
        // A Google road map of China is drawn in GCJ-02.
        const LatLng expected = wgsToGcj(39.9, 116.4);
        QVERIFY2(qAbs(lngLat[0].toDouble() - expected.lng) < 1e-7, qPrintable(point));
        QVERIFY2(qAbs(lngLat[1].toDouble() - expected.lat) < 1e-7, qPrintable(point));
        // The "8" comes from the GGA satellite field 08.
        QVERIFY(m_panel->statusLabel()->text().contains(QStringLiteral("卫星 8 颗")));
        // Each line of the status fits the panel: nothing wraps, the satellite count stays whole.
        const QLabel* status = m_panel->statusLabel();
        for (const QString& line : status->text().split('\n')) {
            QVERIFY2(status->fontMetrics().horizontalAdvance(line) <= status->contentsRect().width(),
                     qPrintable(line));
        }

        QTest::mouseClick(button("btnStopGPS"), Qt::LeftButton);
        // Stop disconnects but keeps the receiver object, so receiver() is still valid here.
        QVERIFY(!m_panel->receiver()->connected());
        // A new start clears the marker and its track from the page.
        QTest::mouseClick(button("btnStartGPS"), Qt::LeftButton);
        // String(null) yields "null" once the restart has removed the previous point.
        QTRY_COMPARE_WITH_TIMEOUT(map->execJavaScript("String(vpx.previousPoint)"), QStringLiteral("null"),
                                  10000);
        QTest::mouseClick(button("btnStopGPS"), Qt::LeftButton);
    }
};

// QTEST_MAIN generates main(), which builds the application object and runs every private slot of
// GpsPanelTest.
QTEST_MAIN(GpsPanelTest)
#include "test_gps_panel.moc"
