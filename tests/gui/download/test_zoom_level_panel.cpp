// The zoom level panel's tile count: a long count stays on its lines and moves nothing below.
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

#include "gui/download/zoom_level_panel.h"

using namespace korvane;

class ZoomLevelPanelTest : public QObject {
    Q_OBJECT

private slots:
    void longSummaryIsCutNotWrapped() {
        QWidget column;
        // At 250 pixels wide the long summary's lines cannot fit, so the label has to cut them
        // rather than wrap them or widen the column.
        column.setFixedWidth(250);
        auto* panel = new ZoomLevelPanel;
        auto* below = new QLabel(QStringLiteral("任务列表"));
        auto* layout = new QVBoxLayout(&column);
        layout->addWidget(panel);
        layout->addWidget(below);
        // The stretch takes the spare height, so the label below moves only if the panel itself
        // grows taller.
        layout->addStretch(1);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        panel->setSummary(QStringLiteral("共 20 瓦片，第 5 级 5 列 x 4 行\r\n宽 2 cm x 高 1 cm (dpi:150)"));
        QCoreApplication::processEvents();
        // This is the reference height: the label's y with a short two-line summary, which a
        // taller panel would push down.
        const int shortTop = below->y();

        const QString china = QStringLiteral(
            "共 1968098891 瓦片，第 18 级 44597 列 x 44131 行\r\n宽 1902806 cm x 高 1882944 cm (dpi:150)");
        panel->setSummary(china);
        QCoreApplication::processEvents();
        QCOMPARE(below->y(), shortTop);
        QCOMPARE(panel->summary(), china);
        // The tooltip holds the whole text with "\r" removed, so the "\r\n" becomes a plain line
        // break.
        QCOMPARE(panel->summaryLabel()->toolTip(), QString(china).remove('\r'));
        const QStringList shown = panel->summaryLabel()->text().split('\n');
        // Two lines means the "\r\n" break is kept and no wrapped line is added.
        QCOMPARE(shown.size(), 2);
        const QFontMetrics metrics = panel->summaryLabel()->fontMetrics();
        for (const QString& line : shown)
            QVERIFY2(metrics.horizontalAdvance(line) <= panel->summaryLabel()->contentsRect().width(),
                     qPrintable(line));
        // The first line is either cut with an ellipsis (U+2026) or shown whole, if it fits.
        QVERIFY(shown[0].endsWith(QChar(0x2026)) ||
                shown[0] == QStringLiteral("共 1968098891 瓦片，第 18 级 44597 列 x 44131 行"));
        // Cut at its end, the line keeps the count.
        QVERIFY2(shown[0].startsWith(QStringLiteral("共 1968098891 瓦片")), qPrintable(shown[0]));
    }
};

QTEST_MAIN(ZoomLevelPanelTest)
#include "test_zoom_level_panel.moc"
