#include "gui/widgets/clear_button.h"

#include <QAction>
#include <QLineEdit>

namespace korvane {

void showClearButton(QLineEdit* edit) {
    edit->setClearButtonEnabled(true);
    // Qt's own name for the button's action; its button takes the action's text as its name.
    if (auto* clear = edit->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"))) {
        clear->setText(QStringLiteral("清除"));
        clear->setToolTip(QStringLiteral("清除"));
    }
}

}  // namespace korvane
