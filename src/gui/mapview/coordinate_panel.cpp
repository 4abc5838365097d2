/*
 * Implements the coordinate box and its panel. The box filters typed and pasted characters down to
 * digits, commas, minus signs and dots. The panel lays the box above its three buttons, passes
 * their clicks on as its own signals, and enables 显示范围 only once the text is long enough.
 */
#include "gui/mapview/coordinate_panel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

QString coordinateHelpText() {
    return QStringLiteral(
        "请输入经纬度,经纬度之间用逗号隔开,至少两个点。\r\n\r\n三个以上点，可组成一个闭合的多边形,\r\n"
        "例如:110.56641,25.41847,109.93469,25.02091\r\n\r\n然后点击【显示范围】,"
        "就会在地图上显示输入坐标的范围。");
}

CoordinateEdit::CoordinateEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName("mmoCoordinates");
    // Tab moves focus to the next control instead of being typed.
    setTabChangesFocus(true);
}

bool CoordinateEdit::acceptsCharacter(QChar c) {
    return c == QChar('\b') || c == ',' || c == '-' || c == '.' || (c >= '0' && c <= '9');
}

void CoordinateEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    // Shortcuts (select all, copy, paste) carry control characters as their text.
    const bool shortcut =
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    // Shortcuts, keys with no text, Backspace and Delete always pass; any other key is dropped
    // whole if one of its characters is refused, so Enter, whose text is a carriage return, adds
    // no line.
    if (!shortcut && !typed.isEmpty() && event->key() != Qt::Key_Backspace &&
        event->key() != Qt::Key_Delete) {
        for (const QChar c : typed) {
            if (!acceptsCharacter(c)) {
                event->accept();
                return;
            }
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CoordinateEdit::insertFromMimeData(const QMimeData* source) {
    QString kept;
    for (const QChar c : source->text()) {
        // The backspace character that typing allows is left out of pasted text.
        if (c != QChar('\b') && acceptsCharacter(c))
            kept += c;
    }
    insertPlainText(kept);
}

CoordinatePanel::CoordinatePanel(QWidget* parent) : QWidget(parent) {
    m_edit = new CoordinateEdit(this);
    m_edit->setFixedHeight(70);
    m_edit->setAccessibleName(QStringLiteral("坐标范围"));
    m_currentView = new QPushButton(QStringLiteral("当前视野"), this);
    m_showBounds = new QPushButton(QStringLiteral("显示范围"), this);
    m_help = new QPushButton(QStringLiteral("帮助(?)"), this);
    // Disabled until the text has more than 8 characters: "1,2,3,4" (7) keeps it off and
    // "110.5,25.4" (10) turns it on.
    m_showBounds->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_currentView);
    buttons->addWidget(m_showBounds);
    buttons->addWidget(m_help);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_edit);
    layout->addLayout(buttons);
    connect(m_edit, &QPlainTextEdit::textChanged, this,
            [this] { m_showBounds->setEnabled(m_edit->toPlainText().size() > 8); });
    connect(m_currentView, &QPushButton::clicked, this, &CoordinatePanel::currentViewClicked);
    connect(m_showBounds, &QPushButton::clicked, this, &CoordinatePanel::showBoundsClicked);
    connect(m_help, &QPushButton::clicked, this, &CoordinatePanel::helpClicked);
}

QString CoordinatePanel::text() const {
    return m_edit->toPlainText();
}
void CoordinatePanel::setText(const QString& text) {
    m_edit->setPlainText(text);
}

}  // namespace korvane
