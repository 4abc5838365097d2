#pragma once
// The "任务列表" panel: the task name box and the buttons "删除", "保存" and "加载".
#include <QWidget>

class QComboBox;
class QPushButton;

namespace korvane {

class TaskPanel : public QWidget {
    Q_OBJECT
public:
    explicit TaskPanel(QWidget* parent = nullptr);

    QString taskName() const;
    void setTaskName(const QString& name);
    // Replaces the listed names, keeping the typed text.
    void setNames(const QStringList& names);
    QStringList names() const;
    QComboBox* nameBox() const { return m_names; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* loadButton() const { return m_load; }

signals:
    void deleteClicked();
    void saveClicked();
    void loadClicked();

private:
    void updateButtons();

    QComboBox* m_names = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_load = nullptr;
};

}  // namespace korvane
