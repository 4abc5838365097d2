/*
 * Stacks a caption button above the content widget. Clicking the button flips the state through
 * setCollapsed, which hides or shows the content, turns the arrow right or down and emits
 * collapsedChanged.
 */
#include "gui/widgets/collapsible_panel.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

CollapsiblePanel::CollapsiblePanel(const QString& caption, QWidget* content, QWidget* parent)
    : QWidget(parent), m_content(content) {
    m_header = new QToolButton(this);
    m_header->setText(caption);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setArrowType(Qt::DownArrow);
    m_header->setAutoRaise(true);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_header);
    layout->addWidget(m_content);
    connect(m_header, &QToolButton::clicked, this, [this] { setCollapsed(!m_collapsed); });
}

void CollapsiblePanel::setCollapsed(bool collapsed) {
    // Setting the state it already has does nothing, so collapsedChanged fires only on a real
    // change.
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    m_content->setVisible(!collapsed);
    m_header->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
    emit collapsedChanged(collapsed);
}

}  // namespace korvane
