// The marker editor's checks and questions, and what the controller then does to the store, the
// page and the marker menu.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWidget>

#include "config/settings.h"
#include "fake_prompts.h"
#include "mapview/marker_controller.h"
#include "mapview/marker_editor.h"
#include "mapview/marker_manager.h"
#include "places/marker_store.h"
#include "platform/secret_store.h"

using namespace korvane;

namespace {

// Builds a stored marker whose remark and icon match what the edit tests later pass to
// markerCompleted, so only the position or name differs.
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
    // An empty path plus a memory secret store keeps these settings out of any file.
    Settings settings{QString(), makeMemorySecretStore()};
    testutil::FakePrompts prompts;
    MarkerStore store{QString()};
    QWidget window;
    // Each script the controller sends to the page is appended here in order, which the tests
    // compare.
    QStringList scripts;
    // Members are built in declaration order, so settings, prompts, store, window and the script
    // list exist before the controller that takes them, and the controller is destroyed first.
    MarkerController controller{
        store,  settings, prompts, [this](const QString& code) { scripts << code; }, [] { return false; },
        &window};

    MarkerEditor* editor() { return controller.editor(); }
    template <typename T>
    T* field(const char* name) {
        // Finds an editor child by object name; a wrong name gives a null pointer.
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
        // Id "777" with an empty name opens the editor for a new marker; the latitude is shown
        // with six decimals.
        f.controller.markerCompleted("777", 31.23, 121.47, "", "", "", 0, true, true);
        MarkerEditor* editor = f.editor();
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->windowTitle(), QStringLiteral("新增标记"));
        QCOMPARE(f.field<QLineEdit>("edtLat")->text(), QStringLiteral("31.230000"));
        QCOMPARE(f.field<QComboBox>("cbbMinZoom")->itemText(3), QStringLiteral("3 级以上可见"));

        // Each refused save shows an info prompt and stores nothing; the name check ignores letter
        // case, so HOME clashes with Home.
        QVERIFY(!editor->save());  // empty name
        f.field<QLineEdit>("edtTitle")->setText("HOME");
        QVERIFY(!editor->save());  // another marker's name in another letter case
        f.field<QLineEdit>("edtTitle")->setText("Office");
        f.field<QLineEdit>("edtLat")->setText("abc");
        QVERIFY(!editor->save());  // not a number reads as 0
        QCOMPARE(f.prompts.calls, (QStringList{QStringLiteral("info:标注名称不能为空！"),
                                               QStringLiteral("info:标记名称\"HOME\"已经存在。"),
                                               QStringLiteral("info:经纬度有误。")}));
        QCOMPARE(f.store.count(), 1);

        f.field<QLineEdit>("edtLat")->setText("31.23");
        f.field<QComboBox>("cbbMinZoom")->setCurrentIndex(3);
        // A valid save closes the editor, gives the row the store's own id rather than the page's
        // 777, remembers the chosen minimum zoom in MarkerMinZoom and draws the marker with addPOI
        // under the new id.
        QVERIFY(editor->save());
        QVERIFY(!editor->isVisible());
        const std::vector<Marker> rows = f.store.markers();
        QCOMPARE(int(rows.size()), 2);
        QCOMPARE(rows[1].name, QStringLiteral("Office"));
        QCOMPARE(rows[1].minZoom, 3);
        QVERIFY(rows[1].id != 777);  // the store's own unique id
        QCOMPARE(f.settings.intValue("MarkerMinZoom"), 3);
        QVERIFY(f.scripts.last().startsWith(QStringLiteral("addPOI(%1,\"Office\"").arg(rows[1].id)));
    }

    void closingANewMarkerAsksAndNoKeepsTheEditorOpen() {
        Fixture f;
        f.controller.markerCompleted("1", 31.2, 121.4, "Draft", "", "", 0, true, true);
        // FakePrompts answers no until answer is replaced, so the first close is refused and the
        // editor stays open.
        f.editor()->close();
        QVERIFY(f.editor()->isVisible());
        QCOMPARE(f.prompts.calls, QStringList{QStringLiteral("ask:\"Draft\"未保存，是否要关闭?")});
        f.prompts.answer = [](const QString&) { return true; };
        f.editor()->close();
        QVERIFY(!f.editor()->isVisible());
        // Yes closes it, clears the page's temporary marker and stores nothing.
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
        QVERIFY(!f.editor()->isVisible());
        // No discards the move: the one script redraws marker 5 at its stored 39.9, 116.4, and the
        // store keeps the old latitude.
        QCOMPARE(f.scripts.size(), 1);
        QVERIFY(f.scripts[0].startsWith(QStringLiteral("addPOI(5,\"Home\",39.900000,116.400000,")));
        QCOMPARE(f.store.marker(5)->lat, 39.9);

        // Yes stores the dragged position instead.
        f.prompts.answer = [](const QString&) { return true; };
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
        // Marker entries go after the first three actions; of 32 markers only m1 to m30 are
        // listed, in store order.
        f.controller.attachMenu(&menu, 3);
        QCOMPARE(menu.actions().size(), 3 + 30);
        QCOMPARE(menu.actions()[3]->text(), QStringLiteral("m1"));
        QCOMPARE(menu.actions().last()->text(), QStringLiteral("m30"));

        f.controller.markerCompleted("1", 39.9, 116.4, "m1", "remark", "pin.png", 0, false, true);
        f.prompts.answer = [](const QString&) { return true; };
        // Deleting asks with a warning, removes the row, removes the marker from the page and
        // rebuilds the menu, which then lists m2 to m31.
        f.editor()->findChild<QPushButton*>("btnDelete")->click();
        QCOMPARE(f.prompts.calls, QStringList{QStringLiteral("warn:确定要删除“m1”吗？")});
        QVERIFY(!f.store.marker(1));
        QCOMPARE(f.scripts.last(), QStringLiteral("deletePOIMarker(1);"));
        QCOMPARE(menu.actions()[3]->text(), QStringLiteral("m2"));
        QCOMPARE(menu.actions().last()->text(), QStringLiteral("m31"));

        // Triggering a menu entry redraws that marker; the ",false,true," part of the command is
        // what the test reads as centring it.
        menu.actions()[3]->trigger();  // shown centred
        QVERIFY(f.scripts.last().startsWith(QStringLiteral("addPOI(2,\"m2\"")));
        QVERIFY(f.scripts.last().contains(QStringLiteral(",false,true,")));
    }

    void storedMarkersAreDrawnAfterThePageLoads() {
        Fixture f;
        f.store.addMarker(stored(1, "a"));
        f.store.addMarker(stored(2, "b"));
        // Drawing waits for an 800 ms timer, so nothing is sent at once; QTRY_COMPARE then polls
        // until both markers are drawn in store order.
        f.controller.drawAllLater();
        QCOMPARE(f.controller.drawTimer().interval(), 800);
        QVERIFY(f.scripts.isEmpty());
        QTRY_COMPARE(f.scripts.size(), 2);
        QVERIFY(f.scripts[0].startsWith("addPOI(1,"));
        QVERIFY(f.scripts[1].startsWith("addPOI(2,"));
    }

    void managerSearchesListsAndReplacesOnImport() {
        Fixture f;
        // The apostrophe and percent sign check that search text is matched literally: "50%" finds
        // only this row.
        Marker zoom3 = stored(1, "Joe's 50% bar");
        zoom3.minZoom = 3;
        f.store.addMarker(zoom3);
        f.store.addMarker(stored(2, "Other"));
        MarkerManager* manager = f.controller.manager();
        auto* list = manager->findChild<QTreeWidget*>("lvMarkers");
        QCOMPARE(list->topLevelItemCount(), 2);
        // Column 2 shows the minimum zoom; a marker whose minZoom was never set shows the
        // all-levels text.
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
        manager->exportTo(dir.filePath("mine.marker"));
        manager->exportTo(dir.filePath("mine.kmz"));
        QVERIFY(QFileInfo(dir.filePath("mine.kmz")).size() > 0);
        f.store.addMarker(stored(3, "Third"));
        f.scripts.clear();
        // Importing replaces the store with the exported rows, so Third is gone and two remain;
        // the page first drops every marker, then the timer draws the two, making three scripts.
        manager->importFrom(dir.filePath("mine.marker"));
        QCOMPARE(f.store.count(), 2);
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(f.scripts, QStringList{QStringLiteral("deleteAllPOIMarkers();")});
        QTRY_COMPARE(f.scripts.size(), 3);

        // The two server entries are the only disabled actions in the manager menu.
        const QStringList disabled{QStringLiteral("上传到服务器"), QStringLiteral("从服务器下载")};
        for (QAction* action : manager->menu()->actions()) {
            QCOMPARE(action->isEnabled(), !disabled.contains(action->text()));
        }
        manager->deleteAll();
        QCOMPARE(f.store.count(), 0);
        QCOMPARE(list->topLevelItemCount(), 0);
    }
};

// QTEST_MAIN creates the QApplication that these widgets need.
QTEST_MAIN(MarkerEditorTest)
#include "test_marker_editor.moc"
