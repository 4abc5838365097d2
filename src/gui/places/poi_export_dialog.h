#pragma once
// The save dialog of the POI list's "导出": a KMZ file for Google Earth or a spreadsheet, and the
// "坐标类型(&C)：" list of the datum the positions are written in.
#include <QFileDialog>

#include "core/image_type.h"

class QComboBox;

namespace korvane {

class PoiExportDialog : public QFileDialog {
    Q_OBJECT
public:
    enum class Format { Kmz, Spreadsheet };

    // Starts with the spreadsheet filter, `coordType` chosen and `proposedName` as file name.
    PoiExportDialog(CoordType coordType, const QString& proposedName, QWidget* parent = nullptr);

    QComboBox* coordTypeBox() const { return m_coordTypes; }
    Format format() const;
    CoordType coordType() const;
    // The chosen file with the extension of the chosen format.
    QString fileName() const;

private:
    QComboBox* m_coordTypes = nullptr;
};

}  // namespace korvane
