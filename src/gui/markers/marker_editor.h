#pragma once
// The one editor of a marker ("新增标记" / "编辑标记"): shown without blocking, stays on top.
// It checks what the user typed and asks before it drops changes; what is to happen to the
// marker it reports by signals, which the marker controller carries out on the store and page.

#include <QDialog>

#include "places/marker.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace korvane {

class MarkerIconChooser;
class MarkerStore;
class UserPrompts;

class MarkerEditor : public QDialog {
    Q_OBJECT
public:
    // `store` and `prompts` must outlive the editor.
    MarkerEditor(const MarkerStore& store, UserPrompts& prompts, QWidget* parent = nullptr);

    // Fills the controls from `marker` and shows the editor. `iconFolder` holds the icon files;
    // the visibility list is disabled on a Baidu map.
    void showMarker(const Marker& marker, const QString& iconFolder, bool baiduMap);
    const Marker& marker() const { return m_marker; }

    // "保存(&S)": false when a check refused the marker (the editor then stays open).
    bool save();
    // "删除(&D)", after the user's Yes.
    void remove();
    // A click on the icon preview "点击更换图标": the icon chooser opens with the marker's icon;
    // an icon chosen there shows in the preview and is stored with the marker when it is saved.
    void chooseIcon();
    // The icon chooser, made for the current icon folder at first use.
    MarkerIconChooser* iconChooser();
    // The remark looked up for the marker `markerId`, while the editor still shows that marker.
    // A lookup the user asked for with "更新位置" replaces the remark (unless it found nothing);
    // the automatic lookup of a new marker fills only an empty remark, so nothing typed is lost.
    void fillRemark(std::int64_t markerId, const QString& remark, bool asked);

signals:
    void saveRequested(const korvane::Marker& marker);
    void deleteRequested(const korvane::Marker& marker);
    // A new marker was dropped: the page's temporary markers go.
    void discarded();
    // A stored marker's edits were dropped: the page shows it as stored again.
    void restoreRequested(const korvane::Marker& stored);
    // "更新位置": the address of the position in the editor is to become the remark.
    void remarkLookupRequested(const korvane::Marker& marker);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Operation { None, Edit, Delete };

    bool editsDiffer() const;
    void showIcon();

    const MarkerStore& m_store;
    UserPrompts& m_prompts;
    Marker m_marker;
    Operation m_operation = Operation::None;
    QString m_iconFolder;
    QString m_iconName;  // the icon in the preview, stored when the marker is saved
    int m_imageIndex = 0;
    MarkerIconChooser* m_chooser = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_lat = nullptr;
    QLineEdit* m_lng = nullptr;
    QPlainTextEdit* m_content = nullptr;
    QLabel* m_icon = nullptr;
    QComboBox* m_minZoom = nullptr;
    QCheckBox* m_labelVisible = nullptr;
    QPushButton* m_updateLocation = nullptr;
};

// The entries of the visibility list: "所有级别都可见", "1 级以上可见" ... "18 级以上可见".
QStringList markerVisibilityChoices();

}  // namespace korvane
