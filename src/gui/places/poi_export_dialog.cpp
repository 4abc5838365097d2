/*
 * Defines the two file types of the POI export and builds its save dialog, which opens on the
 * spreadsheet type with the given datum and, when one is given, the proposed file name.
 */
#include "gui/places/poi_export_dialog.h"

namespace korvane {

const QList<SaveFileType>& poiExportFileTypes() {
    // The order matters: PoiExportFileType values index this list.
    static const QList<SaveFileType> types = {
        {QStringLiteral("Google Earth (*.kmz)"), QStringLiteral("kmz")},
        {QStringLiteral("Microsoft Excel (*.xlsx)"), QStringLiteral("xlsx")},
    };
    return types;
}

DatumSaveDialog* newPoiExportDialog(Datum datum, const QString& proposedName, QWidget* parent) {
    auto* dialog = new DatumSaveDialog(QStringLiteral("dlgSavePOI"), poiExportFileTypes(),
                                       static_cast<int>(PoiExportFileType::Spreadsheet), datum, parent);
    if (!proposedName.isEmpty()) {
        dialog->selectFile(proposedName);
    }
    return dialog;
}

}  // namespace korvane
