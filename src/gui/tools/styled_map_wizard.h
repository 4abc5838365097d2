#pragma once
// The small "地图样式" window: the user hides groups of map features, or only their labels, on
// the Google road, hybrid and terrain maps; each change hands the resulting style text to the
// main window.

#include <QWidget>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvane {

class StyledMapWizard : public QWidget {
    Q_OBJECT
public:
    explicit StyledMapWizard(QWidget* parent = nullptr);

    QTreeWidget* tree() const { return m_tree; }
    QComboBox* presets() const { return m_presets; }
    // The row of the group `id` ("poi", "road.highway", ...); null for an unknown id.
    QTreeWidgetItem* row(const QString& id) const;
    // What accepting `value` in the value editor of that row does: stores it and sends the
    // style text built from every row.
    void acceptValue(QTreeWidgetItem* row, const QString& value);
    // What choosing preset `index` of the list does: sends its text as written.
    void choosePreset(int index);

signals:
    // The style parameter text to store in StyleParamsURL and use on the Google map types.
    void styleChosen(const QString& styleText);

private:
    void sendTreeStyle();

    QComboBox* m_presets = nullptr;
    QTreeWidget* m_tree = nullptr;
};

}  // namespace korvane
