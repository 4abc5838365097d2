#pragma once
// The "地图路径" panel: the read-only folder box with "..." (choose) and "O" (open).
#include <QWidget>

class QLineEdit;

namespace korvane {

class StoragePanel : public QWidget {
    Q_OBJECT
public:
    explicit StoragePanel(QWidget* parent = nullptr);
    void setFolder(const QString& folder);
    QString folder() const;

signals:
    void chooseClicked();
    void openClicked();

private:
    QLineEdit* m_folder = nullptr;
};

}  // namespace korvane
