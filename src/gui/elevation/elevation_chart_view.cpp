/*
 * Draws the elevation chart's hover cross and links mouse positions to the plotted points.
 * setPoints stores the points and clears any cross. Each mouse move inside the plot looks for the
 * nearest point within reach, emits pointHovered for it, and rebuilds the cross from the chart
 * values under the mouse; paintEvent then draws that cross over the chart. Leaving the plot or the
 * widget drops the cross, the wheel zooms by chartWheelZoomPercent, and a left press emits
 * clicked.
 */
#include "gui/elevation/elevation_chart_view.h"

#include <algorithm>
#include <cmath>

#include <QAbstractSeries>
#include <QChart>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace korvane {
namespace {

// How far (in pixels, across) a point may lie from the mouse and still count as under it.
constexpr double kPointReach = 5.0;

}  // namespace

// Worked: delta 120 gives 100 + 5.4 = 105.4, and delta -120 gives 100 - 6 = 94. The two factors
// differ, so one notch up then one down gives 1.054 × 0.94 ≈ 99.1 %, not the starting zoom.
double chartWheelZoomPercent(int delta) {
    return delta > 0 ? 100.0 + delta * 0.045 : 100.0 + delta * 0.05;
}

// Every label sits 5 px in from a plot edge or right of the vertical line. The bottom label is
// lifted 15 px, the right label moved 35 px left, and both Y labels raised 15 px above the line,
// so each top-left corner leaves room for its text.
ChartCross chartCross(const QRectF& plot, const QPointF& mouse, double xValue, double yValue) {
    const QString x = QString::asprintf("%.6f", xValue);
    const QString y = QString::asprintf("%.2f", yValue);
    ChartCross cross;
    cross.horizontal = QLineF(plot.left(), mouse.y(), plot.right(), mouse.y());
    cross.vertical = QLineF(mouse.x(), plot.bottom(), mouse.x(), plot.top());
    cross.texts = {{{QPointF(mouse.x() + 5, plot.bottom() - 15), x},
                    {QPointF(mouse.x() + 5, plot.top() + 5), x},
                    {QPointF(plot.left() + 5, mouse.y() - 15), y},
                    {QPointF(plot.right() - 35, mouse.y() - 15), y}}};
    return cross;
}

ElevationChartView::ElevationChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent) {
    // The viewport receives the mouse events of a graphics view, so it needs tracking too;
    // otherwise moves arrive only while a button is held.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

void ElevationChartView::setPoints(std::vector<QPointF> points) {
    m_points = std::move(points);
    // A cross built for the old points would show stale values, so it is dropped and the view
    // repainted.
    m_cross.reset();
    viewport()->update();
}

int ElevationChartView::pointUnder(const QPointF& mouse) const {
    const QList<QAbstractSeries*> series = chart()->series();
    if (series.isEmpty()) {
        return -1;
    }
    // The point of the nearest column within reach, when the mouse is inside the filled area.
    int best = -1;
    double bestDistance = kPointReach;
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        // Each point is mapped through the first series only, which is the one area series the
        // window adds.
        const QPointF at = chart()->mapToPosition(m_points[i], series.front());
        const double distance = std::abs(at.x() - mouse.x());
        // Screen y grows downward, so this keeps the mouse no more than 5 px above the point, that
        // is on or under the area's top edge. Using <= lets a later point at the same distance
        // win.
        if (distance <= bestDistance && mouse.y() >= at.y() - kPointReach) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

void ElevationChartView::mouseMoveEvent(QMouseEvent* event) {
    QChartView::mouseMoveEvent(event);
    // plotArea and mapToValue are used in scene coordinates here, so the viewport position is
    // mapped to the scene first.
    const QPointF mouse = mapToScene(event->position().toPoint());
    const QRectF plot = chart()->plotArea();
    const QList<QAbstractSeries*> series = chart()->series();
    // With no points, no series or the mouse outside the plot there is nothing to read, so any
    // cross is cleared and only then repainted.
    const bool inside = !m_points.empty() && !series.isEmpty() && plot.contains(mouse);
    if (!inside) {
        if (m_cross) {
            m_cross.reset();
            viewport()->update();
        }
        return;
    }
    const int index = pointUnder(mouse);
    // The cross follows the mouse across the whole plot, but pointHovered fires only when a point
    // lies within reach.
    if (index >= 0) {
        emit pointHovered(index);
    }
    // The cross shows the chart values under the mouse itself, not the values of the hovered
    // point.
    const QPointF value = chart()->mapToValue(mouse, series.front());
    m_cross = chartCross(plot, mouse, value.x(), value.y());
    viewport()->update();
}

void ElevationChartView::mousePressEvent(QMouseEvent* event) {
    QChartView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        emit clicked();
    }
}

void ElevationChartView::leaveEvent(QEvent* event) {
    QChartView::leaveEvent(event);
    m_cross.reset();
    viewport()->update();
}

void ElevationChartView::wheelEvent(QWheelEvent* event) {
    // Only vertical wheel turns zoom. The event is accepted even for a zero delta, so the wheel
    // never passes on to a parent.
    const int delta = event->angleDelta().y();
    if (delta != 0) {
        // A factor above 1 zooms in, and below 1 zooms out.
        chart()->zoom(chartWheelZoomPercent(delta) / 100.0);
    }
    event->accept();
}

void ElevationChartView::paintEvent(QPaintEvent* event) {
    QChartView::paintEvent(event);
    if (!m_cross) {
        return;
    }
    QPainter painter(viewport());
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    // Scene and viewport coordinates differ only by the scroll, which a chart view never has.
    const QPointF offset = mapFromScene(QPointF(0, 0));
    painter.translate(offset);
    painter.drawLine(m_cross->horizontal);
    painter.drawLine(m_cross->vertical);
    const QFontMetricsF metrics(painter.font());
    for (const auto& [at, text] : m_cross->texts) {
        // Each text position is a top-left corner, but drawText places a baseline, so the font
        // ascent is added.
        painter.drawText(at + QPointF(0, metrics.ascent()), text);
    }
}

}  // namespace korvane
