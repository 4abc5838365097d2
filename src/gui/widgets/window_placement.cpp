/*
 * Places a top-level window so it is centred over the top-level window of another widget. If that
 * host window is on a known screen, the position is then pulled inside the screen's available
 * area.
 */
#include "gui/widgets/window_placement.h"

#include <algorithm>

#include <QScreen>
#include <QWidget>

namespace korvane {

void centreOverWindow(QWidget* window, const QWidget* over) {
    if (window == nullptr || over == nullptr) {
        return;
    }
    const QWidget* host = over->window();
    const QRect hostFrame = host->frameGeometry();
    // The size used is the larger width and the larger height of the frame and the client area, so
    // the window's decorations count once its frame is known.
    const QSize size = window->frameGeometry().size().expandedTo(window->size());
    QPoint topLeft = hostFrame.center() - QPoint(size.width() / 2, size.height() / 2);
    if (const QScreen* screen = host->screen(); screen != nullptr) {
        const QRect available = screen->availableGeometry();
        // The bound right() + 1 - width is the last x at which the window still fits; std::max
        // keeps that bound at least left() so clamp's precondition holds. Example: available x
        // 0..1919 and width 800 give x from 0 to 1120, while a window wider than the screen is
        // pinned to the left edge.
        topLeft.setX(std::clamp(topLeft.x(), available.left(),
                                std::max(available.left(), available.right() + 1 - size.width())));
        topLeft.setY(std::clamp(topLeft.y(), available.top(),
                                std::max(available.top(), available.bottom() + 1 - size.height())));
    }
    window->move(topLeft);
}

}  // namespace korvane
