#include "gui/widgets/picker_button.h"

#include <QPushButton>

namespace korvane {

QPushButton* pickerButton(const char* objectName) {
    const QString text = QStringLiteral("...");
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    // The style's own minimum width would make the button as wide as "OK"; room for the dots
    // and the frame is enough.
    constexpr int kFrameRoom = 24;
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(text) + kFrameRoom);
    return button;
}

}  // namespace korvane
