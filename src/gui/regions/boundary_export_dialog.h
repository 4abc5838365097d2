#pragma once
// "导出边界线": a save dialog with the four file types and the "坐标类型(&C)：" list, then the
// area's outline written in the chosen form and opened with the desktop's program for it.
#include <QFileDialog>

#include "boundary/boundary_export.h"

class QComboBox;

namespace korvane {

class Settings;
class UserPrompts;

class BoundaryExportDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit BoundaryExportDialog(QWidget* parent = nullptr);

    QComboBox* coordTypeBox() const { return m_coordTypes; }
    BoundaryFormat format() const;
    CoordType coordType() const;

private:
    QComboBox* m_coordTypes = nullptr;
};

// Asks for the file and writes the area's outline (`area`: the current area string, GCJ-02).
// The dialog starts with the KML filter at every start of the program and keeps the user's
// last filter and coordinate type for the rest of the run; the filter chosen is also stored as
// ExportBoundaryDlgFilterIndex. Failures are told through `prompts`.
void exportBoundaryInteractively(QWidget* parent, Settings& settings, UserPrompts& prompts,
                                 const QString& area, const QString& proposedName);

}  // namespace korvane
