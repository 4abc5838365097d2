#pragma once

// The place search box over the map ("地名搜索"): while the user types, places whose names begin
// with the text are suggested by the Tencent place suggestion service; choosing one selects it
// in the region tree when it is a region there, else shows it as a temporary marker. Lookups
// run on a thread of their own, one at a time: text typed meanwhile is looked up once the
// running lookup has ended, and only the latest text is.

#include <functional>
#include <vector>

#include <QLineEdit>

#include "core/map_source.h"
#include "places/place_suggester.h"
#include "services/service_hosts.h"

class QCompleter;
class QStandardItemModel;

namespace korvane {

class BackgroundJob;
class RegionPanel;
class Settings;

class PlaceSearchBox : public QLineEdit {
    Q_OBJECT
public:
    using RunJavaScript = std::function<void(const QString& code)>;
    using NewMarkerId = std::function<qint64()>;
    using ShownMap = std::function<MapType()>;

    // Lies over `map` (its parent) in its top left corner. `regions` may be null (no tree to
    // search); it must outlive the box otherwise. `runJavaScript` runs code on the map page,
    // `newMarkerId` gives a marker id no stored marker has, `shownMap` the map on screen.
    PlaceSearchBox(Settings& settings, ServiceHosts hosts, RegionPanel* regions, RunJavaScript runJavaScript,
                   NewMarkerId newMarkerId, ShownMap shownMap, QWidget* map);
    ~PlaceSearchBox() override;

    static constexpr int kNarrowWidth = 80;
    static constexpr int kWideWidth = 160;
    static constexpr int kLeft = 160;
    static constexpr int kTop = 8;
    // Lookups start with the first character typed.
    static constexpr int kLookupChars = 1;
    // Rows the list shows before it scrolls.
    static constexpr int kDisplayCount = 10;

    // The region that biases the suggestions: the region last recognised or chosen.
    const QString& region() const { return m_region; }
    void setRegion(const QString& region) { m_region = region; }
    bool lookupsEnabled() const { return m_lookupsEnabled; }

    // The suggestions the list shows now, in its order.
    const std::vector<PlaceSuggestion>& shownSuggestions() const { return m_shown; }
    QCompleter* suggestionList() const { return m_list; }

    // What choosing a suggestion does: a region of the tree is selected there and chosen as by
    // a click; another place is shown as a temporary marker, centred, and its city is selected
    // in the tree. The suggestion's city becomes the region of later lookups. A suggestion
    // without a title does nothing.
    void choose(const PlaceSuggestion& suggestion);

signals:
    // A lookup's answer has been filtered and shown (the list is hidden when nothing is left).
    void suggestionsShown();
    // A lookup could not be made, e.g. for want of its key; the text says what to do. Reported
    // once: lookups stop until the user enters the box again.
    void lookupFailed(const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void requestLookup();
    void startLookup(const QString& keyword);
    void onLookupEnded(const std::vector<PlaceSuggestion>& suggestions, const QString& failure);
    void showSuggestions();
    void setBoxWidth(int width);

    Settings& m_settings;
    ServiceHosts m_hosts;
    RegionPanel* m_regions;
    RunJavaScript m_runJavaScript;
    NewMarkerId m_newMarkerId;
    ShownMap m_shownMap;
    QString m_region = QStringLiteral("北京市");
    bool m_lookupsEnabled = false;
    std::vector<PlaceSuggestion> m_answer;  // the last lookup's suggestions
    std::vector<PlaceSuggestion> m_shown;
    QCompleter* m_list = nullptr;
    QStandardItemModel* m_model = nullptr;
    // Runs the lookups, one at a time; the text to look up once the running one has ended.
    BackgroundJob* m_lookup = nullptr;
    QString m_pending;
    bool m_hasPending = false;
};

}  // namespace korvane
