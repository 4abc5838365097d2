/*
 * A non-modal dialog that holds the marker it was opened with in m_marker and the chosen icon in
 * m_iconName and m_imageIndex; the controls keep the user's edits until save builds a new Marker
 * from them. m_operation records whether the dialog is closing after a save or delete or still has
 * nothing decided, and closeEvent and fillRemark both depend on it. The store is only read here:
 * checks for a taken name, unchanged values or a moved position. Every change goes out as a signal
 * for the controller to carry out.
 */
#include "gui/markers/marker_editor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/markers/marker_icon_chooser.h"
#include "gui/widgets/user_prompts.h"
#include "places/marker_store.h"

namespace korvane {

QStringList markerVisibilityChoices() {
    QStringList choices{QStringLiteral("所有级别都可见")};
    // List index equals the stored minZoom, since save takes currentIndex as minZoom and
    // showMarker selects by it; index 0 means visible at every level.
    for (int level = 1; level <= kMarkerMaxMinZoom; ++level) {
        choices << QStringLiteral("%1 级以上可见").arg(level);
    }
    return choices;
}

MarkerEditor::MarkerEditor(const MarkerStore& store, UserPrompts& prompts, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_store(store), m_prompts(prompts) {
    setObjectName("frmMarkerEdit");
    setWindowTitle(QStringLiteral("自定义标记"));
    setModal(false);
    m_title = new QLineEdit(this);
    m_title->setObjectName("edtTitle");
    m_title->setMaxLength(kMarkerNameLength);
    m_lat = new QLineEdit(this);
    m_lat->setObjectName("edtLat");
    m_lng = new QLineEdit(this);
    m_lng->setObjectName("edtLng");
    m_content = new QPlainTextEdit(this);
    m_content->setObjectName("mmoContent");
    // A plain text edit has no length limit of its own: cut what goes past the remark's width.
    connect(m_content, &QPlainTextEdit::textChanged, this, [this] {
        // Setting the shortened text fires textChanged again, but the text then fits, so this does
        // not loop.
        const QString text = m_content->toPlainText();
        if (text.size() > kMarkerContentLength) {
            m_content->setPlainText(text.left(kMarkerContentLength));
            // setPlainText leaves the cursor at the start; moving it back to the end lets typing
            // continue where it was.
            m_content->moveCursor(QTextCursor::End);
        }
    });
    m_icon = new QLabel(this);
    m_icon->setObjectName("imgIcon");
    m_icon->setFixedSize(32, 32);
    m_icon->setToolTip(QStringLiteral("点击更换图标"));
    m_icon->setCursor(Qt::PointingHandCursor);
    m_icon->setFrameShape(QFrame::StyledPanel);
    m_icon->setAlignment(Qt::AlignCenter);
    // The label has no click signal; eventFilter turns a mouse release on it into chooseIcon.
    m_icon->installEventFilter(this);
    m_minZoom = new QComboBox(this);
    m_minZoom->setObjectName("cbbMinZoom");
    m_minZoom->addItems(markerVisibilityChoices());
    m_labelVisible = new QCheckBox(QStringLiteral("显示名称"), this);
    m_labelVisible->setObjectName("chkLabelVisible");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("名称："), m_title);
    form->addRow(QStringLiteral("纬度："), m_lat);
    form->addRow(QStringLiteral("经度："), m_lng);
    form->addRow(QStringLiteral("备注："), m_content);
    form->addRow(QStringLiteral("图标："), m_icon);
    form->addRow(QStringLiteral("可见级别："), m_minZoom);
    form->addRow(QString(), m_labelVisible);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* saveButton = buttons->addButton(QStringLiteral("保存(&S)"), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName("btnSave");
    QPushButton* deleteButton =
        buttons->addButton(QStringLiteral("删除(&D)"), QDialogButtonBox::DestructiveRole);
    deleteButton->setObjectName("btnDelete");
    m_updateLocation = buttons->addButton(QStringLiteral("更新位置"), QDialogButtonBox::ActionRole);
    m_updateLocation->setObjectName("btnUpdateLocation");
    connect(m_updateLocation, &QPushButton::clicked, this, [this] {
        // The position as typed; text that is not a number is left to the save check.
        Marker asked = m_marker;
        asked.lat = m_lat->text().trimmed().toDouble();
        asked.lng = m_lng->text().trimmed().toDouble();
        // A position that reads as 0 sends no request and leaves the button enabled; otherwise the
        // button stays disabled until fillRemark gets the answer.
        if (asked.lat != 0.0 && asked.lng != 0.0) {
            m_updateLocation->setEnabled(false);
            emit remarkLookupRequested(asked);
        }
    });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] {
        if (m_prompts.askYesNoWarning(QStringLiteral("确定要删除“%1”吗？").arg(m_marker.name),
                                      QStringLiteral("删除标记"))) {
            remove();
        }
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void MarkerEditor::showMarker(const Marker& marker, const QString& iconFolder, bool baiduMap) {
    m_marker = marker;
    // Reset for each marker shown, so closing it again asks about unsaved changes.
    m_operation = Operation::None;
    m_updateLocation->setEnabled(true);
    setWindowTitle(marker.isNew ? QStringLiteral("新增标记") : QStringLiteral("编辑标记"));
    m_title->setText(marker.name);
    m_lat->setText(QString::asprintf("%.6f", marker.lat));
    m_lng->setText(QString::asprintf("%.6f", marker.lng));
    m_content->setPlainText(marker.content);
    m_iconFolder = iconFolder;
    m_iconName = marker.iconName;
    m_imageIndex = marker.imageIndex;
    showIcon();
    // A stored level above kMarkerMaxMinZoom selects the last entry, one below 0 the first,
    // keeping the index inside the list.
    m_minZoom->setCurrentIndex(std::clamp(marker.minZoom, 0, kMarkerMaxMinZoom));
    m_minZoom->setEnabled(!baiduMap);
    m_labelVisible->setChecked(marker.labelVisible);
    show();
    raise();
    activateWindow();
}

bool MarkerEditor::save() {
    // The marker as edited, checked by the store's own rules. Text that is not a number reads
    // as 0 and is refused like 0.
    Marker edited = m_marker;
    edited.name = m_title->text().trimmed();
    edited.lat = m_lat->text().trimmed().toDouble();
    edited.lng = m_lng->text().trimmed().toDouble();
    edited.content = m_content->toPlainText();
    edited.iconName = m_iconName;
    edited.imageIndex = m_imageIndex;
    edited.minZoom = m_minZoom->currentIndex();
    edited.labelVisible = m_labelVisible->isChecked();
    if (const std::optional<MarkerProblem> problem = markerProblem(edited)) {
        m_prompts.showInformation(problem->text);
        if (problem->field == MarkerField::Name) {
            m_title->setFocus();
        }
        return false;
    }
    // Another marker's name only: changing the letter case of the marker's own name is allowed.
    const std::optional<std::int64_t> owner = m_store.markerIdByName(edited.name);
    // A new marker may not take any stored name; a stored marker is refused only when the name
    // belongs to a different id.
    if (owner && (m_marker.isNew || *owner != m_marker.id)) {
        m_prompts.showInformation(QStringLiteral("标记名称\"%1\"已经存在。").arg(edited.name),
                                  QStringLiteral("名称重复"));
        return false;
    }
    m_marker = edited;
    // Set before close() so closeEvent accepts without asking.
    m_operation = Operation::Edit;
    // A stored marker with nothing changed sends no signal; the editor just closes.
    if (m_marker.isNew || m_store.markerChanged(m_marker)) {
        emit saveRequested(m_marker);
    }
    close();
    return true;
}

void MarkerEditor::remove() {
    // Set before close() so closeEvent does not ask about unsaved changes of a marker being
    // deleted.
    m_operation = Operation::Delete;
    emit deleteRequested(m_marker);
    close();
}

bool MarkerEditor::editsDiffer() const {
    // Position is not compared here; closeEvent checks it separately through the store.
    return m_title->text().trimmed() != m_marker.name || m_content->toPlainText() != m_marker.content ||
           m_iconName != m_marker.iconName || m_minZoom->currentIndex() != m_marker.minZoom ||
           m_labelVisible->isChecked() != m_marker.labelVisible;
}

void MarkerEditor::showIcon() {
    const QString iconFile = QDir(m_iconFolder).filePath(m_iconName);
    // An empty icon name or a missing file leaves the preview blank rather than showing a broken
    // image.
    m_icon->setPixmap(!m_iconName.isEmpty() && QFileInfo(iconFile).isFile() ? QPixmap(iconFile) : QPixmap());
}

MarkerIconChooser* MarkerEditor::iconChooser() {
    // The chooser is tied to one folder; when showMarker brought another folder, the old chooser
    // is deleted and a new one made.
    if (m_chooser != nullptr && m_chooser->iconFolder() != m_iconFolder) {
        delete m_chooser;
        m_chooser = nullptr;
    }
    if (m_chooser == nullptr) {
        m_chooser = new MarkerIconChooser(m_iconFolder, this);
    }
    return m_chooser;
}

void MarkerEditor::chooseIcon() {
    QString name = m_iconName;
    int index = m_imageIndex;
    // name and index go in as the current icon and come back changed only when the user picked
    // one.
    if (iconChooser()->chooseIcon(name, index)) {
        m_iconName = name;
        m_imageIndex = index;
        showIcon();
    }
}

void MarkerEditor::fillRemark(std::int64_t markerId, const QString& remark, bool asked) {
    if (asked) {
        // Re-enabled before the checks below, so the button comes back even when the answer is
        // dropped.
        m_updateLocation->setEnabled(true);
    }
    // The answer is dropped when the editor is hidden, already closing after save or delete, or
    // now shows another marker.
    if (!isVisible() || m_operation != Operation::None || m_marker.id != markerId) {
        return;
    }
    // An asked lookup that found "" keeps the remark; an automatic one writes into the remark only
    // while it is still empty.
    if (asked ? !remark.isEmpty() : m_content->toPlainText().isEmpty()) {
        m_content->setPlainText(remark);
    }
}

bool MarkerEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_icon && event->type() == QEvent::MouseButtonRelease) {
        chooseIcon();
        // Consumed so the release goes no further than opening the chooser.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void MarkerEditor::closeEvent(QCloseEvent* event) {
    // Save or delete already decided what happens, so nothing is asked.
    if (m_operation != Operation::None) {
        event->accept();
        return;
    }
    if (m_marker.isNew) {
        if (m_prompts.askYesNo(QStringLiteral("\"%1\"未保存，是否要关闭?").arg(m_marker.name))) {
            m_operation = Operation::Edit;  // answered: closing again asks nothing
            emit discarded();
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    std::optional<Marker> stored;
    // stored receives the marker as the store holds it; it is used below to redraw the marker when
    // the user drops the changes.
    const bool dragged = m_store.markerPositionChanged(m_marker, &stored);
    if (!dragged && !editsDiffer()) {
        event->accept();
        return;
    }
    if (m_prompts.askYesNo(QStringLiteral("\"%1\"已经修改，是否要保存?").arg(m_marker.name))) {
        // A refused save keeps the editor open with the message shown.
        if (!save()) {
            event->ignore();
        }
        return;
    }
    // Declining restores the page to the stored marker, undoing a drag.
    if (stored) {
        emit restoreRequested(*stored);
    }
    event->accept();
}

}  // namespace korvane
