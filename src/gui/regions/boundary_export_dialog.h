#pragma once
// "导出边界线": the datum save dialog with the four file types, then the area's outline written
// in the chosen form and opened with the desktop's program for it.
#include <QList>

#include "boundary/boundary_export.h"
#include "gui/widgets/datum_save_dialog.h"

namespace korvane {

class Settings;
class UserPrompts;

// The file types of the outline export, in the order of BoundaryFormat. The spreadsheet is a
// real workbook, so it carries the workbook's own extension: spreadsheet programs refuse or warn
// about other contents under .xls.
const QList<SaveFileType>& boundaryExportFileTypes();

// The save dialog of the outline export ("dlgSaveBoundary"), starting with the KML type and GPS.
DatumSaveDialog* newBoundaryExportDialog(QWidget* parent = nullptr);

// Asks for the file and writes the area's outline (`area`: the current area string, GCJ-02).
// The dialog starts with the KML filter at every start of the program and keeps the user's
// last filter and coordinate type for the rest of the run; the filter chosen is also stored as
// ExportBoundaryDlgFilterIndex. Failures are told through `prompts`.
void exportBoundaryInteractively(QWidget* parent, Settings& settings, UserPrompts& prompts,
                                 const QString& area, const QString& proposedName);

}  // namespace korvane
