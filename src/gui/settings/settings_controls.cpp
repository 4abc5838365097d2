/*
 * Converts colour settings to and from text and implements the two settings controls Qt lacks.
 * ColorSwatch paints its colour and takes the one picked in the colour dialog. SecretEdit tracks
 * whether a secret is stored, typed or cleared, so saving knows whether to write it.
 */
#include "gui/settings/settings_controls.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

namespace korvane {

QColor colorFromText(const QString& text) {
    // Without the leading "#" the result is an invalid colour, which callers treat as no colour.
    if (!text.startsWith('#')) {
        return QColor();
    }
    const QColor color = QColor::fromString(text);
    // Only the six-digit form is a colour text; "#fff" or "#80ff0000" are not.
    if (text.size() != 7 || !color.isValid()) {
        return QColor(Qt::red);
    }
    return color;
}

QString colorText(const QColor& color) {
    if (!color.isValid()) {
        return QString();
    }
    // Two lower-case hexadecimal digits per channel, so red 255, green 0, blue 16 gives "#ff0010";
    // alpha is dropped.
    return QString::asprintf("#%.2x%.2x%.2x", color.red(), color.green(), color.blue());
}

ColorSwatch::ColorSwatch(QWidget* parent) : QFrame(parent) {
    setFixedSize(48, 20);
    setCursor(Qt::PointingHandCursor);
}

void ColorSwatch::setColor(const QColor& color) {
    m_color = color;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    // Shrunk by one pixel at the top and left and two at the bottom and right so the outline stays
    // inside the widget.
    const QRect box = rect().adjusted(1, 1, -2, -2);
    if (m_color.isValid()) {
        painter.setPen(m_color.darker(150));
        painter.setBrush(m_color);
    } else {
        painter.setPen(palette().color(QPalette::Mid));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawRect(box);
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    // A release outside the swatch, after dragging off it, opens nothing.
    if (!rect().contains(event->position().toPoint())) {
        return;
    }
    // A cancelled dialog returns an invalid colour, which leaves the swatch unchanged.
    const QColor chosen = QColorDialog::getColor(m_color.isValid() ? m_color : QColor(Qt::white), this);
    if (chosen.isValid()) {
        setColor(chosen);
    }
}

SecretEdit::SecretEdit(QWidget* parent) : QWidget(parent), m_edit(new QLineEdit), m_clear(new QToolButton) {
    m_edit->setEchoMode(QLineEdit::Password);
    m_clear->setText(QStringLiteral("清除"));
    m_clear->setToolTip(QStringLiteral("保存时删除已设置的值"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_clear);
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_edit->clear();
        m_cleared = true;
        showState();
    });
    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!text.isEmpty()) {
            // Erasing the typed text does not undo a pending clear.
            m_cleared = false;
        }
        showState();
    });
    showState();
}

void SecretEdit::setStored(bool stored) {
    m_stored = stored;
    m_cleared = false;
    m_edit->clear();
    showState();
}

bool SecretEdit::changed() const {
    // A cleared stored secret is written as an empty value; clearing with nothing stored changes
    // nothing.
    return !m_edit->text().isEmpty() || (m_cleared && m_stored);
}

QString SecretEdit::value() const {
    return m_edit->text();
}

void SecretEdit::showState() {
    const bool kept = m_stored && !m_cleared;
    m_edit->setPlaceholderText(kept ? QStringLiteral("(已设置)") : QString());
    // Enabled only when there is a stored value or typed text to remove.
    m_clear->setEnabled(kept || !m_edit->text().isEmpty());
}

}  // namespace korvane
