/*
 * Implements the marker manager dock. refresh rebuilds the tree's top-level rows from m_listed, so
 * row i of the tree and m_listed[i] describe the same marker. Every handler that needs a marker
 * first turns the current or clicked item into its row index. refresh runs at construction, on
 * each change of the search text and on the controller's markersChanged signal. Changes go through
 * the controller, and the context menu gathers export, import and delete, with two server actions
 * shown disabled.
 */
#include "gui/markers/marker_manager.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/markers/marker_controller.h"
#include "places/marker_kmz.h"
#include "gui/widgets/clear_button.h"
#include "gui/widgets/user_prompts.h"

namespace korvane {

// Zero or below means every zoom level; 5 gives "5 级以上".
QString markerVisibilityText(int minZoom) {
    return minZoom <= 0 ? QStringLiteral("所有级别") : QStringLiteral("%1 级以上").arg(minZoom);
}

MarkerManager::MarkerManager(MarkerController& controller, QWidget* parent)
    : QDockWidget(QStringLiteral("标记管理"), parent), m_controller(controller) {
    setObjectName("frmMarkers");
    auto* body = new QWidget(this);
    m_search = new QLineEdit(body);
    m_search->setObjectName("edtSearch");
    m_search->setPlaceholderText(QStringLiteral("搜索标记"));
    m_search->setAccessibleName(QStringLiteral("搜索标记"));
    showClearButton(m_search);
    m_list = new QTreeWidget(body);
    m_list->setObjectName("lvMarkers");
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("备注"), QStringLiteral("可见级别")});
    // Only the remark column stretches, while name and visibility keep their own widths.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_search);
    layout->addWidget(m_list);
    setWidget(body);

    m_menu = new QMenu(this);
    UserPrompts& prompts = m_controller.prompts();
    connect(m_menu->addAction(QStringLiteral("导出")), &QAction::triggered, this, [this] {
        // With an empty list there is nothing to export, so no dialog opens.
        if (m_listed.empty()) {
            return;
        }
        QString filter;
        QString name = QFileDialog::getSaveFileName(
            this, QStringLiteral("导出"), QStringLiteral("我的标记.kmz"),
            QStringLiteral("Google Earth (*.kmz);;标记文件 (*.marker)"), &filter);
        if (name.isEmpty()) {
            return;
        }
        // The chosen filter decides the extension, which is appended only when the name lacks it.
        // "a" with the marker filter becomes "a.marker", while "b.KMZ" with the KMZ filter stays
        // as it is because the check ignores case.
        const QString extension = filter.contains("marker") ? ".marker" : ".kmz";
        if (!name.endsWith(extension, Qt::CaseInsensitive)) {
            name += extension;
        }
        exportTo(name);
    });
    connect(m_menu->addAction(QStringLiteral("导入")), &QAction::triggered, this, [this] {
        const QString name =
            QFileDialog::getOpenFileName(this, QStringLiteral("导入"), QString(),
                                         QStringLiteral("标记文件 (*.marker);;Google Earth (*.kmz *.kml)"));
        if (!name.isEmpty()) {
            importFrom(name);
        }
    });
    connect(m_menu->addAction(QStringLiteral("删除")), &QAction::triggered, this, [this, &prompts] {
        // The row is -1 when no item is current; then nothing is asked and nothing is deleted.
        const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
        if (row >= 0 &&
            prompts.askYesNoWarning(
                QStringLiteral("确定要删除“%1”吗？").arg(m_listed[static_cast<std::size_t>(row)].name),
                QStringLiteral("删除标记"))) {
            deleteSelected();
        }
    });
    connect(m_menu->addAction(QStringLiteral("删除全部")), &QAction::triggered, this, [this, &prompts] {
        if (prompts.askYesNoWarning(QStringLiteral("确定要删除所有标记吗？"), QStringLiteral("删除标记"))) {
            deleteAll();
        }
    });
    m_menu->addSeparator();
    // These two entries are shown disabled and have no handler.
    m_menu->addAction(QStringLiteral("上传到服务器"))->setEnabled(false);
    m_menu->addAction(QStringLiteral("从服务器下载"))->setEnabled(false);

    connect(m_list, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_list->viewport()->mapToGlobal(at)); });
    connect(m_search, &QLineEdit::textChanged, this, &MarkerManager::refresh);
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const int row = m_list->indexOfTopLevelItem(item);
        if (row >= 0) {
            m_controller.showMarker(m_listed[static_cast<std::size_t>(row)]);
        }
    });
    connect(&m_controller, &MarkerController::markersChanged, this, &MarkerManager::refresh);
    refresh();
}

void MarkerManager::refresh() {
    // The search result replaces m_listed before the tree is cleared and refilled, which keeps
    // rows and markers aligned.
    m_listed = m_controller.store().search(m_search->text());
    const QDir icons(m_controller.iconFolder());
    m_list->clear();
    QList<QTreeWidgetItem*> items;
    for (const Marker& m : m_listed) {
        auto* item = new QTreeWidgetItem({m.name, m.content, markerVisibilityText(m.minZoom)});
        const QString iconFile = icons.filePath(m.iconName);
        // An icon is set only when the marker names one and that file exists in the icon folder;
        // otherwise the row shows no icon.
        if (!m.iconName.isEmpty() && QFileInfo(iconFile).isFile()) {
            item->setIcon(0, QIcon(iconFile));
        }
        items << item;
    }
    m_list->addTopLevelItems(items);
}

void MarkerManager::exportTo(const QString& fileName) {
    try {
        // Only a name ending in ".marker", in any case, goes to the store's exporter. Any other
        // name gets a KMZ of the currently listed markers, so an active search limits what the KMZ
        // holds.
        if (fileName.endsWith(".marker", Qt::CaseInsensitive)) {
            m_controller.store().exportTo(fileName);
        } else {
            exportMarkersKmz(fileName, m_listed, m_controller.iconFolder());
        }
    } catch (const Error& e) {
        // An Error from either exporter is shown to the user as information instead of leaving the
        // slot.
        m_controller.prompts().showInformation(QString::fromUtf8(e.what()));
    }
}

void MarkerManager::importFrom(const QString& fileName) {
    m_controller.importMarkers(fileName);
}

void MarkerManager::deleteSelected() {
    // Uses the tree's current item, which is the same marker the menu's confirmation named.
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row >= 0) {
        m_controller.deleteMarker(m_listed[static_cast<std::size_t>(row)]);
    }
}

void MarkerManager::deleteAll() {
    m_controller.deleteAllMarkers();
}

}  // namespace korvane
