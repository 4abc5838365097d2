#pragma once
// Where a tool window of the main window appears when it is first shown.

class QWidget;

namespace korvane {

// Moves the top-level `window` so that it is centred over the window of `over`, kept inside
// the screen area that `over` is on (so its title bar never hides under the screen's edge or
// the desktop's panels). Does nothing when `over` is null.
void centreOverWindow(QWidget* window, const QWidget* over);

}  // namespace korvane
