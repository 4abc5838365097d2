/*
 * Lays out four label panels and a progress bar that shares the stretchable second slot with panel
 * 1, swaps which of the two is shown during a download, and reports clicks on the bar through an
 * event filter installed on it.
 */
#include "gui/shell/main_status_bar.h"

#include <algorithm>
#include <limits>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace korvane {

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent) {
    // -1 leaves panel 1 without a minimum width; it stretches instead (stretch 1 in its own
    // layout, and that layout's widget takes stretch 1 in the bar). Panel 2 is also centred.
    const int widths[] = {42, -1, 310, 170};
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("statusPanel%1").arg(i));
        if (widths[i] > 0)
            label->setMinimumWidth(widths[i]);
        if (i == 2)
            label->setAlignment(Qt::AlignCenter);
        m_panels << label;
    }
    m_panels[0]->setText(QStringLiteral("就绪"));
    auto* flexible = new QWidget(this);
    auto* flexibleLayout = new QHBoxLayout(flexible);
    flexibleLayout->setContentsMargins(0, 0, 0, 0);
    // The bar sits in the same layout as panel 1, so setProgressVisible swaps one for the other in
    // the same place without moving panels 2 and 3.
    m_progress = new QProgressBar(flexible);
    m_progress->setObjectName("progressBar");
    m_progress->setTextVisible(true);
    m_progress->setFixedHeight(18);
    m_progress->hide();
    m_progress->installEventFilter(this);
    flexibleLayout->addWidget(m_panels[1], 1);
    flexibleLayout->addWidget(m_progress, 1);
    addWidget(m_panels[0]);
    addWidget(flexible, 1);
    addWidget(m_panels[2]);
    addWidget(m_panels[3]);
}

void MainStatusBar::setProgressVisible(bool visible) {
    m_progress->setVisible(visible);
    m_panels[1]->setVisible(!visible);
}

void MainStatusBar::setProgress(qint64 position, qint64 maximum, const QString& caption) {
    // QProgressBar takes int, so both qint64 values are clamped to 2,147,483,647: a maximum of
    // 3,000,000,000 is shown as 2,147,483,647, and a position past that clamps to the same number,
    // so the bar shows full.
    constexpr qint64 kLargest = std::numeric_limits<int>::max();
    m_progress->setRange(0, static_cast<int>(std::min(maximum, kLargest)));
    m_progress->setValue(static_cast<int>(std::min(position, kLargest)));
    m_progress->setFormat(caption);
    m_panels[1]->setText(caption);
}

bool MainStatusBar::eventFilter(QObject* watched, QEvent* event) {
    // Only a mouse-button release on the bar emits progressClicked; the base class's filter still
    // gets every event, so nothing is swallowed here.
    if (watched == m_progress && event->type() == QEvent::MouseButtonRelease)
        emit progressClicked();
    return QStatusBar::eventFilter(watched, event);
}

}  // namespace korvane
