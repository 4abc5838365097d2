/*
 * Lays a line edit over the map that looks up place suggestions as the user types and acts on the
 * one picked. Typing or a click calls requestLookup, which starts a lookup on the background job
 * or, while one runs, keeps only the latest text for later. When a lookup ends, onLookupEnded
 * stores its answer, and showSuggestions filters it against the current text into m_shown and
 * refills the completer's model; any kept text is then looked up. Focus gates the lookups:
 * entering the box widens it and enables them, leaving it disables them and narrows the box if it
 * is empty.
 */
#include "gui/places/place_search_box.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QCompleter>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QStandardItemModel>
#include <QStyle>

#include "config/settings.h"
#include "gui/mapview/map_commands.h"
#include "gui/regions/region_panel.h"
#include "gui/widgets/background_job.h"
#include "places/place_errors.h"
#include "places/place_services.h"
#include "places/poi_display.h"
#include "services/web_service_client.h"
#include "services/web_services.h"

namespace korvane {
namespace {

// Item data role holding a row's index into m_shown, so activating a popup row maps back to the
// suggestion the row was built from.
constexpr int kSuggestionRole = Qt::UserRole + 1;
// Least pixel width of the popup's text before padding, used even when every shown text is
// narrower.
constexpr int kNarrowestList = 50;

}  // namespace

// The box's parent is the map widget, so the geometry set below places it within the map.
PlaceSearchBox::PlaceSearchBox(Settings& settings, ServiceHosts hosts, RegionPanel* regions,
                               RunJavaScript runJavaScript, NewMarkerId newMarkerId, ShownMap shownMap,
                               QWidget* map)
    : QLineEdit(map),
      m_settings(settings),
      m_hosts(std::move(hosts)),
      m_regions(regions),
      m_runJavaScript(std::move(runJavaScript)),
      m_newMarkerId(std::move(newMarkerId)),
      m_shownMap(std::move(shownMap)),
      m_lookup(new BackgroundJob(this, BackgroundJob::Ending::Detach)) {
    setObjectName("edtPlaceSearch");
    setPlaceholderText(QStringLiteral("地名搜索"));
    setToolTip(QStringLiteral("搜索地名"));
    setAccessibleName(QStringLiteral("地名搜索"));
    // Starts 80 pixels wide; focusInEvent widens it to 160, and focusOutEvent narrows it again
    // only while it is empty.
    setGeometry(kLeft, kTop, kNarrowWidth, sizeHint().height());

    m_model = new QStandardItemModel(this);
    m_list = new QCompleter(m_model, this);
    // The box filters the suggestions itself: the list shows the model as it is.
    m_list->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    // showSuggestions adds a scroll bar's width to the popup only when more than these ten rows
    // are shown.
    m_list->setMaxVisibleItems(kDisplayCount);
    m_list->setWidget(this);
    // showSuggestions measures the suggestion texts with this same font to size the popup.
    m_list->popup()->setFont(QFont(QStringLiteral("Arial"), 8));
    connect(m_list, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this](const QModelIndex& index) {
                // Uses the index stored on the item, and ignores any index that no longer fits
                // m_shown.
                const int row = index.data(kSuggestionRole).toInt();
                if (row < 0 || row >= static_cast<int>(m_shown.size())) {
                    return;
                }
                const PlaceSuggestion chosen = m_shown[static_cast<std::size_t>(row)];
                // setText does not emit textEdited, so writing the chosen text into the box starts
                // no new lookup.
                setText(suggestionDisplayText(chosen));
                choose(chosen);
            });
    // Only edits made by the user trigger lookups.
    connect(this, &QLineEdit::textEdited, this, &PlaceSearchBox::requestLookup);
}

PlaceSearchBox::~PlaceSearchBox() = default;

void PlaceSearchBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    m_lookupsEnabled = true;
    setBoxWidth(kWideWidth);
}

void PlaceSearchBox::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // The suggestion list opening is no leaving of the box.
    if (event->reason() == Qt::PopupFocusReason) {
        return;
    }
    m_lookupsEnabled = false;
    // A box that still holds text keeps its wide width.
    if (text().isEmpty()) {
        setBoxWidth(kNarrowWidth);
    }
}

void PlaceSearchBox::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    // Looks up the text already in the box again; this does nothing while lookups are disabled.
    requestLookup();
}

void PlaceSearchBox::setBoxWidth(int width) {
    resize(width, height());
}

void PlaceSearchBox::requestLookup() {
    // kLookupChars is 1, so only an empty text is skipped.
    if (!m_lookupsEnabled || text().size() < kLookupChars) {
        return;
    }
    // Text typed while a lookup runs overwrites m_pending, so typing "a", "ab" and "abc" during
    // one lookup queues only "abc".
    if (m_lookup->isRunning()) {
        m_pending = text();
        m_hasPending = true;
        return;
    }
    startLookup(text());
}

void PlaceSearchBox::startLookup(const QString& keyword) {
    // Services and options are read from the settings for each lookup, so changed settings apply
    // to the next one.
    PlaceServices services = PlaceServices::fromSettings(m_settings, m_hosts);
    HttpClientOptions options = webServiceOptions(m_settings);
    options.userAgent = kSuggestionUserAgent;
    // The box keeps its answers in the folder of the map cache, which "清空地图缓存" empties.
    const QString cacheFolder = m_settings.text("CachePath");
    // An empty CachePath selects the overload of makeWebServices that takes no cache folder.
    services.transport =
        cacheFolder.isEmpty() ? makeWebServices(options) : makeWebServices(options, cacheFolder);
    struct Result {
        std::vector<PlaceSuggestion> suggestions;
        QString failure;
    };
    // Filled by the lookup and read by the completion callback; shared so that neither has to
    // reach into the box for the answer.
    auto result = std::make_shared<Result>();
    // The lookup holds copies only: the box may go while it runs, and its answer then with it.
    const auto lookup = [services, keyword, region = m_region, result](const BackgroundJob::Run& run) {
        try {
            WebServiceClient client(services.transport);
            // Lets the job's cancellation reach the client while a request is under way.
            client.setCancelFlag(run.cancelFlag());
            PlaceSuggester suggester(client, services.hosts, services.tencentKey);
            result->suggestions = suggester.suggest(keyword, region);
        } catch (const std::exception& e) {
            // Any exception becomes the failure text, and the suggestions then stay empty.
            result->failure = QString::fromUtf8(e.what());
        }
    };
    m_lookup->start(lookup, [this, result] { onLookupEnded(result->suggestions, result->failure); });
}

void PlaceSearchBox::onLookupEnded(const std::vector<PlaceSuggestion>& suggestions, const QString& failure) {
    // Disabling lookups is what makes the failure reported once: focusInEvent enables them again.
    if (!failure.isEmpty()) {
        m_hasPending = false;
        m_lookupsEnabled = false;
        m_list->popup()->hide();
        emit lookupFailed(failure);
        return;
    }
    m_answer = suggestions;
    showSuggestions();
    // Kept text is looked up only if the box still has focus; otherwise m_hasPending stays set.
    if (m_hasPending && m_lookupsEnabled) {
        m_hasPending = false;
        startLookup(m_pending);
    }
}

void PlaceSearchBox::showSuggestions() {
    // Filters against the box's current text, which may be newer than the keyword the answer was
    // fetched for.
    m_shown = filterSuggestions(m_answer, text());
    m_model->clear();
    const QFontMetrics metrics(m_list->popup()->font());
    int widest = kNarrowestList;
    for (std::size_t i = 0; i < m_shown.size(); ++i) {
        const QString shown = suggestionDisplayText(m_shown[i]);
        auto* item = new QStandardItem(shown);
        item->setData(static_cast<int>(i), kSuggestionRole);
        item->setEditable(false);
        m_model->appendRow(item);
        widest = std::max(widest, metrics.horizontalAdvance(shown));
    }
    if (m_shown.empty() || !m_lookupsEnabled) {
        m_list->popup()->hide();
    } else {
        // For example, the widest text at 120 pixels gives 128; with 12 rows a scroll bar's width
        // is added; the popup is then widened to the box's width if that is larger.
        int width = widest + 8;
        if (static_cast<int>(m_shown.size()) > kDisplayCount) {
            width += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        }
        // The rectangle is the box's own area, so the popup opens under the box and is never
        // narrower than it.
        m_list->complete(QRect(0, 0, std::max(width, this->width()), height()));
    }
    // Emitted whether the list was shown or hidden.
    emit suggestionsShown();
}

void PlaceSearchBox::choose(const PlaceSuggestion& suggestion) {
    if (suggestion.title.isEmpty()) {
        return;
    }
    // A title that is a node of the region tree is chosen there, and no marker is added.
    if (m_regions != nullptr && m_regions->findRegionNode(suggestion.title) != nullptr) {
        m_regions->chooseSelected();
    } else {
        if (m_regions != nullptr && !suggestion.city.isEmpty()) {
            // Called for its effect on the tree alone; its result is not used.
            m_regions->findRegionNode(suggestion.city);
        }
        // Converts the suggestion's position to the coordinates of the map currently shown before
        // the marker is placed.
        const LatLng at = placeDisplayPosition({suggestion.lat, suggestion.lng}, m_shownMap());
        m_runJavaScript(mapcommands::addPOI(m_newMarkerId(), suggestion.title, at.lat, at.lng,
                                            suggestion.title, m_settings.text("DefaultIconName"),
                                            m_settings.intValue("MarkerMinZoom"), true, true, true));
    }
    // An empty city leaves the region empty for later lookups.
    m_region = suggestion.city;
}

}  // namespace korvane
