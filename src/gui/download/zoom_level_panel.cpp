/*
 * Shows one check box per zoom level in a six-column grid, with 全选 and a two-line summary below.
 * setRange enables only the levels inside a range and setLevels checks within them, both with the
 * boxes' signals blocked; user clicks emit levelsClicked. checkedLevels counts a box only when it
 * is checked and enabled within the list, and showSummary re-cuts the summary text whenever it is
 * set or the panel is resized.
 */
#include "gui/download/zoom_level_panel.h"

#include <algorithm>

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace korvane {

namespace {
constexpr int kColumns = 6;
}

ZoomLevelPanel::ZoomLevelPanel(QWidget* parent) : QWidget(parent) {
    m_list = new QWidget(this);
    auto* grid = new QGridLayout(m_list);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(2);
    for (int zoom = 0; zoom < kZoomLevelCount; ++zoom) {
        auto* box = new QCheckBox(QString::number(zoom), m_list);
        box->setObjectName(QStringLiteral("chkZoomLevel%1").arg(zoom));
        m_boxes.at(static_cast<std::size_t>(zoom)) = box;
        // Filled column by column, as a multi-column list is.
        const int rows = (kZoomLevelCount + kColumns - 1) / kColumns;
        grid->addWidget(box, zoom % rows, zoom / rows);
        connect(box, &QCheckBox::clicked, this, &ZoomLevelPanel::levelsClicked);
    }
    m_all = new QCheckBox(QStringLiteral("全选"), this);
    m_all->setObjectName("chkSelectAll");
    connect(m_all, &QCheckBox::clicked, this, [this](bool checked) {
        for (QCheckBox* box : m_boxes) {
            // Only levels inside the current range change; the others stay unchecked, and
            // levelsClicked is sent once for the whole change.
            if (box->isEnabled())
                box->setChecked(checked);
        }
        emit levelsClicked();
    });
    m_summary = new QLabel(this);
    m_summary->setObjectName("lblTileCount");
    m_summary->setWordWrap(false);
    // Room for exactly two lines; the Ignored width policy keeps a long summary from widening the
    // panel.
    m_summary->setFixedHeight(2 * m_summary->fontMetrics().lineSpacing() + 2);
    m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_list);
    layout->addWidget(m_all);
    layout->addWidget(m_summary);
}

ZoomLevelArray ZoomLevelPanel::checkedLevels() const {
    ZoomLevelArray levels{};
    for (int zoom = 0; zoom < kZoomLevelCount; ++zoom) {
        const QCheckBox* box = m_boxes.at(static_cast<std::size_t>(zoom));
        // isEnabledTo(m_list) ignores the list's own state, so levels stay counted while
        // setListEnabled(false) greys the whole list, but a box outside the range never counts.
        levels.at(static_cast<std::size_t>(zoom)) = box->isChecked() && box->isEnabledTo(m_list);
    }
    return levels;
}

void ZoomLevelPanel::setRange(int lowest, int highest, const ZoomLevelArray& levels) {
    for (int zoom = 0; zoom < kZoomLevelCount; ++zoom) {
        QCheckBox* box = m_boxes.at(static_cast<std::size_t>(zoom));
        // Blocks the box's signals while it is set from code, so a change of range reaches
        // listeners as no signal from the box.
        const QSignalBlocker blocker(box);
        const bool inside = zoom >= lowest && zoom <= highest;
        box->setEnabled(inside);
        box->setChecked(inside && levels.at(static_cast<std::size_t>(zoom)));
    }
}

void ZoomLevelPanel::setLevels(const ZoomLevelArray& levels) {
    for (int zoom = 0; zoom < kZoomLevelCount; ++zoom) {
        QCheckBox* box = m_boxes.at(static_cast<std::size_t>(zoom));
        const QSignalBlocker blocker(box);
        box->setChecked(box->isEnabledTo(m_list) && levels.at(static_cast<std::size_t>(zoom)));
    }
}

void ZoomLevelPanel::setSummary(const QString& text) {
    m_summaryText = text;
    showSummary();
}

QString ZoomLevelPanel::summary() const {
    return m_summaryText;
}

void ZoomLevelPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showSummary();
}

void ZoomLevelPanel::showSummary() {
    QString text = m_summaryText;
    text.remove('\r');
    const QFontMetrics metrics = m_summary->fontMetrics();
    const int width = std::max(m_summary->contentsRect().width(), 0);
    // Each line is cut with an ellipsis to the label's width, and only the first two are shown,
    // matching the label's fixed height.
    QStringList lines = text.split('\n');
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, width);
    m_summary->setText(lines.mid(0, 2).join('\n'));
    // The tooltip keeps the whole text, every line uncut.
    m_summary->setToolTip(text);
}

void ZoomLevelPanel::setListEnabled(bool enabled) {
    m_list->setEnabled(enabled);
    m_all->setEnabled(enabled);
}

}  // namespace korvane
