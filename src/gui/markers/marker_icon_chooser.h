#pragma once
// The icon chooser "选择图标": the icons of the icon folder as 32 × 32 pictures on a 45-pixel
// grid. A click (or a double click) on an icon chooses it and closes the window. GUI thread only.

#include <vector>

#include <QDialog>

#include "places/marker_icons.h"

class QListWidget;

namespace korvane {

class MarkerIconChooser : public QDialog {
    Q_OBJECT
public:
    // Reads the icons of `iconFolder` once; a missing folder gives an empty chooser.
    explicit MarkerIconChooser(const QString& iconFolder, QWidget* parent = nullptr);

    // Shows the chooser modally with the icon at `imageIndex` selected (when there is one). True
    // when the user chose an icon: its file name and position are then in the two arguments.
    bool chooseIcon(QString& iconName, int& imageIndex);
    // Selects and scrolls to the first icon of this file name; false when there is none.
    bool locateIcon(const QString& iconName);

    const QString& iconFolder() const { return m_folder; }
    const std::vector<MarkerIconData>& icons() const { return m_icons; }
    QListWidget* list() const { return m_list; }

private:
    void choose(int row);

    QString m_folder;
    std::vector<MarkerIconData> m_icons;
    QListWidget* m_list = nullptr;
    int m_chosen = -1;
};

}  // namespace korvane
