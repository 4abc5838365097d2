// The marker editor's checks and questions, and what the controller then does to the store, the
// page and the marker menu.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include <QUrlQuery>
#include <QWidget>

#include "config/settings.h"
#include "gui/mapview/map_page_files.h"
#include "gui/markers/marker_controller.h"
#include "gui/markers/marker_editor.h"
#include "gui/markers/marker_icon_chooser.h"
#include "gui/markers/marker_manager.h"
#include "places/marker_store.h"
#include "platform/secret_store.h"
#include "services/web_service_client.h"
#include "services/web_services.h"
#include "support/background_jobs.h"
#include "support/fake_prompts.h"
#include "support/fake_tile_proxy.h"

using namespace korvane;
using korvane::testing::settleBackgroundJobs;
using testutil::FakeAnswer;
using testutil::FakeRequest;

namespace {

// Builds a stored marker with the given id and name, a fixed remark and pin.png; the position
// defaults to 39.9, 116.4.
Marker stored(std::int64_t id, const QString& name, double lat = 39.9, double lng = 116.4) {
    Marker m;
    m.id = id;
    m.name = name;
    m.lat = lat;
    m.lng = lng;
    m.content = "remark";
    m.iconName = "pin.png";
    return m;
}

// A window with a controller over an in-memory store; the page's scripts are recorded.
struct Fixture {
    // Settings with an empty file name and a memory secret store; the tests write and read keys
    // such as MarkerMinZoom through it.
    Settings settings{QString(), makeMemorySecretStore()};
    testutil::FakePrompts prompts;
    // The store starts empty here, as the counts in the tests show.
    MarkerStore store{QString()};
    QWidget window;
    // Every script the controller hands to the page, in order; tests compare against it instead of
    // a real page.
    QStringList scripts;
    // The second callback always answers false.
    MarkerController controller{
        store,  settings, prompts, [this](const QString& code) { scripts << code; }, [] { return false; },
        &window};

    MarkerEditor* editor() { return controller.editor(); }
    // Finds an editor child by object name; it returns null if no child of type T has that name.
    template <typename T>
    T* field(const char* name) {
        return editor()->findChild<T*>(name);
    }
};

}  // namespace

class MarkerEditorTest : public QObject {
    Q_OBJECT

private slots:
    void newMarkerIsCheckedThenStoredAndDrawn() {
        Fixture f;
        f.store.addMarker(stored(1, "Home"));
        // With "true" in the eighth place the editor opens as a new marker ("新增标记"). With false it
        // edits a stored one ("编辑标记").
        f.controller.markerCompleted("777", 31.23, 121.47, "", "", "", 0, true, true);
        MarkerEditor* editor = f.editor();
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->windowTitle(), QStringLiteral("新增标记"));
        // Coordinates are shown with six decimals, so 31.23 becomes "31.230000".
        QCOMPARE(f.field<QLineEdit>("edtLat")->text(), QStringLiteral("31.230000"));
        // Item 3 reads level 3, so the combo index equals the minimum zoom level, as the minZoom
        // of 3 below confirms.
        QCOMPARE(f.field<QComboBox>("cbbMinZoom")->itemText(3), QStringLiteral("3 级以上可见"));

        // Each failed check shows one info prompt and returns false. The three messages are listed
        // in this order.
        QVERIFY(!editor->save());  // empty name
        f.field<QLineEdit>("edtTitle")->setText("HOME");
        // The uniqueness check ignores letter case: "HOME" clashes with the stored "Home".
        QVERIFY(!editor->save());  // another marker's name in another letter case
        f.field<QLineEdit>("edtTitle")->setText("Office");
        f.field<QLineEdit>("edtLat")->setText("abc");
        // "abc" reads as latitude 0, which is rejected as a wrong coordinate.
        QVERIFY(!editor->save());  // not a number reads as 0
        QCOMPARE(f.prompts.calls, (QStringList{QStringLiteral("info:标注名称不能为空！"),
                                               QStringLiteral("info:标记名称\"HOME\"已经存在。"),
                                               QStringLiteral("info:经纬度有误。")}));
        // Failed saves leave the store untouched.
        QCOMPARE(f.store.count(), 1);

        f.field<QLineEdit>("edtLat")->setText("31.23");
        f.field<QComboBox>("cbbMinZoom")->setCurrentIndex(3);
        // A successful save stores the marker, hides the editor, remembers the chosen level in
        // MarkerMinZoom and draws the marker with addPOI.
        QVERIFY(editor->save());
        QVERIFY(!editor->isVisible());
        const std::vector<Marker> rows = f.store.markers();
        QCOMPARE(int(rows.size()), 2);
        QCOMPARE(rows[1].name, QStringLiteral("Office"));
        QCOMPARE(rows[1].minZoom, 3);
        // The id comes from the store, not the "777" the page reported.
        QVERIFY(rows[1].id != 777);  // the store's own unique id
        QCOMPARE(f.settings.intValue("MarkerMinZoom"), 3);
        QVERIFY(f.scripts.last().startsWith(QStringLiteral("addPOI(%1,\"Office\"").arg(rows[1].id)));
    }

    // The fake prompt answers No by default, so the first close is refused and the editor stays
    // visible.
    void closingANewMarkerAsksAndNoKeepsTheEditorOpen() {
        Fixture f;
        f.controller.markerCompleted("1", 31.2, 121.4, "Draft", "", "", 0, true, true);
        f.editor()->close();
        QVERIFY(f.editor()->isVisible());
        QCOMPARE(f.prompts.calls, QStringList{QStringLiteral("ask:\"Draft\"未保存，是否要关闭?")});
        // Yes closes the editor, removes the page's temporary marker and stores nothing.
        f.prompts.answer = [](const QString&) { return true; };
        f.editor()->close();
        QVERIFY(!f.editor()->isVisible());
        QCOMPARE(f.scripts, QStringList{QStringLiteral("deleteTempPOIMarkers();")});
        QCOMPARE(f.store.count(), 0);
    }

    void aDraggedMarkerGoesBackOnNo() {
        Fixture f;
        f.store.addMarker(stored(5, "Home", 39.9, 116.4));
        // The page reports the marker dragged to a new place.
        f.controller.markerCompleted("5", 39.95, 116.45, "Home", "remark", "pin.png", 0, false, true);
        QCOMPARE(f.editor()->windowTitle(), QStringLiteral("编辑标记"));
        f.editor()->close();
        QCOMPARE(f.prompts.calls, QStringList{QStringLiteral("ask:\"Home\"已经修改，是否要保存?")});
        // No closes the editor and redraws the marker at its stored place (39.900000, 116.400000)
        // with one script; the store keeps latitude 39.9.
        QVERIFY(!f.editor()->isVisible());
        QCOMPARE(f.scripts.size(), 1);
        QVERIFY(f.scripts[0].startsWith(QStringLiteral("addPOI(5,\"Home\",39.900000,116.400000,")));
        QCOMPARE(f.store.marker(5)->lat, 39.9);

        // Yes stores the dragged position instead.
        f.prompts.answer = [](const QString&) { return true; };
        // The same report again, now answered Yes, so the dragged latitude 39.95 is stored.
        f.controller.markerCompleted("5", 39.95, 116.45, "Home", "remark", "pin.png", 0, false, true);
        f.editor()->close();
        QCOMPARE(f.store.marker(5)->lat, 39.95);
    }

    void deleteAsksAndTheMenuListsAtMost30Markers() {
        Fixture f;
        for (int i = 1; i <= 32; ++i) {
            f.store.addMarker(stored(i, QString("m%1").arg(i)));
        }
        QMenu menu;
        menu.addAction(QStringLiteral("添加标记"));
        menu.addAction(QStringLiteral("管理标记..."));
        menu.addSeparator();
        // Marker entries are appended after the first 3 actions. Of 32 markers only m1..m30 are
        // listed, so 33 actions in all.
        f.controller.attachMenu(&menu, 3);
        QCOMPARE(menu.actions().size(), 3 + 30);
        QCOMPARE(menu.actions()[3]->text(), QStringLiteral("m1"));
        QCOMPARE(menu.actions().last()->text(), QStringLiteral("m30"));

        f.controller.markerCompleted("1", 39.9, 116.4, "m1", "remark", "pin.png", 0, false, true);
        f.prompts.answer = [](const QString&) { return true; };
        f.editor()->findChild<QPushButton*>("btnDelete")->click();
        // Deleting asks with a warning that names the marker. On Yes the marker leaves the store,
        // the page gets deletePOIMarker(1), and the menu is rebuilt as m2..m31.
        QCOMPARE(f.prompts.calls, QStringList{QStringLiteral("warn:确定要删除“m1”吗？")});
        QVERIFY(!f.store.marker(1));
        QCOMPARE(f.scripts.last(), QStringLiteral("deletePOIMarker(1);"));
        QCOMPARE(menu.actions()[3]->text(), QStringLiteral("m2"));
        QCOMPARE(menu.actions().last()->text(), QStringLiteral("m31"));

        // Triggering a menu entry draws that marker. Its script carries ",false,true," where an
        // edited marker's arguments would stand.
        menu.actions()[3]->trigger();  // shown centred
        QVERIFY(f.scripts.last().startsWith(QStringLiteral("addPOI(2,\"m2\"")));
        QVERIFY(f.scripts.last().contains(QStringLiteral(",false,true,")));
    }

    void storedMarkersAreDrawnAfterThePageLoads() {
        Fixture f;
        f.store.addMarker(stored(1, "a"));
        f.store.addMarker(stored(2, "b"));
        // Drawing waits on an 800 ms timer, so nothing is sent at once. QTRY_COMPARE runs the
        // event loop until both addPOI scripts arrive, in id order.
        f.controller.drawAllLater();
        QCOMPARE(f.controller.drawTimer().interval(), 800);
        QVERIFY(f.scripts.isEmpty());
        QTRY_COMPARE(f.scripts.size(), 2);
        QVERIFY(f.scripts[0].startsWith("addPOI(1,"));
        QVERIFY(f.scripts[1].startsWith("addPOI(2,"));
    }

    void managerSearchesListsAndReplacesOnImport() {
        Fixture f;
        // The apostrophe and percent sign check that search and list text take such characters
        // literally.
        Marker zoom3 = stored(1, "Joe's 50% bar");
        zoom3.minZoom = 3;
        f.store.addMarker(zoom3);
        f.store.addMarker(stored(2, "Other"));
        MarkerManager* manager = f.controller.manager();
        auto* list = manager->findChild<QTreeWidget*>("lvMarkers");
        QCOMPARE(list->topLevelItemCount(), 2);
        // Column 2 shows "3 级以上" for minimum zoom 3 and "所有级别" for 0.
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("3 级以上"));
        QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("所有级别"));
        QCOMPARE(list->headerItem()->text(1), QStringLiteral("备注"));

        manager->findChild<QLineEdit*>("edtSearch")->setText("50%");
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("Joe's 50% bar"));
        manager->findChild<QLineEdit*>("edtSearch")->clear();

        // Export as an exchange file, change the store, import: the exported rows come back,
        // the page drops its markers and draws the imported ones 800 ms later.
        QTemporaryDir dir;
        // The format is chosen from the extension: a .marker exchange file and a KMZ archive are
        // written from the same two markers.
        manager->exportTo(dir.filePath("mine.marker"));
        manager->exportTo(dir.filePath("mine.kmz"));
        QVERIFY(QFileInfo(dir.filePath("mine.kmz")).size() > 0);
        f.store.addMarker(stored(3, "Third"));
        f.scripts.clear();
        // Importing replaces the store: "Third" is gone and the count returns to 2. The page first
        // gets deleteAllPOIMarkers at once, then two addPOI scripts after the delay.
        manager->importFrom(dir.filePath("mine.marker"));
        QCOMPARE(f.store.count(), 2);
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(f.scripts, QStringList{QStringLiteral("deleteAllPOIMarkers();")});
        QTRY_COMPARE(f.scripts.size(), 3);

        // The KMZ it exports imports as well: the same names, places and remarks, in order.
        const std::vector<Marker> exported = f.store.markers();
        f.store.addMarker(stored(3, "Third"));
        f.scripts.clear();
        manager->importFrom(dir.filePath("mine.kmz"));
        const std::vector<Marker> imported = f.store.markers();
        QCOMPARE(int(imported.size()), int(exported.size()));
        for (std::size_t i = 0; i < imported.size(); ++i) {
            QCOMPARE(imported[i].name, exported[i].name);
            QCOMPARE(imported[i].content, exported[i].content);
            // Positions are compared through markerPositionKey rather than as raw doubles.
            QCOMPARE(markerPositionKey(imported[i].lat, imported[i].lng),
                     markerPositionKey(exported[i].lat, exported[i].lng));
        }
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(f.scripts, QStringList{QStringLiteral("deleteAllPOIMarkers();")});
        QTRY_COMPARE(f.scripts.size(), 3);

        // Only the server upload and download entries are disabled; every other manager menu
        // action is enabled.
        const QStringList disabled{QStringLiteral("上传到服务器"), QStringLiteral("从服务器下载")};
        for (QAction* action : manager->menu()->actions()) {
            QCOMPARE(action->isEnabled(), !disabled.contains(action->text()));
        }
        // deleteAll empties both the store and the list.
        manager->deleteAll();
        QCOMPARE(f.store.count(), 0);
        QCOMPARE(list->topLevelItemCount(), 0);
    }

    void theIconChooserListsThePngFilesAndTheChosenIconIsSaved() {
        Fixture f;
        QTemporaryDir icons;
        // Written out of name order; a bigger picture is shown at 32 pixels too.
        for (const char* name : {"d.png", "b.png", "a.png", "c.PNG"}) {
            // d.png is 64 by 32, to check that the list still shows it at 32 by 32.
            QImage picture(QString(name) == "d.png" ? 64 : 32, 32, QImage::Format_ARGB32);
            picture.fill(Qt::red);
            QVERIFY(picture.save(icons.filePath(name), "PNG"));
        }
        // A non-PNG file is left out of the list, while c.PNG with an upper-case extension is
        // kept.
        QFile notes(icons.filePath("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        // The chooser reads its icons from the folder named by MapIconFilePath.
        f.settings.setText("MapIconFilePath", icons.path());
        Marker home = stored(1, "Home");
        home.iconName = "b.png";
        // imageIndex 1 matches b.png's place in the name-sorted list a, b, c, d.
        home.imageIndex = 1;
        f.store.addMarker(home);
        f.controller.markerCompleted("1", home.lat, home.lng, "Home", "remark", "b.png", 0, false, true);

        MarkerIconChooser* chooser = f.editor()->iconChooser();
        QCOMPARE(chooser->windowTitle(), QStringLiteral("选择图标"));
        QStringList names;
        for (const MarkerIconData& icon : chooser->icons()) {
            names << icon.name;
        }
        QCOMPARE(names, (QStringList{"a.png", "b.png", "c.PNG", "d.png"}));
        QListWidget* list = chooser->list();
        QCOMPARE(list->count(), 4);
        QCOMPARE(list->gridSize(), QSize(45, 45));
        QCOMPARE(list->item(3)->icon().availableSizes().value(0), QSize(32, 32));

        // A click on the preview opens the chooser with the marker's icon selected; a click on an
        // icon chooses it and closes the chooser.
        int selectedOnShow = -1;
        // Clicking the preview shows the chooser and blocks, so this timer is queued first and
        // runs inside that loop. It records the selected row, lays out the items so visualItemRect
        // is valid, then clicks the third icon, c.PNG.
        QTimer::singleShot(0, list, [list, &selectedOnShow] {
            selectedOnShow = list->currentRow();
            list->doItemsLayout();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(2)).center());
        });
        QTest::mouseClick(f.field<QLabel>("imgIcon"), Qt::LeftButton);
        // Row 1 is b.png, the marker's icon.
        QCOMPARE(selectedOnShow, 1);
        QVERIFY(!chooser->isVisible());
        QVERIFY(!f.field<QLabel>("imgIcon")->pixmap().isNull());

        // Closing now asks, as the icon was changed; Yes stores the new icon and its position.
        f.prompts.answer = [](const QString&) { return true; };
        f.editor()->close();
        QCOMPARE(f.prompts.calls, QStringList{QStringLiteral("ask:\"Home\"已经修改，是否要保存?")});
        // c.PNG is at index 2 and also becomes DefaultIconName.
        QCOMPARE(f.store.marker(1)->iconName, QStringLiteral("c.PNG"));
        QCOMPARE(f.store.marker(1)->imageIndex, 2);
        QCOMPARE(f.settings.text("DefaultIconName"), QStringLiteral("c.PNG"));

        // Closing the chooser without a choice keeps the icon.
        f.controller.markerCompleted("1", home.lat, home.lng, "Home", "remark", "c.PNG", 0, false, true);
        // chooseIcon blocks while the chooser is shown, so the reject is queued beforehand.
        QTimer::singleShot(0, chooser, [chooser] { chooser->reject(); });
        f.editor()->chooseIcon();
        QVERIFY(f.editor()->save());
        QCOMPARE(f.store.marker(1)->iconName, QStringLiteral("c.PNG"));
    }

    void theShippedIconsAreOfferedByDefault() {
        QTemporaryDir folder;
        MapPageFiles files(folder.path());
        // initMaps writes the page files, including the icons; the default icon name must be among
        // them, and each icon must be 32 by 32.
        QVERIFY(files.initMaps());
        Fixture f;
        MarkerIconChooser chooser(files.iconFolder());
        QVERIFY(chooser.locateIcon(f.settings.text("DefaultIconName")));
        for (const MarkerIconData& icon : chooser.icons()) {
            QCOMPARE(QImage(icon.fileName).size(), QSize(32, 32));
        }
    }

    void aNewMarkersRemarkIsTheAddressOfItsPlaceUnlessTheUserTypedOne() {
        // Clears cached answers so that each lookup below reaches the fake proxy.
        ResponseCache::clear();
        testutil::FakeTileProxy proxy;
        std::atomic<bool> serviceUp{true};
        // serviceUp switches the fake between one JSON answer with an address and a POI, and an
        // HTTP 500.
        proxy.setPlan([&serviceUp](const FakeRequest&) {
            if (!serviceUp) {
                return FakeAnswer::error(500, "down");
            }
            FakeAnswer answer;
            answer.contentType = "application/json";
            answer.body = R"({"status":0,"result":{"address":"北京市海淀区","pois":[
                {"id":"p1","title":"大学","address":"路1号","location":{"lat":39.99,"lng":116.31}}]}})";
            return answer;
        });
        Fixture f;
        // Web requests go through the fake proxy on the local port.
        f.settings.setText("ProxyType", "2");
        f.settings.setText("ProxyHost", "127.0.0.1");
        f.settings.setText("ProxyPort", QString::number(proxy.port()));
        f.settings.setText("TencentMapKey", "TKEY");
        ServiceHosts hosts;
        // The fake is a plain HTTP proxy: it cannot answer a tunnelled https request.
        hosts.setHost(WebService::TencentWebService, {"apis.map.qq.com", false});
        f.controller.setServiceHosts(hosts);
        // remarkLookedUp fires after every lookup, including failed ones, as the waits below rely
        // on.
        QSignalSpy lookedUp(&f.controller, &MarkerController::remarkLookedUp);
        auto* remark = f.field<QPlainTextEdit>("mmoContent");

        f.controller.markerCompleted("1", 39.986, 116.305, "", "", "", 0, true, true);
        QVERIFY(lookedUp.wait(20000));
        // The remark is the address followed by the first POI's title in parentheses.
        QCOMPARE(remark->toPlainText(), QStringLiteral("北京市海淀区 (大学)"));
        // The request's location parameter carries "lat,lng" with six decimals.
        QCOMPARE(QUrlQuery(QUrl(QString::fromStdString(proxy.requests().back().target)))
                     .queryItemValue("location"),
                 QStringLiteral("39.986000,116.305000"));

        // What the user typed while the lookup ran stays.
        f.controller.markerCompleted("2", 39.5, 116.5, "", "", "", 0, true, true);
        // Text typed before the answer arrives is kept, not overwritten.
        remark->setPlainText("mine");
        QVERIFY(lookedUp.wait(20000));
        QCOMPARE(remark->toPlainText(), QStringLiteral("mine"));

        // "更新位置" looks up the position as typed and replaces the remark.
        auto* update = f.editor()->findChild<QPushButton*>("btnUpdateLocation");
        // The update reads the edited latitude 39.6 and the longitude 116.5 shown for marker 2.
        // The button stays disabled until the answer comes.
        f.field<QLineEdit>("edtLat")->setText("39.6");
        update->click();
        QVERIFY(!update->isEnabled());
        QVERIFY(lookedUp.wait(20000));
        QVERIFY(update->isEnabled());
        QCOMPARE(remark->toPlainText(), QStringLiteral("北京市海淀区 (大学)"));
        QCOMPARE(QUrlQuery(QUrl(QString::fromStdString(proxy.requests().back().target)))
                     .queryItemValue("location"),
                 QStringLiteral("39.600000,116.500000"));

        // A failed lookup leaves the remark empty; the editor stays usable. The automatic lookup
        // fails quietly; one the user asked for says the service could not be reached.
        serviceUp = false;
        // The automatic lookup fails without any prompt, so the count must stay unchanged.
        const int promptsBefore = int(f.prompts.calls.size());
        f.controller.markerCompleted("3", 39.4, 116.4, "", "", "", 0, true, true);
        QVERIFY(lookedUp.wait(20000));
        QCOMPARE(remark->toPlainText(), QString());
        QVERIFY(f.editor()->isVisible());
        QCOMPARE(int(f.prompts.calls.size()), promptsBefore);
        remark->setPlainText("typed");
        // A requested lookup that fails keeps the typed remark, re-enables the button and adds
        // exactly one prompt naming HTTP 500.
        update->click();
        QVERIFY(lookedUp.wait(20000));
        QCOMPARE(remark->toPlainText(), QStringLiteral("typed"));
        QVERIFY(update->isEnabled());
        QCOMPARE(int(f.prompts.calls.size()), promptsBefore + 1);
        QVERIFY2(f.prompts.calls.last().contains(QStringLiteral("腾讯地图Web服务连接失败：HTTP 500")),
                 qPrintable(f.prompts.calls.last()));

        // Switched off: no request at all.
        f.settings.setText("AddMarkerReverseGeo", "false");
        const int requests = proxy.requestCount();
        f.controller.markerCompleted("4", 39.3, 116.3, "", "", "", 0, true, true);
        const int answers = lookedUp.count();
        QVERIFY(settleBackgroundJobs());
        QCOMPARE(lookedUp.count(), answers);
        QCOMPARE(proxy.requestCount(), requests);
    }
};

QTEST_MAIN(MarkerEditorTest)
#include "test_marker_editor.moc"
