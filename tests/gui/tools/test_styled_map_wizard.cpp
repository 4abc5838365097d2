/*
 * Tests the styled-map wizard, whose tree of map elements and preset list both produce style texts
 * sent through styleChosen. Rows are reached by id with row(), and values are set either directly
 * with acceptValue or through the combo-box editor that opens on the current row. Tree edits send
 * percent-encoded styles built from every row's value, while presets send fixed unencoded texts
 * and leave the tree as it is. The last tests check painting after an edit and where the window
 * opens over its parent.
 */
#include <QComboBox>
#include <QHeaderView>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "gui/tools/styled_map_wizard.h"

using namespace korvane;

namespace {

// Percent-encoded tail of every tree-built style; decoded it reads "&style=47,37|smartmaps", the
// form the presets send.
const QString kStyle = QStringLiteral("&style=47%2C37%7Csmartmaps");

// Text of the latest styleChosen emission, or an empty string if none was sent.
QString lastStyle(const QSignalSpy& spy) {
    return spy.isEmpty() ? QString() : spy.last()[0].toString();
}

}  // namespace

class StyledMapWizardTest : public QObject {
    Q_OBJECT
private slots:
    // There are six groups with fixed captions and child counts, and the last has no children; a
    // row's column-0 tooltip shows its code, and there are three presets with the first selected.
    void treeShowsTheSixGroups() {
        StyledMapWizard wizard;
        QTreeWidget* tree = wizard.tree();
        QCOMPARE(tree->headerItem()->text(0), QStringLiteral("元素名称"));
        QCOMPARE(tree->headerItem()->text(1), QStringLiteral("值"));
        QCOMPARE(tree->topLevelItemCount(), 6);
        const QStringList captions{"信息点", "行政区", "风景区", "道路", "铁路", "水域"};
        const QList<int> children{8, 3, 2, 3, 2, 0};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(tree->topLevelItem(i)->text(0), captions[i]);
            QCOMPARE(tree->topLevelItem(i)->childCount(), children[i]);
        }
        QCOMPARE(wizard.row("poi.attraction")->toolTip(0), QStringLiteral("s.t:2"));
        QCOMPARE(wizard.presets()->count(), 3);
        QCOMPARE(wizard.presets()->currentText(), QStringLiteral("缺省样式"));
    }

    // Expected styles are percent-encoded: %3A is ":", %7C is "|" and %2C is ",".
    void editsSendTheEncodedStyle_data() {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("expected");
        // Once the parent poi is hidden the children's entries drop out, leaving a single s.t:2
        // entry with p.v:off.
        QTest::newRow("hidden pois hide their children")
            << QStringList{"poi.attraction", "poi.school", "poi"}
            << QStringList{"不可见", "仅标签不可见", "不可见"} << "&apistyle=s.t%3A2%7Cp.v%3Aoff" + kStyle;
        // A labels-only value adds s.e:l.t before p.v:off, and entries from separate rows are
        // joined by a comma.
        QTest::newRow("road labels and water")
            << QStringList{"road", "water"} << QStringList{"仅标签不可见", "不可见"}
            << "&apistyle=s.t%3A3%7Cs.e%3Al.t%7Cp.v%3Aoff%2Cs.t%3A6%7Cp.v%3Aoff" + kStyle;
        // Hiding only a parent's labels keeps its child's own entry, s.t:66.
        QTest::newRow("labels-only parent keeps children")
            << QStringList{"transit", "transit.station"} << QStringList{"仅标签不可见", "不可见"}
            << "&apistyle=s.t%3A4%7Cs.e%3Al.t%7Cp.v%3Aoff%2Cs.t%3A66%7Cp.v%3Aoff" + kStyle;
        // An empty value removes the row's entry, leaving "&apistyle=" followed directly by
        // kStyle.
        QTest::newRow("back to empty")
            << QStringList{"water", "water"} << QStringList{"不可见", ""} << "&apistyle=" + kStyle;
    }
    void editsSendTheEncodedStyle() {
        QFETCH(QStringList, ids);
        QFETCH(QStringList, values);
        QFETCH(QString, expected);
        StyledMapWizard wizard;
        QSignalSpy sent(&wizard, &StyledMapWizard::styleChosen);
        for (int i = 0; i < ids.size(); ++i)
            wizard.acceptValue(wizard.row(ids[i]), values[i]);
        // Every acceptValue call emits once, so each step is sent, not only the last.
        QCOMPARE(sent.count(), ids.size());
        QCOMPARE(lastStyle(sent), expected);
    }

    // Accepting the same value again still emits, with identical text.
    void reacceptingAValueSendsTheSameTextAgain() {
        StyledMapWizard wizard;
        QSignalSpy sent(&wizard, &StyledMapWizard::styleChosen);
        wizard.acceptValue(wizard.row("poi"), QStringLiteral("不可见"));
        wizard.acceptValue(wizard.row("poi"), QStringLiteral("不可见"));
        QCOMPARE(sent.count(), 2);
        QCOMPARE(sent[0][0], sent[1][0]);
    }

    void presetsAreSentUnencoded() {
        StyledMapWizard wizard;
        wizard.acceptValue(wizard.row("water"), QStringLiteral("不可见"));
        // The spy is made after the water edit, so only the three preset choices count.
        QSignalSpy sent(&wizard, &StyledMapWizard::styleChosen);
        wizard.choosePreset(1);
        wizard.choosePreset(2);
        wizard.choosePreset(0);
        QCOMPARE(sent.count(), 3);
        QCOMPARE(sent[0][0].toString(), QStringLiteral("&apistyle=s.e:l|p.v:off&style=47,37|smartmaps"));
        QCOMPARE(sent[1][0].toString(), QStringLiteral("&apistyle=s.t:2|p.v:off&style=47,37|smartmaps"));
        // Preset 0 sends an empty text.
        QCOMPARE(sent[2][0].toString(), QString());
        // The tree keeps its values.
        QCOMPARE(wizard.row("water")->text(1), QStringLiteral("不可见"));
    }

    void theValueEditorOffersTheThreeChoices() {
        StyledMapWizard wizard;
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        QSignalSpy sent(&wizard, &StyledMapWizard::styleChosen);
        // Making water current opens a combo-box editor in the viewport; QTRY_VERIFY polls because
        // the editor appears only after events are handled.
        wizard.tree()->setCurrentItem(wizard.row("water"));
        QComboBox* editor = nullptr;
        QTRY_VERIFY((editor = wizard.tree()->viewport()->findChild<QComboBox*>()) != nullptr);
        QCOMPARE(editor->count(), 3);
        QCOMPARE(editor->itemText(1), QStringLiteral("不可见"));
        QCOMPARE(editor->itemText(2), QStringLiteral("仅标签不可见"));
        editor->setCurrentIndex(1);
        // Emitting activated(1) acts as a user pick: it writes the value into column 1 and sends
        // the style once.
        emit editor->activated(1);
        QCOMPARE(sent.count(), 1);
        QCOMPARE(wizard.row("water")->text(1), QStringLiteral("不可见"));
        QCOMPARE(lastStyle(sent), "&apistyle=s.t%3A6%7Cp.v%3Aoff" + kStyle);
    }

    // The arrow keys only move through the values; Enter accepts the one shown, once.
    void arrowKeysBrowseAndEnterAccepts() {
        StyledMapWizard wizard;
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        QSignalSpy sent(&wizard, &StyledMapWizard::styleChosen);
        wizard.tree()->setCurrentItem(wizard.row("water"));
        QComboBox* editor = nullptr;
        QTRY_VERIFY((editor = wizard.tree()->viewport()->findChild<QComboBox*>()) != nullptr);
        // From the editor's first item, Down, Down, Up lands on item 1; this browsing neither
        // sends a style nor writes the row.
        QTest::keyClick(editor, Qt::Key_Down);
        QTest::keyClick(editor, Qt::Key_Down);
        QTest::keyClick(editor, Qt::Key_Up);
        QCOMPARE(editor->currentText(), QStringLiteral("不可见"));
        QCOMPARE(sent.count(), 0);
        QCOMPARE(wizard.row("water")->text(1), QString());
        QTest::keyClick(editor, Qt::Key_Return);
        // Polled, because the acceptance can arrive after the key event returns.
        QTRY_COMPARE(sent.count(), 1);
        QCOMPARE(wizard.row("water")->text(1), QStringLiteral("不可见"));
        QCOMPARE(lastStyle(sent), "&apistyle=s.t%3A6%7Cp.v%3Aoff" + kStyle);
    }

    // After an edit the selected row still shows its name and value: some pixel of each cell
    // differs from the cell's background.
    void theSelectedRowStaysReadableAfterAnEdit() {
        StyledMapWizard wizard;
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        QTreeWidget* tree = wizard.tree();
        tree->setCurrentItem(wizard.row("water"));
        QComboBox* editor = nullptr;
        QTRY_VERIFY((editor = tree->viewport()->findChild<QComboBox*>()) != nullptr);
        editor->setCurrentIndex(1);
        emit editor->activated(1);
        // Waits for the editor to close, so the grab shows the painted row rather than the editor.
        QTRY_VERIFY(tree->viewport()->findChild<QComboBox*>() == nullptr);
        QCOMPARE(tree->currentItem(), wizard.row("water"));
        const QImage shot = tree->viewport()->grab().toImage();
        for (int column : {0, 1}) {
            // The cell is the row's rectangle cut to the column's header section, inset 3 pixels
            // on each side to leave out its edges.
            const QRect cell = tree->visualItemRect(wizard.row("water"))
                                   .intersected(QRect(tree->header()->sectionViewportPosition(column), 0,
                                                      tree->header()->sectionSize(column), shot.height()))
                                   .adjusted(3, 3, -3, -3);
            // The inset top-left pixel is taken as the background, and any other colour in the
            // cell counts as drawn text.
            const QRgb background = shot.pixel(cell.topLeft());
            bool drawn = false;
            for (int y = cell.top(); y <= cell.bottom() && !drawn; ++y) {
                for (int x = cell.left(); x <= cell.right() && !drawn; ++x) {
                    drawn = shot.pixel(x, y) != background;
                }
            }
            QVERIFY2(drawn, qPrintable(QStringLiteral("column %1 is blank").arg(column)));
        }
    }

    // The window opens centred over the main window, inside the screen.
    void opensCentredOverItsMainWindow_data() {
        QTest::addColumn<QRect>("host");
        QTest::newRow("room around") << QRect(100, 50, 600, 500);
        // A small host in the screen corner, where a centred wizard may not fit on the screen.
        QTest::newRow("host in a corner") << QRect(0, 0, 200, 150);
    }
    void opensCentredOverItsMainWindow() {
        QFETCH(QRect, host);
        QWidget mainWindow;
        mainWindow.setGeometry(host);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        // Parented to mainWindow, so it is deleted with it when the test ends.
        auto* wizard = new StyledMapWizard(&mainWindow);
        wizard->show();
        QVERIFY(QTest::qWaitForWindowExposed(wizard));
        const QRect available = mainWindow.screen()->availableGeometry();
        const QRect placed = wizard->frameGeometry();
        QVERIFY2(available.contains(placed),
                 qPrintable(QStringLiteral("%1,%2").arg(placed.x()).arg(placed.y())));
        const QPoint wanted = mainWindow.frameGeometry().center();
        const bool roomToCentre =
            available.contains(QRect(wanted - placed.center() + placed.topLeft(), placed.size()));
        if (roomToCentre) {
            // Allows 2 pixels of Manhattan distance for rounding.
            QVERIFY((placed.center() - wanted).manhattanLength() <= 2);
        }
    }
};

// Runs each private slot under a test application; the moc include supplies the Q_OBJECT code for
// this .cpp-declared class.
QTEST_MAIN(StyledMapWizardTest)
#include "test_styled_map_wizard.moc"
