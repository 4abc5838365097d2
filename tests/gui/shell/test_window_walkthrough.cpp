// The main window and its tool windows as a newcomer and a screen-reader user meet them: every
// control a user works has a name to speak, the POI list's pop-up menu, "设置" of the download
// panel, and the filter number the outline export keeps.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include "config/settings.h"
#include "core/map_source.h"
#include "gps/serial_port_settings.h"
#include "gui/download/download_panel.h"
#include "gui/elevation/elevation_window.h"
#include "gui/gps/serial_port_dialog.h"
#include "gui/mapview/map_view.h"
#include "gui/markers/marker_editor.h"
#include "gui/markers/marker_icon_chooser.h"
#include "gui/merge/gdal_warp_window.h"
#include "gui/merge/image_merge_window.h"
#include "gui/places/poi_export_dialog.h"
#include "gui/places/poi_panel.h"
#include "gui/regions/boundary_export_dialog.h"
#include "gui/settings/settings_dialog.h"
#include "gui/shell/main_window.h"
#include "gui/tools/coordinate_dialog.h"
#include "gui/tools/historic_imagery_window.h"
#include "gui/tools/styled_map_wizard.h"
#include "places/marker_store.h"
#include "platform/secret_store.h"
#include "services/service_hosts.h"
#include "support/fake_prompts.h"
#include "support/modal_helper.h"
#include "tasks/engine_context.h"

using namespace korvane;

namespace {

// Controls that belong to another control (the edit inside a spin box or a drop-down list,
// scroll bars, a tab bar's scroll arrows) are spoken as part of it.
bool isPartOfAnother(const QWidget* widget) {
    for (const QWidget* up = widget->parentWidget(); up != nullptr && !up->isWindow();
         up = up->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox*>(up) != nullptr ||
            qobject_cast<const QComboBox*>(up) != nullptr || qobject_cast<const QTabBar*>(up) != nullptr) {
            return true;
        }
    }
    return widget->objectName().startsWith(QLatin1String("qt_"));
}

// Where the user types or chooses a value: such fields need names that tell them apart.
bool isField(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
           qobject_cast<const QTextEdit*>(widget) != nullptr ||
           qobject_cast<const QSlider*>(widget) != nullptr;
}

// What a screen reader says a control is: its own name, else the caption that labels it (a
// label whose buddy it is, or its group's title), else a button's text. A drop-down list's
// "name" on Linux is its value, which names nothing: it needs a label as well.
QString spokenName(QWidget* widget) {
    if (!widget->accessibleName().trimmed().isEmpty()) {
        return widget->accessibleName().trimmed();
    }
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    if (accessible == nullptr) {
        return QString();
    }
    for (const auto& [label, relation] : accessible->relations(QAccessible::Label)) {
        const QString caption = label->text(QAccessible::Name).remove('&').trimmed();
        if (!caption.isEmpty()) {
            return caption;
        }
    }
    if (qobject_cast<QAbstractButton*>(widget) != nullptr) {
        return accessible->text(QAccessible::Name).trimmed();
    }
    return QString();
}

// A name says something: a letter or a digit, not "..." alone.
bool speaks(const QString& name) {
    static const QRegularExpression kWord(QStringLiteral("[\\p{L}\\p{N}]"));
    return name.contains(kWord);
}

// What a screen reader cannot tell in `window`: fields and buttons without a name, two
// fields with one name, pictures in a list without a name.
QStringList namingFaults(QWidget* window) {
    QStringList faults;
    QHash<QString, QString> fieldNames;
    const QString where = window->objectName() + " (" + window->metaObject()->className() + ")";
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Qt's own file dialog labels its folder and file-type lists without a buddy; only what
        // the program adds to its save dialogs is checked there.
        const bool qtFileDialogList =
            qobject_cast<QFileDialog*>(window) != nullptr &&
            (widget->objectName() == "lookInCombo" || widget->objectName() == "fileTypeCombo");
        if (widget->window() != window || isPartOfAnother(widget) || qtFileDialogList) {
            continue;
        }
        const bool field = isField(widget);
        const bool button = qobject_cast<QAbstractButton*>(widget) != nullptr;
        const QString id =
            QStringLiteral("%1 %2").arg(widget->metaObject()->className(), widget->objectName());
        if (field || button) {
            const QString name = spokenName(widget);
            if (!speaks(name)) {
                faults << where + ": " + id + " has no name";
            } else if (field && fieldNames.contains(name)) {
                faults << where + ": " + id + " and " + fieldNames[name] + " are both called " + name;
            } else if (field) {
                fieldNames.insert(name, id);
            }
        }
        // Pictures in a list (icons without a caption) are named one by one.
        if (auto* list = qobject_cast<QListView*>(widget);
            list != nullptr && list->model() != nullptr && list->viewMode() == QListView::IconMode) {
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QModelIndex index = list->model()->index(row, 0);
                if (index.data(Qt::DisplayRole).toString().isEmpty() &&
                    index.data(Qt::AccessibleTextRole).toString().isEmpty()) {
                    faults << where + ": " + id + QStringLiteral(" item %1 has no name").arg(row);
                    break;
                }
            }
        }
    }
    return faults;
}

QStringList actionTexts(const QWidget* widget) {
    QStringList texts;
    for (const QAction* action : widget->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

}  // namespace

// Records the files the program would open with the desktop's program.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    QStringList files;
public slots:
    void open(const QUrl& url) { files << url.toLocalFile(); }
};

class WindowWalkthroughTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<EngineContext> m_engine;
    testutil::FakePrompts m_prompts;
    std::unique_ptr<MainWindow> m_window;

    Settings& settings() { return m_engine->settings(); }

private slots:
    void initTestCase() {
        m_engine = std::make_unique<EngineContext>(
            std::make_unique<Settings>(QString(), makeMemorySecretStore()), EngineContext::ProblemReporter());
        settings().setText("OutPutDirectory", m_dir.path() + "/tiles");
        settings().setText("MapTypeIndex", QString::number(ordinal(MapType::GoogleRoadMap)));
        // The current-place bar stays off: it would send the centre to the geocoding services.
        settings().setText("ShowCurrentLocationBar", "false");
        settings().setText("ShowPOISearchBar", "true");
        m_window = std::make_unique<MainWindow>(*m_engine, m_dir.path() + "/runtime", &m_prompts);
        m_window->resize(1000, 700);
        m_window->show();
        QSignalSpy loaded(m_window->mapView(), &MapView::pageLoaded);
        QVERIFY(loaded.wait(30000));
    }

    void cleanupTestCase() { m_window.reset(); }

    // Every window, walked control by control: the main window with its panels, the tool
    // windows it opens without blocking, and the dialogs.
    void everyControlHasANameToSpeak() {
        for (const char* opens : {"actGPSNavigation", "actStyledMapWizard", "actBookMarksManager"}) {
            QAction* action = m_window->action(opens);
            QVERIFY2(action != nullptr, opens);
            action->trigger();
        }
        QTemporaryDir icons;
        for (const char* name : {"pin.png", "flag.png"}) {
            QImage picture(16, 16, QImage::Format_ARGB32);
            picture.fill(Qt::red);
            QVERIFY(picture.save(icons.filePath(name)));
        }
        MarkerStore markers{QString()};
        // Never shown, so it asks no server.
        auto* imagery = new HistoricImageryWindow(settings(), SourceTemplate{}, m_window.get());
        const std::vector<QWidget*> dialogs = {
            imagery,
            new SettingsDialog(settings(), m_window.get()),
            new SerialPortDialog(SerialPortSettings{}, m_window.get()),
            new CoordinateDialog(m_prompts, m_window.get()),
            new ImageMergeWindow(settings(), m_prompts, m_window.get()),
            new GdalWarpWindow(settings(), m_prompts, m_window.get()),
            new MarkerEditor(markers, m_prompts, m_window.get()),
            new MarkerIconChooser(icons.path(), m_window.get()),
            newPoiExportDialog(Datum::Wgs84, "places", m_window.get()),
            newBoundaryExportDialog(m_window.get()),
            new ElevationWindow(
                settings(), m_prompts, ServiceHosts(), [] { return LatLngList{}; }, m_window.get()),
        };
        QStringList faults;
        int walked = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMenu*>(window) != nullptr || window->findChildren<QWidget*>().isEmpty()) {
                continue;
            }
            faults << namingFaults(window);
            ++walked;
        }
        QVERIFY(walked >= static_cast<int>(dialogs.size()) + 2);
        for (QWidget* dialog : dialogs) {
            delete dialog;
        }
        QVERIFY2(faults.isEmpty(), qPrintable("\n" + faults.join('\n')));
    }

    // The POI list's pop-up menu: export and show, saving, then clearing the map.
    void thePoiListMenuInItsOrder() {
        QWidget* list = m_window->poiPanel()->findChild<QWidget*>("lstPOI");
        QCOMPARE(list->contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(actionTexts(list), (QStringList{"导出...", "在地图显示信息点", "-", "保存信息点",
                                                 "保存所有信息点", "-", "清空地图"}));
        QCOMPARE(list->actions().last(), m_window->action("actclearShapeAndAreaMarker"));
    }

    // "设置" of the download panel opens the settings on their first page and says so in the
    // settings, also when the dialog is cancelled.
    void downloadSettingsStartOnTheFirstPage() {
        settings().setText("SettingIndex", "4");
        int shownPage = -1;
        auto watcher = korvane::testing::whenModalShown([&shownPage](QWidget* box) {
            auto* dialog = qobject_cast<SettingsDialog*>(box);
            if (dialog != nullptr) {
                shownPage = dialog->findChild<QListWidget*>("lstPages")->currentRow();
            }
            korvane::testing::finishBox(box, "btnCancel");
        });
        QTest::mouseClick(m_window->downloadPanel()->findChild<QPushButton*>("btnSettings"), Qt::LeftButton);
        QCOMPARE(shownPage, 0);
        QCOMPARE(settings().intValue("SettingIndex"), 0);
    }

    // The outline export keeps the chosen filter's number, counted from 1 as the list shows them.
    void theOutlineExportKeepsTheFilterNumber_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<int>("number");
        QTest::newRow("GeoJSON") << "GeoJSON (*.json)"
                                 << "outline.json" << 4;
    }
    void theOutlineExportKeepsTheFilterNumber() {
        QFETCH(QString, filter);
        QFETCH(QString, fileName);
        QFETCH(int, number);
        // The written file would be opened with the desktop's program: only recorded here.
        OpenedFiles opened;
        QDesktopServices::setUrlHandler("file", &opened, "open");
        const QString path = m_dir.filePath(fileName);
        QStringList otherBoxes;  // a box the save dialog raised itself (an overwrite question)
        std::unique_ptr<QTimer> otherWatcher;
        auto watcher = korvane::testing::whenModalShown([&](QWidget* box) {
            auto* dialog = qobject_cast<DatumSaveDialog*>(box);
            QVERIFY(dialog != nullptr);
            dialog->selectNameFilter(filter);
            dialog->setDirectory(QFileInfo(path).absolutePath());
            dialog->selectFile(path);
            // The typed name is what the dialog returns; set it whole so a folder listing still
            // loading in the background cannot change it.
            if (auto* nameEdit = dialog->findChild<QLineEdit*>("fileNameEdit")) {
                nameEdit->setText(path);
            }
            otherWatcher = korvane::testing::whenModalShown([&otherBoxes, dialog](QWidget* other) {
                if (other != dialog) {
                    for (const QLabel* label : other->findChildren<QLabel*>()) {
                        otherBoxes << label->text();
                    }
                    other->close();
                }
            });
            static_cast<QDialog*>(dialog)->accept();  // as the save button does
        });
        exportBoundaryInteractively(m_window.get(), settings(), m_prompts, "116.3,39.9,116.5,40.0",
                                    "outline");
        QVERIFY2(otherBoxes.isEmpty(), qPrintable(otherBoxes.join('\n')));
        QDesktopServices::unsetUrlHandler("file");
        QVERIFY2(QFileInfo::exists(path), qPrintable(m_prompts.calls.join('\n')));
        QCOMPARE(opened.files, QStringList{path});
        QCOMPARE(settings().intValue("ExportBoundaryDlgFilterIndex"), number);
    }
};

QTEST_MAIN(WindowWalkthroughTest)
#include "test_window_walkthrough.moc"
