/*
 * Builds a fixed sample of common controls inside a titled group box and draws it in a chosen Qt
 * style, apart from the application's own style, and can also switch the whole application's
 * style. setPreviewStyle creates the style, sets it on the widget and on every child one by one,
 * and keeps it alive in m_style. The destructor points the widget and its children back at the
 * application's style in its body, which runs before the m_style member is destroyed.
 * applyApplicationStyle hands its new style to QApplication instead of keeping it.
 */
#include "gui/settings/style_preview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

namespace korvane {

// The default button, the checked boxes and the part-filled bar and slider give the style several
// states to draw at once: a default frame, check marks and partial fills.
StylePreview::StylePreview(const QString& caption, QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    auto* window = new QGroupBox(caption);
    auto* grid = new QGridLayout(window);
    auto* button = new QPushButton(QStringLiteral("按钮"));
    button->setDefault(true);
    grid->addWidget(button, 0, 0);
    grid->addWidget(new QPushButton(QStringLiteral("取消")), 0, 1);
    auto* check = new QCheckBox(QStringLiteral("复选框"));
    check->setChecked(true);
    grid->addWidget(check, 1, 0);
    auto* radio = new QRadioButton(QStringLiteral("单选框"));
    radio->setChecked(true);
    grid->addWidget(radio, 1, 1);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("下拉列表"), QStringLiteral("第二项")});
    grid->addWidget(combo, 2, 0);
    grid->addWidget(new QLineEdit(QStringLiteral("文本框")), 2, 1);
    auto* progress = new QProgressBar;
    progress->setValue(60);
    grid->addWidget(progress, 3, 0, 1, 2);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setValue(40);
    grid->addWidget(slider, 4, 0, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(window);
}

StylePreview::~StylePreview() {
    // The children still point at the style; they go back to the application's first.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setStyle(nullptr);
    }
    setStyle(nullptr);
}

bool StylePreview::setPreviewStyle(const QString& name) {
    // The unique_ptr holds the new style through every step: a null result returns before anything
    // changes, and the old m_style is released only at the move, after every widget points at the
    // new one.
    std::unique_ptr<QStyle> style(QStyleFactory::create(name));
    if (!style) {
        return false;
    }
    // A widget's style does not pass to its children.
    setStyle(style.get());
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setStyle(style.get());
    }
    setPalette(style->standardPalette());
    m_style = std::move(style);
    m_name = name;
    return true;
}

bool applyApplicationStyle(const QString& name) {
    QStyle* style = QStyleFactory::create(name);
    if (style == nullptr) {
        return false;
    }
    QApplication::setStyle(style);  // the application takes ownership
    QApplication::setPalette(style->standardPalette());
    return true;
}

}  // namespace korvane
