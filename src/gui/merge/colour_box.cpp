/*
 * Fills a combo box with swatches whose item data hold colour values in 0x00BBGGRR form.
 * m_previous keeps the last index that stood for a real choice. Picking the first entry opens the
 * colour dialog: cancelling returns to m_previous, and accepting stores the colour in that entry.
 * setColourValue maps a stored value to a named entry or, failing that, to the custom entry.
 */
#include "gui/merge/colour_box.h"

#include <array>

#include <QColorDialog>
#include <QPixmap>

namespace korvane {
namespace {

struct NamedColour {
    const char* name;
    std::uint32_t value;
};

// The custom entry takes the place of the first name, white, whose value it starts with.
constexpr std::array<NamedColour, 17> kColours{{
    {"白色", 0xFFFFFF},
    {"黑色", 0x000000},
    {"栗色", 0x000080},
    {"绿色", 0x008000},
    {"橄榄色", 0x008080},
    {"深蓝色", 0x800000},
    {"紫色", 0x800080},
    {"蓝绿色", 0x808000},
    {"灰色", 0x808080},
    {"银色", 0xC0C0C0},
    {"红色", 0x0000FF},
    {"酸橙色", 0x00FF00},
    {"黄色", 0x00FFFF},
    {"蓝色", 0xFF0000},
    {"紫红色", 0xFF00FF},
    {"浅绿色", 0xFFFF00},
    {"天蓝色", 0xF0CAA6},
}};

constexpr int kCustomIndex = 0;

}  // namespace

ColourBox::ColourBox(QWidget* parent) : QComboBox(parent) {
    setObjectName("ColorBox");
    setMaxVisibleItems(static_cast<int>(kColours.size()));
    for (const NamedColour& colour : kColours) {
        addItem(QString::fromUtf8(colour.name));
        setItemColour(count() - 1, colour.value);
    }
    // Only the text changes here: the first entry keeps the swatch and value from the table until
    // a custom colour replaces them.
    setItemText(kCustomIndex, QStringLiteral("自定义..."));
    setCurrentIndex(1);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index == kCustomIndex) {
            chooseCustom();
        } else {
            m_previous = index;
        }
    });
}

// For 0x123456 this gives red 0x56, green 0x34 and blue 0x12; fromColor packs them back the same
// way.
QColor ColourBox::toColor(std::uint32_t value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

std::uint32_t ColourBox::fromColor(const QColor& colour) {
    return static_cast<std::uint32_t>(colour.red()) | (static_cast<std::uint32_t>(colour.green()) << 8) |
           (static_cast<std::uint32_t>(colour.blue()) << 16);
}

std::uint32_t ColourBox::colourValue() const {
    return itemData(currentIndex()).toUInt();
}

void ColourBox::setColourValue(std::uint32_t value) {
    // The top byte is dropped, and the search starts at 1, so a named entry wins over the custom
    // entry when both hold the same value.
    value &= 0xFFFFFF;
    for (int i = 1; i < count(); ++i) {
        if (itemData(i).toUInt() == value) {
            setCurrentIndex(i);
            m_previous = i;
            return;
        }
    }
    setItemColour(kCustomIndex, value);
    setCurrentIndex(kCustomIndex);
    m_previous = kCustomIndex;
}

void ColourBox::chooseCustom() {
    // activated has already made the custom entry current, so the dialog opens on the colour that
    // entry stores.
    const QColor chosen = QColorDialog::getColor(toColor(itemData(kCustomIndex).toUInt()), this);
    if (!chosen.isValid()) {
        // Cancelled: the colour stays what it was.
        setCurrentIndex(m_previous);
        return;
    }
    setItemColour(kCustomIndex, fromColor(chosen));
    m_previous = kCustomIndex;
}

void ColourBox::setItemColour(int index, std::uint32_t value) {
    QPixmap swatch(16, 12);
    swatch.fill(toColor(value));
    setItemIcon(index, QIcon(swatch));
    setItemData(index, value);
}

}  // namespace korvane
