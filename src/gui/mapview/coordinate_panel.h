#pragma once
// The "坐标范围" panel: the coordinate box, which takes only the characters of an area
// coordinate string, and the buttons "当前视野", "显示范围" and "帮助(?)".
#include <QPlainTextEdit>
#include <QWidget>

class QPushButton;

namespace korvane {

// The example the help button puts into the box.
inline constexpr char kCoordinateExample[] = "110.56641,25.41847,109.93469,25.02091";
// The help text.
QString coordinateHelpText();

class CoordinateEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CoordinateEdit(QWidget* parent = nullptr);
    // Backspace, ",", "-", "." and digits.
    static bool acceptsCharacter(QChar c);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Pasted text keeps only the characters the box accepts.
    void insertFromMimeData(const QMimeData* source) override;
};

class CoordinatePanel : public QWidget {
    Q_OBJECT
public:
    explicit CoordinatePanel(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    CoordinateEdit* edit() const { return m_edit; }
    QPushButton* currentViewButton() const { return m_currentView; }
    QPushButton* showBoundsButton() const { return m_showBounds; }
    QPushButton* helpButton() const { return m_help; }

signals:
    void currentViewClicked();
    void showBoundsClicked();
    void helpClicked();

private:
    CoordinateEdit* m_edit = nullptr;
    QPushButton* m_currentView = nullptr;
    QPushButton* m_showBounds = nullptr;
    QPushButton* m_help = nullptr;
};

}  // namespace korvane
