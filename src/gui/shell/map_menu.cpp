/*
 * Builds the map menu from the provider table. Each provider group becomes a checkable sub-menu,
 * and each map type becomes a checkable item in one exclusive action group, with a separator
 * wherever a table entry has no type. Picking an item emits mapTypeChosen with its type. Each
 * item's data holds the type's ordinal, which is how itemFor and setCurrentType find the action
 * again; three plain view toggles follow the groups.
 */
#include "gui/shell/map_menu.h"

#include <QAction>
#include <QActionGroup>

namespace korvane {
namespace {

// Converts by pointer and length, because a string_view need not end in a null.
QString text(std::string_view view) {
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

}  // namespace

QString mapCaption(MapType type) {
    const MapSource& source = mapSource(type);
    return text(source.menuGroup) + "-" + text(source.menuCaption);
}

MapMenu::MapMenu(QWidget* parent) : QMenu(QStringLiteral("地图(&M)"), parent) {
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (const MenuGroup& menuGroup : mapMenu()) {
        QMenu* sub = addMenu(text(menuGroup.caption));
        // A checkable sub-menu action lets setCurrentType mark which provider holds the current
        // map.
        sub->menuAction()->setCheckable(true);
        m_groups << sub;
        for (const MenuEntry& entry : menuGroup.entries) {
            if (!entry.type) {
                sub->addSeparator();
                continue;
            }
            const MapSource& source = mapSource(*entry.type);
            QAction* item = sub->addAction(text(source.menuCaption));
            item->setCheckable(true);
            item->setData(ordinal(*entry.type));
            // A hidden item still joins the group and m_items, so itemFor and setCurrentType can
            // still find and check it.
            item->setVisible(source.menuVisible);
            group->addAction(item);
            m_items << item;
            const MapType type = *entry.type;
            connect(item, &QAction::triggered, this, [this, type] { emit mapTypeChosen(type); });
        }
    }
    addSeparator();
    m_bigFont = addAction(QStringLiteral("高清大字体"));
    m_traffic = addAction(QStringLiteral("实时路况"));
    m_offline = addAction(QStringLiteral("离线浏览"));
    for (QAction* toggle : {m_bigFont, m_traffic, m_offline})
        toggle->setCheckable(true);
}

QAction* MapMenu::itemFor(MapType type) const {
    for (QAction* item : m_items) {
        if (item->data().toInt() == ordinal(type))
            return item;
    }
    return nullptr;
}

void MapMenu::setCurrentType(MapType type) {
    for (QMenu* sub : m_groups) {
        bool holds = false;
        for (QAction* action : sub->actions())
            holds = holds || (action->data().isValid() && action->data().toInt() == ordinal(type));
        sub->menuAction()->setChecked(holds);
    }
    if (QAction* item = itemFor(type))
        item->setChecked(true);
}

}  // namespace korvane
