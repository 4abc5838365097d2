#pragma once
// The elevation chart: an area of elevation over longitude with a hover cross that reads the
// values under the mouse, wheel zoom, and a click the window answers by pointing at the sample on
// the map.
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include <QChartView>
#include <QLineF>

namespace korvane {

// The zoom of one wheel turn in percent: 100 + delta × 0.045 upwards, 100 + delta × 0.05
// downwards (one notch of 120: 105.4 % and 94 %).
double chartWheelZoomPercent(int delta);

// What the hover cross draws over the plot rectangle `plot` for the mouse at `mouse`: a
// horizontal and a vertical line through the mouse, the X value ("%.6f") at the bottom and the
// top of the vertical line, the Y value ("%.2f") at the left and the right end of the horizontal.
struct ChartCross {
    QLineF horizontal;
    QLineF vertical;
    std::array<std::pair<QPointF, QString>, 4> texts;  // top-left corner of each text and the text
};
ChartCross chartCross(const QRectF& plot, const QPointF& mouse, double xValue, double yValue);

class ElevationChartView : public QChartView {
    Q_OBJECT
public:
    explicit ElevationChartView(QChart* chart, QWidget* parent = nullptr);

    // The points of the area, by ascending X; hovering reports their index.
    void setPoints(std::vector<QPointF> points);
    // The cross shown now, if the mouse is over the plot.
    const std::optional<ChartCross>& cross() const { return m_cross; }

signals:
    // The mouse is over the point `index` of the points given to setPoints.
    void pointHovered(int index);
    void clicked();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int pointUnder(const QPointF& mouse) const;

    std::vector<QPointF> m_points;
    std::optional<ChartCross> m_cross;
};

}  // namespace korvane
