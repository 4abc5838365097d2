#pragma once
// The background colour list of the merge and clip windows: "自定义..." first (it opens the
// colour dialog and then holds the chosen colour), followed by the named colours. Colours are
// the stored form 0x00BBGGRR (red in the low byte), as the setting NoDataValue keeps them.
#include <cstdint>

#include <QComboBox>

namespace korvane {

class ColourBox : public QComboBox {
    Q_OBJECT

public:
    // Starts on the first named colour (index 1).
    explicit ColourBox(QWidget* parent = nullptr);

    std::uint32_t colourValue() const;
    // Selects the named colour of that value, or puts it into the custom entry when no name
    // has it.
    void setColourValue(std::uint32_t value);

    static QColor toColor(std::uint32_t value);
    static std::uint32_t fromColor(const QColor& colour);

private:
    void chooseCustom();
    void setItemColour(int index, std::uint32_t value);

    int m_previous = 1;
};

}  // namespace korvane
