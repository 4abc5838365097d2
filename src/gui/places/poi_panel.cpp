/*
 * Builds a dock panel that searches points of interest inside the drawn selection or the visible
 * map, lists the results, and shows, saves or exports them. search turns the form and the area
 * into a request and starts PoiSearchWorker. The worker's signals append to m_results and the list
 * in step, move the two progress bars and, through onFinished, return the panel to idle. The item
 * delegate paints each row from m_results, and list rows index it, as do the marker ids sent to
 * the map. Exports run on a BackgroundJob over a copy of the results and report back through
 * posted calls.
 */
#include "gui/places/poi_panel.h"

#include <algorithm>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "config/settings.h"
#include "core/datum.h"
#include "gui/mapview/map_commands.h"
#include "gui/mapview/map_host.h"
#include "gui/mapview/map_view.h"
#include "gui/markers/marker_controller.h"
#include "gui/places/poi_export_dialog.h"
#include "gui/places/poi_search_worker.h"
#include "gui/widgets/auto_close_dialog.h"
#include "gui/widgets/background_job.h"
#include "gui/widgets/message_box.h"
#include "gui/widgets/user_prompts.h"
#include "places/place_errors.h"
#include "places/place_services.h"
#include "places/poi_display.h"
#include "places/poi_export.h"
#include "tasks/poi_search_service.h"

namespace korvane {
namespace {

constexpr int kItemHeight = 61;
constexpr int kLineHeight = 14;
constexpr int kLineTop = 4;
constexpr int kShowAllBreath = 100;  // the window handles its events every this many markers

// Tooltip of the keyword field: for area searches, several keywords are separated by "$", up to
// ten.
const QString kKeywordHint = QStringLiteral(
    "检索关键字，周边检索和矩形区域内检索支持多个关键字并集检索，不同关键字间以$"
    "符号分隔，最多支持10个关键字检索。"
    "如:”银行$酒店”。");

// Draws a result in four lines: name, address, telephone, tag.
class PoiItemDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the panel's live results vector and paints row i from element i, so the
    // list and the vector must grow and clear together.
    PoiItemDelegate(const std::vector<PoiData>& results, QObject* parent)
        : QStyledItemDelegate(parent), m_results(results) {}

    // Four lines of the list's font: 14 pixels each where the font fits (61 pixels in all), more
    // where it is taller, so no line (the last, "标签", least of all) is cut off.
    static int lineHeight(const QFont& font) { return std::max(kLineHeight, QFontMetrics(font).height()); }
    // Four lines plus the margins; for example, a font 17 pixels high gives 4 + 68 + 4 - 1 = 75
    // pixels.
    static int itemHeight(const QFont& font) {
        return std::max(kItemHeight, kLineTop + 4 * lineHeight(font) + kLineTop - 1);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // Every row gets the same height for a given font, which fits the list's uniform item
        // sizes.
        return {option.rect.width(), itemHeight(option.font)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto row = static_cast<std::size_t>(index.row());
        // A row with no result behind it paints nothing.
        if (row >= m_results.size()) {
            return;
        }
        const PoiData& poi = m_results[row];
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        const QPalette& palette = option.palette;
        painter->save();
        // The Mid colour shows around the rounded card drawn next, separating the rows.
        painter->fillRect(option.rect, palette.color(QPalette::Mid));
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setBrush(selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base));
        // Insets the card by 1 pixel at the top and left and by 2 at the bottom and right, with
        // corners of radius 4.
        painter->drawRoundedRect(option.rect.adjusted(1, 1, -2, -2), 4, 4);
        const int left = option.rect.left() + 4;
        const int top = option.rect.top();
        const QFontMetrics metrics(option.font);
        const int height = lineHeight(option.font);
        const auto line = [&](int index, const QString& text) {
            painter->drawText(QRect(left, top + kLineTop + index * height, option.rect.width() - 8, height),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(text, Qt::ElideRight, option.rect.width() - 8));
        };
        line(0, QStringLiteral("名称：") + poi.name);
        line(1, QStringLiteral("地址：") + poi.address);
        line(2, QStringLiteral("电话：") + poi.telephone);
        line(3, QStringLiteral("标签：") + poi.tag);
        painter->restore();
    }

private:
    const std::vector<PoiData>& m_results;
};

// "((s, w), (n, e))" as the page reports the visible map.
bool parseBounds(const QString& text, LatLngBound& bound) {
    // Matches signed decimals with an optional exponent, so the brackets and commas around the
    // numbers are skipped.
    static const QRegularExpression kNumber("-?[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?");
    std::vector<double> numbers;
    for (const auto& match : kNumber.globalMatch(text)) {
        numbers.push_back(match.captured().toDouble());
    }
    // Any count other than four leaves `bound` untouched.
    if (numbers.size() != 4) {
        return false;
    }
    // The last two numbers (north, east) go first and the first two (south, west) second; "((30.1,
    // 120.2), (31.5, 121.9))" gives (31.5, 121.9) and (30.1, 120.2).
    bound = {{numbers[2], numbers[3]}, {numbers[0], numbers[1]}};
    return true;
}

}  // namespace

// m_report shows errors as error boxes and all other texts as warnings.
PoiPanel::PoiPanel(Settings& settings, UserPrompts& prompts, MapView& map, ServiceHosts hosts,
                   SelectionSource selection, QWidget* parent)
    : QDockWidget(QStringLiteral("信息点下载"), parent),
      m_settings(settings),
      m_prompts(prompts),
      m_map(map),
      m_hosts(std::move(hosts)),
      m_selection(std::move(selection)),
      m_report([this](const QString& text, bool error) {
          if (error) {
              showError(text, QString(), this);
          } else {
              showWarning(text, QString(), this);
          }
      }) {
    setObjectName("pnlPOI");
    // The panel cannot be moved, floated or closed through the dock's own controls; the header's
    // "X" closes it.
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_worker = new PoiSearchWorker(this);
    // The export writes its file whole: the panel waits for it when it goes (the address lookups
    // end at their next request once cancelled).
    m_exportJob = new BackgroundJob(this, BackgroundJob::Ending::Join);

    // The header: the count and the close label.
    auto* header = new QWidget(this);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(4, 2, 2, 2);
    m_count = new QLabel(QStringLiteral("信息点下载"), header);
    m_count->setObjectName("lblPOICount");
    auto* close = new QToolButton(header);
    close->setObjectName("lblClosePOI");
    close->setText(QStringLiteral("X"));
    close->setAccessibleName(QStringLiteral("关闭"));
    close->setAutoRaise(true);
    headerLayout->addWidget(m_count, 1);
    headerLayout->addWidget(close);
    setTitleBarWidget(header);

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    auto* form = new QGridLayout;
    // The fields start with the last values searched for; search writes them back.
    m_keyword = new QLineEdit(m_settings.text("POIKeyWord"), body);
    m_keyword->setObjectName("edtKeyWord");
    m_keyword->setToolTip(kKeywordHint);
    m_tag = new QLineEdit(m_settings.text("POIQueryTag"), body);
    m_tag->setObjectName("edtQueryTag");
    m_subArea = new QSpinBox(body);
    m_subArea->setObjectName("seSubBoundArea");
    // Sub-areas of 1 to 5000 km², in steps of 5.
    m_subArea->setRange(1, 5000);
    m_subArea->setSingleStep(5);
    m_subArea->setSuffix(QStringLiteral(" km²"));
    m_subArea->setValue(m_settings.intValue("SubBoundArea"));
    // Each caption is also the name a screen reader gives its field.
    const auto caption = [body](const QString& text, QWidget* field) {
        auto* label = new QLabel(text, body);
        label->setBuddy(field);
        return label;
    };
    form->addWidget(caption(QStringLiteral("关键字"), m_keyword), 0, 0);
    form->addWidget(m_keyword, 0, 1);
    form->addWidget(caption(QStringLiteral("标签"), m_tag), 1, 0);
    form->addWidget(m_tag, 1, 1);
    form->addWidget(caption(QStringLiteral("分块面积"), m_subArea), 2, 0);
    form->addWidget(m_subArea, 2, 1);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    m_searchButton = new QPushButton(QStringLiteral("搜索"), body);
    m_searchButton->setObjectName("btnSearchPOIs");
    m_cancelButton = new QPushButton(QStringLiteral("取消"), body);
    m_cancelButton->setObjectName("btnPOICancel");
    // The cancel button and the position label are shown only while a search runs.
    m_cancelButton->hide();
    m_position = new QLabel(QStringLiteral("总进度"), body);
    m_position->setObjectName("lblPOIPosition");
    m_position->hide();
    buttons->addWidget(m_position);
    buttons->addWidget(m_searchButton, 1);
    buttons->addWidget(m_cancelButton);
    m_exportButton = new QPushButton(QStringLiteral("导出"), body);
    m_exportButton->setObjectName("btnPOIExport");
    buttons->addWidget(m_exportButton);
    layout->addLayout(buttons);
    // This bar is in no layout: placeProgressOverSearchButton lays it over the search button
    // whenever work runs.
    m_progress = new QProgressBar(body);
    m_progress->setObjectName("pbPOI");
    m_progress->hide();
    m_pageProgress = new QProgressBar(body);
    m_pageProgress->setObjectName("pbSubPOI");
    m_pageProgress->setTextVisible(false);
    m_pageProgress->setMaximumHeight(6);
    m_pageProgress->hide();
    layout->addWidget(m_pageProgress);

    m_list = new QListWidget(body);
    m_list->setObjectName("lstPOI");
    // The delegate reads m_results directly; the list items carry only each result's uid.
    m_list->setItemDelegate(new PoiItemDelegate(m_results, m_list));
    m_list->setUniformItemSizes(true);
    // The list's actions form its context menu in the order they are added.
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(m_list, 1);
    setWidget(body);
    setMinimumWidth(240);

    // The list's pop-up menu: export and show, save, then the main window's "清空地图"
    // (setClearMapAction).
    const auto separator = [this] {
        auto* line = new QAction(this);
        line->setSeparator(true);
        return line;
    };
    m_export = new QAction(QStringLiteral("导出..."), this);
    m_export->setObjectName("actPOIExport");
    m_list->addAction(m_export);
    m_showAll = new QAction(QStringLiteral("在地图显示信息点"), this);
    m_showAll->setObjectName("actAllPOI2Map");
    // Enabled only when a search ends without failure.
    m_showAll->setEnabled(false);
    m_list->addAction(m_showAll);
    m_list->addAction(separator());
    m_saveCurrent = new QAction(QStringLiteral("保存信息点"), this);
    m_saveCurrent->setObjectName("actAddCurrentPOI2MyMarkers");
    m_list->addAction(m_saveCurrent);
    m_saveAll = new QAction(QStringLiteral("保存所有信息点"), this);
    m_saveAll->setObjectName("actAddAllPOI2MyMarkers");
    m_list->addAction(m_saveAll);
    m_list->addAction(separator());
    // After a spreadsheet export the file is opened with the system's handler for it.
    m_openFile = [](const QString& fileName) { QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)); };

    connect(m_searchButton, &QPushButton::clicked, this, &PoiPanel::search);
    connect(m_cancelButton, &QPushButton::clicked, this, &PoiPanel::cancelSearch);
    connect(close, &QToolButton::clicked, this, &PoiPanel::closePanel);
    connect(m_showAll, &QAction::triggered, this, &PoiPanel::showAllOnMap);
    connect(m_saveCurrent, &QAction::triggered, this, &PoiPanel::saveCurrentAsMarker);
    connect(m_saveAll, &QAction::triggered, this, &PoiPanel::saveAllAsMarkers);
    connect(m_export, &QAction::triggered, this, &PoiPanel::exportResults);
    connect(m_exportButton, &QPushButton::clicked, this, &PoiPanel::exportResults);
    // Saving the current result needs a current row, so the actions follow it.
    connect(m_list, &QListWidget::currentRowChanged, this, &PoiPanel::updateActions);
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { showItem(m_list->row(item), true); });
    // The last bounds reported by the page are the search area when nothing is selected.
    connect(m_map.host(), &MapHost::mapBoundsChanged, this, &PoiPanel::setMapBounds);
    // Marker ids are list rows; an id that is not a number selects row 0.
    connect(m_map.host(), &MapHost::markerClicked, this, [this](const QString& id) {
        bool ok = false;
        const int row = id.toInt(&ok);
        m_list->setCurrentRow(ok ? row : 0);
    });
    connect(m_worker, &PoiSearchWorker::progress, this, &PoiPanel::onProgress);
    connect(m_worker, &PoiSearchWorker::poiFound, this, &PoiPanel::onPoiFound);
    connect(m_worker, &PoiSearchWorker::pageDone, this, &PoiPanel::onPageDone);
    connect(m_worker, &PoiSearchWorker::searchError, this, &PoiPanel::onSearchError);
    connect(m_worker, &PoiSearchWorker::finished, this, &PoiPanel::onFinished);
    updateActions();
}

PoiPanel::~PoiPanel() = default;

// Added after the last separator, so it ends the context menu.
void PoiPanel::setClearMapAction(QAction* clearMap) {
    m_list->addAction(clearMap);
}

// A null controller keeps both save actions off.
void PoiPanel::setMarkerController(MarkerController* markers) {
    m_markers = markers;
    updateActions();
}

void PoiPanel::updateActions() {
    // Results count as listed only while no search runs.
    const bool listed = !m_results.empty() && !isSearching();
    m_saveCurrent->setEnabled(listed && m_markers != nullptr && m_list->currentRow() >= 0);
    m_saveAll->setEnabled(listed && m_markers != nullptr);
    m_export->setEnabled(listed && !isExporting());
    m_exportButton->setEnabled(listed && !isExporting());
}

// Restores the panel's visibility from the settings and writes every toggle back to them.
void PoiPanel::attachToggle(QAction* toggle) {
    m_toggle = toggle;
    toggle->setCheckable(true);
    const bool shown = m_settings.boolValue("ShowPOISearchBar");
    toggle->setChecked(shown);
    setVisible(shown);
    connect(toggle, &QAction::toggled, this, [this](bool on) {
        setVisible(on);
        m_settings.setText("ShowPOISearchBar", on ? "true" : "false");
    });
}

bool PoiPanel::isExporting() const {
    return m_exportJob->isRunning();
}

bool PoiPanel::isSearching() const {
    return m_worker->isRunning();
}

void PoiPanel::setMapBounds(const QString& boundsText) {
    // parseBounds is the left operand, so it always runs; a text that does not parse keeps the
    // last good bounds.
    m_hasMapBounds = parseBounds(boundsText, m_mapBounds) || m_hasMapBounds;
}

void PoiPanel::search() {
    const QString keyword = m_keyword->text();
    // An empty keyword, or a search already running, does nothing.
    if (keyword.isEmpty() || isSearching()) {
        return;
    }
    // Saved before the area is checked, so the form is remembered even when the search is refused.
    m_settings.setText("POIKeyWord", keyword);
    m_settings.setText("POIQueryTag", m_tag->text());
    m_settings.setText("SubBoundArea", QString::number(m_subArea->value()));

    PoiSearchInput input;
    input.keyword = keyword;
    input.tag = m_tag->text();
    input.subAreaKm2 = m_subArea->value();
    input.region = m_settings.text("LastNodeText");
    // The selection, else the visible map, in the coordinates of the map it is drawn on.
    const LatLngList selection = m_selection ? m_selection() : LatLngList{};
    // A drawn selection wins over the visible map; the map bounds are passed as their two corners.
    if (!selection.empty()) {
        input.area = PoiSearchArea::drawnOnMap(selection, m_map.isBaiduMap());
    } else if (m_hasMapBounds) {
        input.area =
            PoiSearchArea::drawnOnMap({m_mapBounds.northEast, m_mapBounds.southWest}, m_map.isBaiduMap());
    } else {
        // This happens when the page has not yet reported its bounds.
        m_report(QStringLiteral("地图范围尚未知道，请稍候再试。"), false);
        return;
    }
    PlaceServices services = PlaceServices::fromSettings(m_settings, m_hosts);
    PoiSearchRequest request;
    try {
        // A too large area is shown as information and a missing key as a warning; either way
        // nothing starts.
        request = makePoiSearchRequest(input, services.baiduAk);
    } catch (const PoiAreaTooLargeError& e) {
        m_prompts.showInformation(QString::fromUtf8(e.what()));
        return;
    } catch (const MissingKeyError& e) {
        m_report(QString::fromUtf8(e.what()), false);
        return;
    }

    placeProgressOverSearchButton();
    // The first maximum is the number of initial sub-areas; onProgress resets it as the worker
    // reports.
    m_progress->setMaximum(static_cast<int>(initialSubAreas(request.box, request.subAreaKm2).size()));
    m_position->show();
    m_searchButton->setEnabled(false);
    m_cancelButton->show();
    m_showAll->setEnabled(false);
    // The list is frozen and emptied together with m_results, keeping rows and results aligned;
    // setIdle unfreezes it.
    m_list->setEnabled(false);
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    m_results.clear();
    m_searchErrorShown = false;
    m_searchRegion = request.region;
    m_searchKeyword = keyword;
    m_worker->start(request, services);
    updateActions();
}

void PoiPanel::placeProgressOverSearchButton() {
    m_progress->setParent(m_searchButton->parentWidget());
    m_progress->setGeometry(m_searchButton->geometry());
    m_progress->setValue(0);
    // Shows the percentage followed by ".00%": 21 of 50 reads "42.00%".
    m_progress->setFormat(QStringLiteral("%p.00%"));
    m_progress->show();
    m_progress->raise();
}

void PoiPanel::cancelSearch() {
    if (!m_prompts.askYesNo(QStringLiteral("确定要取消搜索吗？"))) {
        return;
    }
    // The progress controls are hidden at once; the search button and the list come back in
    // setIdle when the worker's finished signal arrives.
    m_worker->cancel();
    m_cancelButton->hide();
    m_position->hide();
    m_pageProgress->hide();
    m_progress->hide();
    // The search button stays off until the cancelled search has ended.
}

void PoiPanel::onProgress(int known, int finished) {
    // The total can change between reports, so the maximum is set again on each call.
    m_progress->setMaximum(known);
    m_progress->setValue(finished);
    // When every known sub-area is done, the page bar is hidden.
    if (known == finished) {
        m_pageProgress->hide();
    }
    m_count->setText(QStringLiteral("信息点下载[%1]").arg(m_list->count()));
}

void PoiPanel::onPoiFound(const PoiData& poi) {
    m_results.push_back(poi);
    // The result and its row are appended together, keeping row i and m_results[i] the same
    // result.
    m_list->addItem(poi.uid);
}

void PoiPanel::onPageDone(int pageCount, int pageIndex) {
    // A zero page count leaves the page bar's values as they were.
    if (pageCount > 0) {
        m_pageProgress->setMaximum(pageCount);
        m_pageProgress->setValue(pageIndex);
    }
    // The page bar shows only while the overall bar does, so it stays hidden after a cancel.
    if (m_progress->isVisible()) {
        m_pageProgress->show();
    }
}

// Marks the error as shown before the search ends.
void PoiPanel::onSearchError(const QString& text) {
    // The text ends the search; the worker sends it once.
    m_searchErrorShown = true;
    m_report(text, false);
}

// A failure is reported as an error; otherwise the results can be shown on the map, and the number
// of lost results, if any, is reported.
void PoiPanel::onFinished(const QString& failure, int lost) {
    if (!failure.isEmpty()) {
        m_report(failure, true);
    } else {
        m_showAll->setEnabled(true);
        m_count->setText(QStringLiteral("信息点下载 [%1]").arg(m_list->count()));
        if (lost > 0) {
            m_prompts.showInformation(poiLostResultsText(lost));
        }
    }
    setIdle();
    // Markers are created automatically only after a successful search that found something, and
    // only when the setting asks for it.
    if (failure.isEmpty() && m_settings.boolValue("AutoCreatePOIMarker") && m_list->count() > 0) {
        showAllOnMap();
    }
    emit searchFinished();
}

void PoiPanel::setIdle() {
    m_cancelButton->hide();
    m_position->hide();
    m_list->setUpdatesEnabled(true);
    m_list->setEnabled(true);
    m_searchButton->setEnabled(true);
    m_progress->hide();
    m_pageProgress->hide();
    m_list->update();
    updateActions();
}

// Rows outside the results are ignored; the marker id is the row, which markerClicked maps back to
// the list.
void PoiPanel::showItem(int row, bool open) {
    if (row < 0 || static_cast<std::size_t>(row) >= m_results.size()) {
        return;
    }
    const PoiData& poi = m_results[static_cast<std::size_t>(row)];
    const LatLng shown = poiDisplayPosition(poi.location, m_map.mapType());
    m_map.runJavaScript(mapcommands::addNewMarker(row, shown.lat, shown.lng, open, poi.name, poi.address,
                                                  poi.telephone, poi.tag));
}

void PoiPanel::showAllOnMap() {
    // Clears the map's overlays, then adds one marker for each row.
    m_map.runJavaScript(mapcommands::clearAllOverlays());
    placeProgressOverSearchButton();
    const int count = m_list->count();
    m_progress->setMaximum(count);
    m_list->setUpdatesEnabled(false);
    for (int row = 0; row < count; ++row) {
        showItem(row, false);
        // Events are handled and the progress set at rows 0, 100, 200…; for 250 rows the bar ends
        // at 250 below.
        if (row % kShowAllBreath == 0) {
            QApplication::processEvents();
            m_progress->setValue(row);
        }
    }
    m_progress->setValue(count);
    m_list->setUpdatesEnabled(true);
    m_progress->hide();
    m_list->update();
}

void PoiPanel::closePanel() {
    if (m_toggle != nullptr) {
        // Blocked so that the toggle's own handler does not run; the setting is written below
        // instead.
        const QSignalBlocker blocker(m_toggle);
        m_toggle->setChecked(false);
    }
    m_settings.setText("ShowPOISearchBar", "false");
    // The notice counts down from 5 seconds and is not shown again once its "don't show" box is
    // ticked.
    if (!m_settings.boolValue("AskNoMoreWhenCloseSearchPOIPanel")) {
        AutoCloseDialog notice(QStringLiteral("关闭后，可在菜单“工具”→“信息点下载”中重新打开。"),
                               MsgDlgType::Information, MsgDlgBtn::OK, this);
        notice.setCountDown(5);
        notice.execute();
        if (notice.checkDontShow()) {
            m_settings.setText("AskNoMoreWhenCloseSearchPOIPanel", "true");
        }
    }
    hide();
}

void PoiPanel::saveCurrentAsMarker() {
    if (m_list->currentRow() >= 0) {
        saveAsMarkers({m_list->currentRow()});
    }
}

void PoiPanel::saveAllAsMarkers() {
    // Rows 0 to n-1, one for each result.
    std::vector<int> rows(m_results.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = static_cast<int>(i);
    }
    saveAsMarkers(rows);
}

void PoiPanel::saveAsMarkers(const std::vector<int>& rows) {
    // Without a controller, or while a search is changing the results, nothing is saved.
    if (m_markers == nullptr || isSearching()) {
        return;
    }
    std::vector<Marker> markers;
    for (int row : rows) {
        if (row < 0 || static_cast<std::size_t>(row) >= m_results.size()) {
            continue;
        }
        const PoiData& poi = m_results[static_cast<std::size_t>(row)];
        // Stored where the current map draws the result, so it shows on this map where it is.
        markers.push_back(m_markers->newMarker(poi.name, poi.address + poi.telephone,
                                               poiDisplayPosition(poi.location, m_map.mapType())));
    }
    // All markers go to the controller in a single call.
    if (!markers.empty()) {
        m_markers->addMarkers(std::move(markers));
    }
}

void PoiPanel::exportResults() {
    if (m_results.empty() || isExporting()) {
        return;
    }
    // The region and keyword searched for: region "北京市" with keyword "银行/ATM" proposes
    // "北京市银行_ATM".
    QString proposed = m_searchRegion + m_searchKeyword;
    proposed.replace('/', '_').replace('\\', '_');
    // The stored choice is the position in the dialog's list.
    const Datum stored = exportDatumAt(std::clamp(m_settings.intValue("CoordTypeIndex"), 0, 2));
    const std::unique_ptr<DatumSaveDialog> dialog(newPoiExportDialog(stored, proposed, this));
    // A cancelled dialog or an empty file name exports nothing.
    if (dialog->exec() != QDialog::Accepted || dialog->fileNameWithSuffix().isEmpty()) {
        return;
    }
    // Any type other than KMZ is written as a spreadsheet.
    exportTo(dialog->fileNameWithSuffix(),
             dialog->fileType() == static_cast<int>(PoiExportFileType::Kmz) ? ExportFormat::Kmz
                                                                            : ExportFormat::Spreadsheet,
             dialog->datum());
}

void PoiPanel::exportTo(const QString& fileName, ExportFormat format, Datum coordType) {
    // Repeats the export guards and also refuses while a search runs, whoever calls it.
    if (m_results.empty() || isExporting() || isSearching()) {
        return;
    }
    // The chosen datum becomes the dialog's starting choice next time.
    m_settings.setText("CoordTypeIndex", QString::number(exportDatumIndex(coordType)));
    // The search stays off during the export; onExportDone enables it again.
    m_searchButton->setEnabled(false);
    placeProgressOverSearchButton();
    m_progress->setMaximum(static_cast<int>(m_results.size()));
    // Shows the count, e.g. "30/120".
    m_progress->setFormat(QStringLiteral("%v/%m"));
    m_position->show();
    const PlaceServices services = PlaceServices::fromSettings(m_settings, m_hosts);
    const QString iconFile = m_map.pageFiles().mapApiFolder() + "markers2/marker-icon.png";
    auto failure = std::make_shared<QString>();
    // Both texts are shared between the job's run and its completion callback.
    auto lookupFailure = std::make_shared<QString>();  // the address services failed: columns left empty
    // The export reports to the panel through queued calls.
    const auto exportRun = [this, pois = m_results, fileName, format, coordType, services, iconFile, failure,
                            lookupFailure](const BackgroundJob::Run& run) {
        const PoiExportProgress progress = [this, run](int total, int done) {
            // Progress is posted at every tenth item and at the last: for 25 items, at 10, 20 and
            // 25.
            if (done % 10 == 0 || done == total) {
                run.post([this, total, done] { onExportProgress(total, done); });
            }
        };
        try {
            *lookupFailure = writePoiFile(
                fileName, format == ExportFormat::Kmz ? PoiFileFormat::Kmz : PoiFileFormat::Spreadsheet,
                coordType, pois, services, iconFile, *run.cancelFlag(), progress);
        } catch (const std::exception& e) {
            *failure = QString::fromUtf8(e.what());
        }
    };
    // Failed address lookups are reported as a warning only when the file itself was written.
    m_exportJob->start(exportRun, [this, fileName, format, failure, lookupFailure] {
        if (failure->isEmpty() && !lookupFailure->isEmpty()) {
            m_report(adminLookupFailureText(*lookupFailure), false);
        }
        onExportDone(fileName, format, *failure);
    });
    // Turns the export actions off while the job runs.
    updateActions();
}

void PoiPanel::onExportProgress(int total, int done) {
    m_progress->setMaximum(total);
    m_progress->setValue(done);
}

void PoiPanel::onExportDone(const QString& fileName, ExportFormat format, const QString& failure) {
    m_progress->hide();
    m_position->hide();
    m_searchButton->setEnabled(true);
    updateActions();
    if (!failure.isEmpty()) {
        m_report(QStringLiteral("信息点无法导出：%1").arg(failure), true);
    } else if (format == ExportFormat::Spreadsheet && m_openFile) {
        m_openFile(fileName);
    }
    // Emitted for success and for failure alike; the failure text is empty on success.
    emit exportFinished(fileName, failure);
}

}  // namespace korvane
