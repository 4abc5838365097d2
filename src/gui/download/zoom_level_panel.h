#pragma once
// The "地图级别" panel: the 22 zoom levels in 6 columns, a select-all box and the summary
// line of the tile count.
#include <array>

#include <QWidget>

#include "core/area.h"

class QCheckBox;
class QLabel;

namespace korvane {

class ZoomLevelPanel : public QWidget {
    Q_OBJECT
public:
    explicit ZoomLevelPanel(QWidget* parent = nullptr);

    // Levels that are checked and enabled.
    ZoomLevelArray checkedLevels() const;
    // Enables the levels lowest..highest (highest capped at 21) and checks them as `levels`
    // says; the others are disabled and unchecked. No clicked signal.
    void setRange(int lowest, int highest, const ZoomLevelArray& levels);
    // Checks the enabled levels as `levels` says.
    void setLevels(const ZoomLevelArray& levels);
    // The tile count under the list: two lines of fixed height, each cut with "…" where it is
    // wider than the panel (the whole text is the tooltip), so a long count never moves the
    // panels below.
    void setSummary(const QString& text);
    QString summary() const;
    QLabel* summaryLabel() const { return m_summary; }
    // Disabled while a download runs.
    void setListEnabled(bool enabled);
    QCheckBox* levelBox(int zoom) const { return m_boxes.at(static_cast<std::size_t>(zoom)); }

protected:
    void resizeEvent(QResizeEvent* event) override;

signals:
    // The user changed the choice.
    void levelsClicked();

private:
    QWidget* m_list = nullptr;  // holds the level boxes
    std::array<QCheckBox*, kZoomLevelCount> m_boxes{};
    QCheckBox* m_all = nullptr;
    QLabel* m_summary = nullptr;
    QString m_summaryText;  // as given, before cutting

    void showSummary();
};

}  // namespace korvane
