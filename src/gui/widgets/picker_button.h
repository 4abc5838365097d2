#pragma once

// The small "..." button beside a read-only path box that opens a file or folder chooser.

class QPushButton;

namespace korvane {

// A new, parentless "..." push button named `objectName`, just wide enough for its text so it
// sits beside a path box without taking the box's room. Throws nothing.
QPushButton* pickerButton(const char* objectName);

}  // namespace korvane
