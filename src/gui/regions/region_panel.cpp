/*
 * Shows the region tree loaded from a text file and turns a chosen node into a request to the map.
 * A stored outline is emitted at once. A country under a continent is located by the geocoder, and
 * any other missing outline is fetched from the district service. m_items holds each tree item at
 * the index of its RegionTree node, and each item stores that index under kIndexRole, so node and
 * item map both ways. Lookups and queries run as overlapping BackgroundJob runs whose answers are
 * posted back to the panel. A search box lists matching names above the tree.
 */
#include "gui/regions/region_panel.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/app_folders.h"
#include "config/settings.h"
#include "core/error.h"
#include "core/polyline.h"
#include "core/vocabulary.h"
#include "gui/widgets/background_job.h"
#include "gui/widgets/clear_button.h"
#include "gui/widgets/error_text.h"
#include "gui/widgets/user_prompts.h"
#include "places/geocoder.h"
#include "places/place_errors.h"
#include "services/web_service_client.h"

namespace korvane {

namespace {

// The item data role that stores a node's index in m_regions.
constexpr int kIndexRole = Qt::UserRole;
// The row height of a match, before the 4 pixels added to each row's size hint.
constexpr int kMatchItemHeight = 12;
constexpr int kTreeIndent = 19;
// The zoom at which a country found by the geocoder is shown.
constexpr int kCountryZoom = 5;

// An exact, case-sensitive comparison with five names. Only a node whose parent matches one of
// them is located by the geocoder when it has no outline.
bool isContinent(const QString& text) {
    static const QStringList continents{QStringLiteral("美洲"), QStringLiteral("欧洲"),
                                        QStringLiteral("亚洲"), QStringLiteral("非洲"),
                                        QStringLiteral("大洋洲")};
    return continents.contains(text);
}

QString noStoredOutlineText(const QString& region) {
    return QStringLiteral(
               "程序没有保存“%1”的边界线。填写高德地图密钥 AMapKey（“设置”→“密钥”）后，"
               "选择它或用右键菜单的“查询边界线”即可从高德地图行政区划服务获取。")
        .arg(region);
}

// Parent and District get their own standard icons; Plain and any other value get the file icon.
QIcon imageIcon(RegionImage image) {
    QStyle* style = QApplication::style();
    switch (image) {
        case RegionImage::Parent:
            return style->standardIcon(QStyle::SP_DirIcon);
        case RegionImage::District:
            return style->standardIcon(QStyle::SP_FileDialogDetailedView);
        case RegionImage::Plain:
            break;
    }
    return style->standardIcon(QStyle::SP_FileIcon);
}

}  // namespace

// A null boundary is replaced by a default one, so m_boundary is never null.
RegionPanel::RegionPanel(Settings& settings, UserPrompts& prompts, const QString& treeFile,
                         std::unique_ptr<Boundary> boundary, QWidget* parent)
    : QWidget(parent),
      m_settings(settings),
      m_prompts(prompts),
      m_boundary(boundary ? std::move(boundary) : std::make_unique<Boundary>()) {
    // The lookups hold copies only and may overlap; when the panel goes they are left to end on
    // their own and their answers are dropped.
    m_countryLookups =
        new BackgroundJob(this, BackgroundJob::Ending::Detach, BackgroundJob::Runs::Overlapping);
    m_districtQueries =
        new BackgroundJob(this, BackgroundJob::Ending::Detach, BackgroundJob::Runs::Overlapping);
    m_search = new QLineEdit(this);
    m_search->setObjectName("btnEdtSearch");
    m_search->setPlaceholderText(QStringLiteral("搜索"));
    m_search->setAccessibleName(QStringLiteral("搜索行政区"));
    m_search->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition)
        ->setText(QStringLiteral("搜索"));
    // Qt's clear button shows exactly while the box holds text and empties it.
    showClearButton(m_search);

    // The list stays hidden until a search finds at least one name.
    m_matches = new QListWidget(this);
    m_matches->setObjectName("lstSearhResult");
    m_matches->setUniformItemSizes(true);
    m_matches->hide();

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName("tvCity");
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(kTreeIndent);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Right clicks raise customContextMenuRequested, which is connected to showPopupMenu below.
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);

    m_popup = new QMenu(this);
    m_queryAction = m_popup->addAction(QStringLiteral("查询边界线"));
    m_queryAction->setObjectName("actGetPartitionDistrict");
    m_saveAction = m_popup->addAction(QStringLiteral("更新边界线"));
    m_saveAction->setObjectName("actSavePartitionDistrict");
    m_exportAction = m_popup->addAction(QStringLiteral("导出边界线"));
    m_exportAction->setObjectName("actExportBoundaryPopup");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_search);
    layout->addWidget(m_matches);
    layout->addWidget(m_tree, 1);

    connect(m_search, &QLineEdit::textChanged, this, &RegionPanel::onSearchChanged);
    connect(m_matches, &QListWidget::itemClicked, this, &RegionPanel::onMatchClicked);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this] { chooseSelected(); });
    // A double-click on a leaf runs the popup's query action, so it passes the same root-node
    // check.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item != nullptr && item->childCount() == 0) {
            m_queryAction->trigger();
        }
    });
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, &RegionPanel::showPopupMenu);
    // Root nodes, whose parent is negative, are never queried.
    connect(m_queryAction, &QAction::triggered, this, [this] {
        const auto index = selectedIndex();
        if (index && m_regions.node(*index).parent >= 0) {
            emit queryRequested(*index);
        }
    });
    // The query is routed through the signal, so the popup and any other emitter reach
    // queryOutline the same way.
    connect(this, &RegionPanel::queryRequested, this, &RegionPanel::queryOutline);
    connect(m_saveAction, &QAction::triggered, this, &RegionPanel::saveSelectedOutline);
    connect(m_exportAction, &QAction::triggered, this, &RegionPanel::exportRequested);

    // The tree is loaded after every connection is in place; an empty treeFile uses the shipped
    // data file.
    loadRegionTree(treeFile.isEmpty() ? shippedTreeFile() : treeFile);
}

RegionPanel::~RegionPanel() = default;

QString RegionPanel::shippedTreeFile() {
    return AppFolders::programDataFile(QStringLiteral("region-tree.txt"));
}

void RegionPanel::loadRegionTree(const QString& fileName) {
    // The panel stays disabled while the items are rebuilt.
    setEnabled(false);
    try {
        m_regions = RegionTree::load(fileName);
    } catch (const Error&) {
        // Without the data file the panel stays empty; the rest of the program works.
        m_regions = RegionTree();
    }
    // LastNodeText is written by chooseSelected and is matched here case-insensitively to reopen
    // the last choice.
    const QString last = m_settings.text("LastNodeText");
    QTreeWidgetItem* remembered = nullptr;
    m_items.clear();
    m_items.reserve(static_cast<std::size_t>(m_regions.size()));
    QList<QTreeWidgetItem*> roots;
    // A node's parent must come before it in m_regions, because the child's item is built from
    // m_items at the parent's index.
    for (int i = 0; i < m_regions.size(); ++i) {
        const RegionNode& node = m_regions.node(i);
        // Child items attach to their parent when constructed; root items are collected and added
        // to the tree together.
        auto* item = node.parent >= 0 ? new QTreeWidgetItem(m_items[static_cast<std::size_t>(node.parent)])
                                      : new QTreeWidgetItem();
        item->setText(0, node.text);
        item->setData(0, kIndexRole, i);
        item->setIcon(0, imageIcon(m_regions.imageOf(i)));
        if (node.parent < 0) {
            roots << item;
        }
        if (!last.isEmpty() && node.text.compare(last, Qt::CaseInsensitive) == 0) {
            remembered = item;  // a later equal node takes the selection over
        }
        m_items.push_back(item);
    }
    m_tree->addTopLevelItems(roots);
    if (!roots.isEmpty()) {
        roots.front()->setExpanded(true);
    }
    if (remembered != nullptr) {
        remembered->setExpanded(true);
        // Each ancestor is expanded so that the remembered item is visible.
        for (QTreeWidgetItem* up = remembered->parent(); up != nullptr; up = up->parent()) {
            up->setExpanded(true);
        }
        m_tree->setCurrentItem(remembered);
        m_tree->scrollToItem(remembered);
    }
    setEnabled(true);
}

// Any index outside m_items, including -1, gives nullptr.
QTreeWidgetItem* RegionPanel::itemAt(int index) const {
    return index >= 0 && index < static_cast<int>(m_items.size()) ? m_items[static_cast<std::size_t>(index)]
                                                                  : nullptr;
}

// A null item gives -1.
int RegionPanel::indexOf(const QTreeWidgetItem* item) const {
    return item != nullptr ? item->data(0, kIndexRole).toInt() : -1;
}

// Only the first selected item counts.
std::optional<int> RegionPanel::selectedIndex() const {
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    return indexOf(selected.front());
}

QTreeWidgetItem* RegionPanel::findRegionNode(const QString& text) {
    // The current selection goes to the tree search along with the text; onMatchClicked clears it
    // first to search from the top.
    const auto found = m_regions.findRegionNode(text, selectedIndex());
    if (!found) {
        return nullptr;
    }
    QTreeWidgetItem* item = itemAt(*found);
    m_tree->setFocus();
    m_tree->setCurrentItem(item);
    m_tree->scrollToItem(item);
    return item;
}

void RegionPanel::chooseSelected() {
    const auto index = selectedIndex();
    if (!index) {
        return;
    }
    const QString text = m_regions.node(*index).text;
    // Each choice is stored before anything is shown, so the next start selects it again.
    m_settings.setText("LastNodeText", text);
    // On the Baidu3D map, the first city whose name is contained in the node text is requested and
    // no outline is drawn; when no name matches, nothing happens.
    if (m_mapType && m_mapType() == MapType::Baidu3D) {
        const auto& cities = baidu3DCities();
        for (std::size_t i = 0; i < cities.size(); ++i) {
            if (text.contains(QString::fromUtf8(cities[i].name.data(),
                                                static_cast<qsizetype>(cities[i].name.size())))) {
                emit baidu3DCityRequested(static_cast<int>(i));
                break;
            }
        }
        return;
    }
    const QString encoded = QString::fromStdString(m_boundary->getLatLngs(text));
    // An empty string means no outline is stored for this name.
    if (encoded.isEmpty()) {
        const int parent = m_regions.node(*index).parent;
        // A country under a continent is geocoded and any other non-root node goes to the district
        // service. A root node draws nothing.
        if (parent >= 0 && isContinent(m_regions.node(parent).text)) {
            locateCountry(text);
        } else if (parent >= 0) {
            outlineMissing(*index);
        }
        return;  // a continent has nothing to draw
    }
    // saveSelectedOutline stores this path.
    m_encodedPath = encoded;
    emit showBoundaryRequested(encoded);
}

void RegionPanel::outlineMissing(int index) {
    // The m_service provider wins when set; otherwise the service is built from settings. Without
    // a usable key the user is told how to add one, and no query starts.
    const DistrictService service =
        m_service ? m_service() : districtServiceFromSettings(m_settings, ServiceHosts());
    if (!isDistrictKey(service.key)) {
        m_prompts.showInformation(noStoredOutlineText(m_regions.node(index).text));
        return;
    }
    // With Choice, the answer is dropped if the selection has moved on by the time it arrives.
    startQuery(index, service, QueryPurpose::Choice);
}

void RegionPanel::locateCountry(const QString& name) {
    // The provider wins when set, as in outlineMissing.
    const PlaceServices services =
        m_placeServices ? m_placeServices() : PlaceServices::fromSettings(m_settings, ServiceHosts());
    if (services.googleKey.isEmpty()) {
        m_prompts.showInformation(
            QStringLiteral("程序没有保存“%1”的边界线，只能在地图上标出它的位置。").arg(name) +
            QString::fromStdString(
                MissingKeyError("GoogleMapsKey", "查找国家的位置（谷歌地理编码服务）").what()));
        // countryLookupFinished is emitted here and after every answer, so a listener hears back
        // on every path.
        emit countryLookupFinished(false);
        return;
    }
    // The worker only computes and uses the panel only in the answer it posts; the answer reaches
    // the panel on the main thread, and not at all when the panel is gone by then.
    const auto lookup = [this, services, name](const BackgroundJob::Run& run) {
        GeocodeResponse response;
        try {
            WebServiceClient client(services.transport);
            client.setCancelFlag(run.cancelFlag());
            Geocoder geocoder(client, services.hosts, {services.tencentKey, services.googleKey});
            geocoder.geocode(name, response);
        } catch (const std::exception&) {
            // The cleared status is never "OK", so any thrown error ends as not found.
            response.status.clear();  // an answer of no use: the country is not found
        }
        // The answer captures copies only, so it depends on nothing the worker still holds.
        run.post([this, name, response] {
            onCountryLocated(name, response.location, response.formattedAddress,
                             response.status == QStringLiteral("OK"));
        });
    };
    m_countryLookups->start(lookup);
}

void RegionPanel::onCountryLocated(const QString& name, const LatLng& location, const QString& address,
                                   bool found) {
    // found is true only when the status was exactly "OK".
    if (found) {
        emit goToMarkerRequested(location.lat, location.lng, kCountryZoom, address);
    } else {
        m_prompts.showInformation(
            QStringLiteral("谷歌地理编码服务没有找到“%1”的位置（服务拒绝了请求或无法连接）。").arg(name));
    }
    emit countryLookupFinished(found);
}

QString RegionPanel::proposedExportFileName() const {
    const auto index = selectedIndex();
    // The name is empty when nothing is selected.
    return index ? m_regions.exportFileName(*index) : QString();
}

void RegionPanel::saveSelectedOutline() {
    const auto index = selectedIndex();
    // This saves m_encodedPath, the last outline set by a choice or a query, under the selected
    // node's text; without one nothing happens.
    if (!index || m_encodedPath.isEmpty()) {
        return;
    }
    try {
        m_boundary->save(m_regions.node(*index).text, m_encodedPath.toStdString());
    } catch (const Error& error) {
        m_prompts.showInformation(QStringLiteral("边界线无法保存：%1").arg(errorSentence(error)));
    }
}

void RegionPanel::queryOutline(int index) {
    // The index arrives through a signal, so it is checked against the tree's size.
    if (index < 0 || index >= m_regions.size()) {
        return;
    }
    const auto level = m_regions.levelOf(index);
    // A node without a level cannot be queried and is skipped silently.
    if (!level) {
        return;
    }
    const DistrictService service =
        m_service ? m_service() : districtServiceFromSettings(m_settings, ServiceHosts());
    if (!isDistrictKey(service.key)) {
        // An explicit query shows the general missing-key text, not the text about a stored
        // outline.
        m_prompts.showInformation(missingDistrictKeyText());
        return;
    }
    startQuery(index, service, QueryPurpose::Query);
}

void RegionPanel::startQuery(int index, const DistrictService& service, QueryPurpose purpose) {
    // The level is checked again because outlineMissing calls this directly, without
    // queryOutline's check.
    const auto level = m_regions.levelOf(index);
    if (!level) {
        return;
    }
    const QString region = m_regions.node(index).text;
    const std::string keyword = region.toStdString();
    // The worker only computes and uses the panel only in the answer it posts; the answer reaches
    // the panel on the main thread, and not at all when the panel is gone by then.
    const auto query = [this, service, keyword, level, region, purpose](const BackgroundJob::Run& run) {
        PartitionDistricts districts;
        bool failed = false;
        try {
            districts = queryDistricts(service, keyword, *level);
        } catch (const Error&) {
            failed = true;
        }
        run.post(
            [this, region, districts, failed, purpose] { onQueryDone(region, districts, failed, purpose); });
    };
    m_districtQueries->start(query);
}

void RegionPanel::onQueryDone(const QString& region, const PartitionDistricts& districts, bool failed,
                              QueryPurpose purpose) {
    if (purpose == QueryPurpose::Choice) {
        const auto selected = selectedIndex();
        // The answer is matched by text, so a different node with the same name still accepts it.
        if (!selected || m_regions.node(*selected).text != region) {
            emit queryFinished(false);  // the user has chosen another region meanwhile
            return;
        }
    }
    if (purpose == QueryPurpose::Choice && (failed || districts.empty())) {
        // The chosen region has no outline at all: another region's outline must not stand in.
        m_prompts.showInformation(
            QStringLiteral("程序没有保存“%1”的边界线，高德地图行政区划服务也没有给出（服务拒绝了请求、"
                           "不认识这个名称或无法连接）。")
                .arg(region));
        emit queryFinished(false);
        return;
    }
    // On a failed query the previous queried outline is drawn again, and queryFinished reports
    // whether one existed.
    if (failed) {
        // An incomplete answer keeps the previous one, whose outline is drawn again.
        if (!m_queriedPath.isEmpty()) {
            emit showBoundaryRequested(m_queriedPath);
        }
        emit queryFinished(!m_queriedPath.isEmpty());
        return;
    }
    if (districts.empty()) {
        emit queryFinished(false);  // refused, unknown or unreachable: nothing changes
        return;
    }
    m_districts = districts;
    // Only the first district's coordinates become the outline.
    m_queriedPath = QString::fromStdString(encodePoints(districts.front().coords, true));
    // Updating m_encodedPath makes saveSelectedOutline store the queried outline.
    m_encodedPath = m_queriedPath;
    // Only the explicit query hands the outline to the clipboard; a click leaves it alone.
    if (purpose == QueryPurpose::Query) {
        QApplication::clipboard()->setText(m_queriedPath);
    }
    emit showBoundaryRequested(m_queriedPath);
    emit queryFinished(true);
}

void RegionPanel::onSearchChanged(const QString& text) {
    // The height the tree and an open list share now (the layout follows a hidden list later).
    const int shared =
        m_tree->height() + (m_matches->isVisible() ? m_matches->height() + layout()->spacing() : 0);
    m_matches->hide();
    // Empty text hides the list and leaves its old items in place.
    const std::vector<int> found = m_regions.matches(text);
    if (text.isEmpty()) {
        return;
    }
    m_matches->setUpdatesEnabled(false);
    m_matches->clear();
    for (int index : found) {
        auto* item = new QListWidgetItem(m_regions.node(index).text, m_matches);
        item->setSizeHint(QSize(0, kMatchItemHeight + 4));
    }
    m_matches->setUpdatesEnabled(true);
    if (found.empty()) {
        return;
    }
    // The list takes its room from the tree, which keeps its smallest height: the panel (and the
    // window with it) does not grow for a search.
    const int rowHeight = m_matches->sizeHintForRow(0);
    // spare is the room left when the tree shrinks to its minimum. Example: shared 400, tree
    // minimum 100, spacing 6 gives spare 294. With 16-pixel rows, 30 matches give min(485,
    // max(294, 53)) = 294, and 2 matches give 37.
    const int spare = shared - m_tree->minimumSizeHint().height() - layout()->spacing();
    m_matches->setFixedHeight(
        std::min(static_cast<int>(found.size()) * rowHeight + 5, std::max(spare, 3 * rowHeight + 5)));
    m_matches->show();
    // A single match is chosen at once, as if it were clicked.
    if (found.size() == 1) {
        m_matches->setCurrentRow(0);
        onMatchClicked(m_matches->item(0));
    }
}

void RegionPanel::onMatchClicked(QListWidgetItem* item) {
    if (item == nullptr) {
        return;
    }
    const QString text = item->text();
    // With several matches the box takes the clicked name; the blocker keeps onSearchChanged from
    // rebuilding the list.
    if (m_matches->count() > 1) {
        const QSignalBlocker blocker(m_search);  // the list is hidden below anyway
        m_search->setText(text);
    }
    // Start from the top so that the first node of exactly this text is found.
    m_tree->clearSelection();
    m_tree->setCurrentItem(nullptr);
    QTreeWidgetItem* found = nullptr;
    // Only the first node named exactly the clicked text is taken.
    for (int index : m_regions.nodesNamed(text)) {
        found = itemAt(index);
        break;
    }
    // When no node has exactly this name, the tree search runs from the cleared selection.
    if (found == nullptr) {
        found = findRegionNode(text);
    } else {
        m_tree->setFocus();
        m_tree->setCurrentItem(found);
        m_tree->scrollToItem(found);
    }
    m_matches->hide();
    if (found != nullptr) {
        // chooseSelected reads the selection that was just set above.
        chooseSelected();
    }
}

void RegionPanel::showPopupMenu(const QPoint& position) {
    if (QTreeWidgetItem* item = m_tree->itemAt(position)) {
        // Popup actions act on the selection, so the node under the mouse is selected first; over
        // empty space the old selection stays.
        m_tree->setCurrentItem(item);  // a right click selects the node under the mouse
    }
    m_popup->popup(m_tree->viewport()->mapToGlobal(position));
}

}  // namespace korvane
