// Choosing a region in the main window end to end: typing "海淀" in the region panel picks the
// district, the map draws its stored outline and reports it back, and that outline becomes the
// download area with a task name led by the region.
#include <QtTest>

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include "config/settings.h"
#include "core/area.h"
#include "support/fake_prompts.h"
#include "gui/shell/main_window.h"
#include "gui/mapview/map_host.h"
#include "gui/mapview/map_view.h"
#include "gui/regions/region_panel.h"
#include "gui/download/task_panel.h"
#include "platform/secret_store.h"
#include "tasks/engine_context.h"

using namespace korvane;

class RegionChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void typingADistrictMakesItsOutlineTheDownloadArea() {
        QTemporaryDir dir;
        EngineContext engine(std::make_unique<Settings>(QString(), makeMemorySecretStore()),
                             EngineContext::ProblemReporter());
        engine.settings().setText("OutPutDirectory", dir.path() + "/tiles");
        // The current-place bar stays off: it would send the centre to the geocoding services.
        engine.settings().setText("ShowCurrentLocationBar", "false");
        testutil::FakePrompts prompts;
        MainWindow window(engine, dir.path() + "/runtime", &prompts);
        window.show();
        QSignalSpy loaded(window.mapView(), &MapView::pageLoaded);
        QVERIFY(loaded.wait(30000));
        QVERIFY(!window.action("actExportBoundary")->isEnabled() || window.coordinates().isEmpty());

        QSignalSpy plotted(window.mapView()->host(), &MapHost::latlngsPlotted);
        window.regionPanel()->searchBox()->setText(QStringLiteral("海淀"));
        QVERIFY(plotted.wait(10000));
        const LatLngList area = strToArray(window.coordinates().toStdString());
        QVERIFY2(area.size() > 10, qPrintable(window.coordinates().left(200)));
        const AreaExtent extent = getBounds(window.coordinates().toStdString());
        QVERIFY(extent.minX > 115.9 && extent.maxX < 116.5 && extent.minY > 39.8 && extent.maxY < 40.2);
        QVERIFY(window.taskPanel()->taskName().startsWith(QStringLiteral("海淀区")));
        QCOMPARE(engine.settings().text("LastNodeText"), QStringLiteral("海淀区"));
        QVERIFY(prompts.calls.isEmpty());
    }
};

QTEST_MAIN(RegionChoiceTest)
#include "test_region_choice.moc"
