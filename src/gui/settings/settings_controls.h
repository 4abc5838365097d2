#pragma once

// The controls of the settings dialog that Qt has no ready form of: a colour swatch and an
// edit for a secret that never shows the stored value.

#include <QColor>
#include <QFrame>
#include <QString>

class QLineEdit;
class QToolButton;

namespace korvane {

// A colour setting's text: "#" and two hexadecimal digits each for red, green and blue.
// Reading: a text without a leading "#" is no colour (an invalid QColor); one with it that
// cannot be read is pure red.
QColor colorFromText(const QString& text);
// "#rrggbb" in lower case; empty for no colour.
QString colorText(const QColor& color);

// Shows a colour; releasing a mouse button over it opens the colour dialog, and the colour
// the user accepts becomes the swatch's.
class ColorSwatch : public QFrame {
    Q_OBJECT

public:
    explicit ColorSwatch(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_color;
};

// A password field for one secret. The stored value is never read into the widget: a stored
// secret shows as "(已设置)". Typing replaces the secret, "清除" removes it, and leaving the
// field alone keeps it.
class SecretEdit : public QWidget {
    Q_OBJECT

public:
    explicit SecretEdit(QWidget* parent = nullptr);

    // Whether a value is stored; resets what the user typed or cleared.
    void setStored(bool stored);
    bool stored() const { return m_stored; }
    // True when saving should write value(): something was typed, or the secret was cleared.
    bool changed() const;
    // The typed text; empty after "清除" (which removes the secret).
    QString value() const;
    QLineEdit* edit() const { return m_edit; }

private:
    void showState();

    QLineEdit* m_edit;
    QToolButton* m_clear;
    bool m_stored = false;
    bool m_cleared = false;
};

}  // namespace korvane
