#pragma once
// A category panel of the window's left column: a caption bar that collapses and expands
// the panel's content.
#include <QWidget>

class QToolButton;

namespace korvane {

class CollapsiblePanel : public QWidget {
    Q_OBJECT
public:
    CollapsiblePanel(const QString& caption, QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    bool isCollapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);

signals:
    void collapsedChanged(bool collapsed);

private:
    QToolButton* m_header = nullptr;
    QWidget* m_content = nullptr;
    bool m_collapsed = false;
};

}  // namespace korvane
