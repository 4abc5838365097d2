#pragma once
// The "地图(&M)" menu: one sub-menu per provider with one radio item per map type (the
// item's data is the map type's ordinal), then the view toggles of the map.
#include <QList>
#include <QMenu>

#include "core/map_source.h"

class QAction;

namespace korvane {

class MapMenu : public QMenu {
    Q_OBJECT
public:
    explicit MapMenu(QWidget* parent = nullptr);

    // Checks the item of `type` and its provider sub-menu, unchecks the others.
    void setCurrentType(MapType type);
    // Every map item, in menu order.
    QList<QAction*> mapItems() const { return m_items; }
    QAction* itemFor(MapType type) const;

    QAction* bigFontAction() const { return m_bigFont; }
    QAction* trafficAction() const { return m_traffic; }
    QAction* offlineAction() const { return m_offline; }

signals:
    // The user picked a map item (also the current one; the window decides).
    void mapTypeChosen(MapType type);

private:
    QList<QAction*> m_items;
    QList<QMenu*> m_groups;
    QAction* m_bigFont = nullptr;
    QAction* m_traffic = nullptr;
    QAction* m_offline = nullptr;
};

// "<provider>-<item>": the window caption's part for a map type.
QString mapCaption(MapType type);

}  // namespace korvane
