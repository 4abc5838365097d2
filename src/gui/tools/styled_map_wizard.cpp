#include "gui/tools/styled_map_wizard.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "download/map_style.h"
#include "gui/widgets/window_placement.h"

namespace korvane {

namespace {

constexpr int kIdRole = Qt::UserRole;

// The value editor's list. The arrow keys and the wheel only move through the values; a
// choice made in the opened list, Enter or leaving the cell accepts the value shown.
class ValueBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Whether the current change comes from a key or the wheel rather than from the list.
    bool browsing() const { return m_browsing; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        m_browsing = true;
        QComboBox::keyPressEvent(event);
        m_browsing = false;
    }
    void wheelEvent(QWheelEvent* event) override {
        m_browsing = true;
        QComboBox::wheelEvent(event);
        m_browsing = false;
    }

private:
    bool m_browsing = false;
};

// The value column's editor: a list of the three visibilities. Every accepted choice is
// handed on, also one equal to the row's current value.
class ValueDelegate : public QStyledItemDelegate {
public:
    ValueDelegate(StyledMapWizard* wizard, QTreeWidget* tree) : QStyledItemDelegate(tree), m_wizard(wizard) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        if (index.column() != 1) {
            return nullptr;
        }
        auto* editor = new ValueBox(parent);
        editor->addItems({QString(), kStyleHidden, kStyleLabelsHidden});
        editor->setAccessibleName(QStringLiteral("值"));
        connect(editor, &QComboBox::activated, editor, [this, editor] {
            if (editor->browsing()) {
                return;
            }
            // Ends the edit at once: a choice from the list counts when it is made.
            auto* self = const_cast<ValueDelegate*>(this);
            emit self->commitData(editor);
            emit self->closeEditor(editor);
        });
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* box = static_cast<QComboBox*>(editor);
        box->setCurrentIndex(std::max(0, box->findText(index.data().toString())));
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* tree = static_cast<QTreeWidget*>(parent());
        const QModelIndex first = index.siblingAtColumn(0);
        QTreeWidgetItem* item = nullptr;
        if (const QModelIndex parentIndex = first.parent(); parentIndex.isValid()) {
            item = tree->topLevelItem(parentIndex.row())->child(first.row());
        } else {
            item = tree->topLevelItem(first.row());
        }
        m_wizard->acceptValue(item, static_cast<QComboBox*>(editor)->currentText());
    }

private:
    StyledMapWizard* m_wizard;
};

QTreeWidgetItem* makeRow(const StyleFeature& feature) {
    auto* item = new QTreeWidgetItem(QStringList{feature.caption, QString()});
    item->setData(0, kIdRole, feature.id);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

}  // namespace

StyledMapWizard::StyledMapWizard(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("TfrmStyledMapWizard"));
    setWindowTitle(QStringLiteral("地图样式"));
    setMinimumSize(200, 300);
    setMaximumWidth(320);
    resize(280, 420);

    m_presets = new QComboBox(this);
    m_presets->setObjectName(QStringLiteral("cbbStyleNames"));
    m_presets->setAccessibleName(QStringLiteral("预设样式"));
    for (const StylePreset& preset : stylePresets()) {
        m_presets->addItem(preset.name);
    }
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("vstProperty"));
    m_tree->setHeaderLabels({QStringLiteral("元素名称"), QStringLiteral("值")});
    m_tree->setColumnWidth(0, 160);
    m_tree->setColumnWidth(1, 81);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setItemDelegate(new ValueDelegate(this, m_tree));
    // The grid lines. Styling the items drops the style's own selection colours, so the
    // selected row names them again (without them its texts vanish once the editor closes).
    m_tree->setStyleSheet(
        QStringLiteral("QTreeView::item { border: 1px solid #e8e8e8; }"
                       "QTreeView::item:selected { background: palette(highlight);"
                       " color: palette(highlighted-text); }"));
    for (const StyleFeature& top : styleFeatureTree()) {
        QTreeWidgetItem* topRow = makeRow(top);
        for (const StyleFeature& child : top.children) {
            QTreeWidgetItem* childRow = makeRow(child);
            if (child.id == QStringLiteral("poi.attraction")) {
                childRow->setToolTip(0, QStringLiteral("s.t:2"));
            }
            topRow->addChild(childRow);
        }
        m_tree->addTopLevelItem(topRow);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_presets);
    layout->addWidget(m_tree);
    centreOverWindow(this, parent);

    connect(m_presets, &QComboBox::activated, this, &StyledMapWizard::choosePreset);
    // Selecting a row opens its value editor: queued, so the selection has settled first.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current != nullptr) {
            QTimer::singleShot(0, m_tree, [this, current] { m_tree->editItem(current, 1); });
        }
    });
}

QTreeWidgetItem* StyledMapWizard::row(const QString& id) const {
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = m_tree->topLevelItem(i);
        if (top->data(0, kIdRole).toString() == id) {
            return top;
        }
        for (int j = 0; j < top->childCount(); ++j) {
            if (top->child(j)->data(0, kIdRole).toString() == id) {
                return top->child(j);
            }
        }
    }
    return nullptr;
}

void StyledMapWizard::acceptValue(QTreeWidgetItem* row, const QString& value) {
    if (row == nullptr) {
        return;
    }
    row->setText(1, value);
    sendTreeStyle();
}

void StyledMapWizard::choosePreset(int index) {
    const auto& presets = stylePresets();
    if (index >= 0 && index < static_cast<int>(presets.size())) {
        emit styleChosen(presets[static_cast<std::size_t>(index)].text);
    }
}

void StyledMapWizard::sendTreeStyle() {
    std::vector<StyleChoice> choices;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* top = m_tree->topLevelItem(i);
        StyleChoice choice{top->data(0, kIdRole).toString(), top->text(1), {}};
        for (int j = 0; j < top->childCount(); ++j) {
            choice.children.push_back(
                {top->child(j)->data(0, kIdRole).toString(), top->child(j)->text(1), {}});
        }
        choices.push_back(std::move(choice));
    }
    emit styleChosen(styleParamsText(styleEntries(choices)));
}

}  // namespace korvane
