/*
 * Builds a modal icon picker from the marker icon files of one folder. The constructor reads the
 * file list once into m_icons and adds one list item per entry in the same order, so a list row
 * and an m_icons index always name the same icon. chooseIcon preselects an icon by name or by
 * position, runs the dialog, and reads back the row that choose stored just before accepting. A
 * click or a double click on an icon both end the dialog through choose.
 */
#include "gui/markers/marker_icon_chooser.h"

#include <QFileInfo>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace korvane {
namespace {

// Each icon is drawn into a square of this many pixels; the grid cell of kIconSpacing leaves room
// around it.
constexpr int kIconSize = 32;
constexpr int kIconSpacing = 45;

// Every icon at the same size, transparent where the file is smaller or not a picture.
QIcon squareIcon(const QString& fileName) {
    QPixmap canvas(kIconSize, kIconSize);
    canvas.fill(Qt::transparent);
    const QPixmap picture(fileName);
    if (!picture.isNull()) {
        // A picture no larger than the square in both directions is drawn at its own size, and a
        // larger one is scaled down keeping its shape. For example, 64 × 32 fails the boundedTo
        // test, becomes 32 × 16 and is drawn centred at (0, 8).
        const QPixmap scaled =
            picture.size().boundedTo({kIconSize, kIconSize}) == picture.size()
                ? picture
                : picture.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&canvas);
        painter.drawPixmap((kIconSize - scaled.width()) / 2, (kIconSize - scaled.height()) / 2, scaled);
    }
    return QIcon(canvas);
}

}  // namespace

MarkerIconChooser::MarkerIconChooser(const QString& iconFolder, QWidget* parent)
    : QDialog(parent), m_folder(iconFolder), m_icons(markerIconFiles(iconFolder)) {
    setObjectName("frmMapIconsCollection");
    setWindowTitle(QStringLiteral("选择图标"));
    m_list = new QListWidget(this);
    m_list->setObjectName("lvIcons");
    m_list->setAccessibleName(QStringLiteral("图标"));
    m_list->setViewMode(QListView::IconMode);
    m_list->setIconSize({kIconSize, kIconSize});
    m_list->setGridSize({kIconSpacing, kIconSpacing});
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMovement(QListView::Static);
    m_list->setUniformItemSizes(true);
    for (const MarkerIconData& icon : m_icons) {
        // Items carry no text; the tooltip gives the stored name instead.
        auto* item = new QListWidgetItem(squareIcon(icon.fileName), QString(), m_list);
        item->setToolTip(icon.name);
        // The picture has no caption: a screen reader speaks the file's name.
        item->setData(Qt::AccessibleTextRole, QFileInfo(icon.name).completeBaseName());
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_list);
    // Starts about eight grid cells wide and five high, plus a little room for the margins.
    resize(8 * kIconSpacing + 30, 5 * kIconSpacing + 20);
    // Both a click and a double click pass the item's row to choose, so either one ends the
    // dialog.
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { choose(m_list->row(item)); });
}

bool MarkerIconChooser::chooseIcon(QString& iconName, int& imageIndex) {
    // Clearing m_chosen first means a dialog closed without picking an icon reports no choice, not
    // the previous one.
    m_chosen = -1;
    m_list->clearSelection();
    // The name wins over a position that an icon added to the folder has since moved.
    const bool atIndex = imageIndex >= 0 && imageIndex < m_list->count() &&
                         m_icons[static_cast<std::size_t>(imageIndex)].name == iconName;
    // The position is used when it already names this icon or when no icon has the name; otherwise
    // locateIcon has already selected the first icon of that name. Example: imageIndex 3 with the
    // name now at row 4 selects row 4.
    if (atIndex || !locateIcon(iconName)) {
        if (imageIndex >= 0 && imageIndex < m_list->count()) {
            m_list->setCurrentRow(imageIndex);
            m_list->scrollToItem(m_list->currentItem());
        }
    }
    // exec blocks until choose accepts or the user closes the window, and closing leaves m_chosen
    // at -1.
    if (exec() != QDialog::Accepted || m_chosen < 0) {
        return false;
    }
    iconName = m_icons[static_cast<std::size_t>(m_chosen)].name;
    imageIndex = m_chosen;
    return true;
}

bool MarkerIconChooser::locateIcon(const QString& iconName) {
    for (std::size_t i = 0; i < m_icons.size(); ++i) {
        if (m_icons[i].name == iconName) {
            m_list->setCurrentRow(static_cast<int>(i));
            m_list->scrollToItem(m_list->currentItem());
            return true;
        }
    }
    return false;
}

// Rows outside m_icons, such as -1 for an item not in the list, are ignored and the dialog stays
// open.
void MarkerIconChooser::choose(int row) {
    if (row < 0 || row >= static_cast<int>(m_icons.size())) {
        return;
    }
    m_chosen = row;
    accept();
}

}  // namespace korvane
