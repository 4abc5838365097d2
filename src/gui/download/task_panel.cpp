/*
 * Lays out an editable task-name box over 删除, 保存 and 加载, passing each click on as a signal and
 * leaving the actions to the listener. Each change of the text, and each new list from setNames,
 * reruns updateButtons: 保存 needs any non-blank name, while 加载 and 删除 need one that is in the list.
 */
#include "gui/download/task_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

TaskPanel::TaskPanel(QWidget* parent) : QWidget(parent) {
    m_names = new QComboBox(this);
    m_names->setObjectName("cbbProfile");
    m_names->setAccessibleName(QStringLiteral("任务名称"));
    m_names->setEditable(true);
    // Pressing Enter does not add the typed name to the list; the list changes only through
    // setNames.
    m_names->setInsertPolicy(QComboBox::NoInsert);
    m_names->setMaxVisibleItems(30);
    // Completing a typed name inline to a longer listed one made 删除 and 加载 act on a task
    // the user never named; the list stays one click away.
    m_names->setCompleter(nullptr);
    m_delete = new QPushButton(QStringLiteral("删除"), this);
    m_save = new QPushButton(QStringLiteral("保存"), this);
    m_load = new QPushButton(QStringLiteral("加载"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_delete);
    buttons->addWidget(m_save);
    buttons->addWidget(m_load);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_names);
    layout->addLayout(buttons);
    connect(m_delete, &QPushButton::clicked, this, &TaskPanel::deleteClicked);
    connect(m_save, &QPushButton::clicked, this, &TaskPanel::saveClicked);
    connect(m_load, &QPushButton::clicked, this, &TaskPanel::loadClicked);
    connect(m_names, &QComboBox::currentTextChanged, this, &TaskPanel::updateButtons);
    updateButtons();
}

QString TaskPanel::taskName() const {
    return m_names->currentText().trimmed();
}

void TaskPanel::setTaskName(const QString& name) {
    m_names->setCurrentText(name);
}

void TaskPanel::setNames(const QStringList& names) {
    const QString typed = m_names->currentText();
    m_names->clear();
    m_names->addItems(names);
    // Leaves no item selected, then puts back the text read before clear(), so a name typed but
    // not yet saved survives a refresh of the list.
    m_names->setCurrentIndex(-1);
    m_names->setCurrentText(typed);
    updateButtons();
}

QStringList TaskPanel::names() const {
    QStringList names;
    for (int i = 0; i < m_names->count(); ++i)
        names << m_names->itemText(i);
    return names;
}

void TaskPanel::updateButtons() {
    const QString text = m_names->currentText().trimmed();
    // The text is trimmed first, and MatchFixedString compares without regard to case, so "
    // Beijing " counts as listed when "beijing" is.
    const bool listed = !text.isEmpty() && m_names->findText(text, Qt::MatchFixedString) >= 0;
    m_save->setEnabled(!text.isEmpty());
    m_load->setEnabled(listed);
    m_delete->setEnabled(listed);
}

}  // namespace korvane
