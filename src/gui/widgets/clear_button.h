#pragma once
// The clear button inside a text field, with a name a screen reader can speak.

class QLineEdit;

namespace korvane {

// Shows Qt's clear button in `edit` while it holds text, named "清除" (Qt leaves it unnamed).
void showClearButton(QLineEdit* edit);

}  // namespace korvane
