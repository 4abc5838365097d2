/*
 * Shows the tile folder in a read-only box beside two tool buttons whose clicks are passed on as
 * chooseClicked and openClicked; choosing and opening the folder are left to whoever listens.
 * setFolder shows the path with the platform's separators, and folder returns that shown text.
 */
#include "gui/download/storage_panel.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace korvane {

StoragePanel::StoragePanel(QWidget* parent) : QWidget(parent) {
    m_folder = new QLineEdit(this);
    m_folder->setObjectName("edtTileOutPutDir");
    m_folder->setReadOnly(true);
    m_folder->setAccessibleName(QStringLiteral("地图路径"));
    auto* choose = new QToolButton(this);
    choose->setText("...");
    choose->setToolTip(QStringLiteral("设置目录"));
    choose->setAccessibleName(QStringLiteral("设置目录"));
    auto* open = new QToolButton(this);
    open->setText("O");
    open->setToolTip(QStringLiteral("打开目录"));
    open->setAccessibleName(QStringLiteral("打开目录"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_folder);
    layout->addWidget(choose);
    layout->addWidget(open);
    connect(choose, &QToolButton::clicked, this, &StoragePanel::chooseClicked);
    connect(open, &QToolButton::clicked, this, &StoragePanel::openClicked);
}

void StoragePanel::setFolder(const QString& folder) {
    // On Windows "C:/maps" shows as "C:\maps", and folder() then returns the backslash form rather
    // than the string given.
    m_folder->setText(QDir::toNativeSeparators(folder));
}
QString StoragePanel::folder() const {
    return m_folder->text();
}

}  // namespace korvane
