#pragma once
// The file types of the POI list's "导出" (a KMZ file for Google Earth or a spreadsheet), saved
// through the datum save dialog.
#include <QList>

#include "gui/widgets/datum_save_dialog.h"

namespace korvane {

// The positions of the types in poiExportFileTypes.
enum class PoiExportFileType { Kmz = 0, Spreadsheet = 1 };

// The spreadsheet is a real workbook, so it carries the workbook's own extension: spreadsheet
// programs warn about other contents under ".xls".
const QList<SaveFileType>& poiExportFileTypes();

// The save dialog of the export ("dlgSavePOI"): the spreadsheet type, `datum` chosen and
// `proposedName` as file name to start with.
DatumSaveDialog* newPoiExportDialog(Datum datum, const QString& proposedName, QWidget* parent = nullptr);

}  // namespace korvane
