#pragma once
// The marker manager "标记管理": the stored markers in a list (name, remark, visibility) that a
// search box filters on name or remark; a click shows the marker on the map; its menu exports,
// imports and deletes. It asks the controller for every change, so the page and the marker menu
// follow. GUI thread only.

#include <vector>

#include <QDockWidget>

#include "places/marker.h"

class QLineEdit;
class QMenu;
class QTreeWidget;

namespace korvane {

class MarkerController;

class MarkerManager : public QDockWidget {
    Q_OBJECT
public:
    MarkerManager(MarkerController& controller, QWidget* parent = nullptr);

    // Reads the list again from the store with the current search text.
    void refresh();
    // The markers listed, in table order.
    const std::vector<Marker>& listed() const { return m_listed; }
    QMenu* menu() const { return m_menu; }

    // The menu's commands with the file already chosen (the menu asks for it with a file dialog).
    // A name ending in ".marker" gives an exchange file, any other a KMZ file of the listed markers;
    // import reads an exchange file or the placemarks of a KMZ/KML file.
    void exportTo(const QString& fileName);
    void importFrom(const QString& fileName);
    // After the user's Yes.
    void deleteSelected();
    void deleteAll();

private:
    MarkerController& m_controller;
    QLineEdit* m_search = nullptr;
    QTreeWidget* m_list = nullptr;
    QMenu* m_menu = nullptr;
    std::vector<Marker> m_listed;
};

// The list's visibility text: "所有级别" for 0, else "n 级以上".
QString markerVisibilityText(int minZoom);

}  // namespace korvane
