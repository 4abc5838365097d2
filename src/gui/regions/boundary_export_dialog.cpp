/*
 * Builds the save dialog for the outline export and runs one interactive export. The dialog is
 * seeded from choices held in a function-local static for the whole run. The area is written
 * through exportBoundary in the chosen format and datum. Only a successful write is recorded in
 * settings and opened by the desktop.
 */
#include "gui/regions/boundary_export_dialog.h"

#include <memory>

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include "config/settings.h"
#include "core/error.h"
#include "gui/widgets/error_text.h"
#include "gui/widgets/user_prompts.h"

namespace korvane {

namespace {

// What the dialog keeps for the rest of the run.
struct LastChoice {
    // The filter is held as the BoundaryFormat number, which is also its position in
    // boundaryExportFileTypes.
    int filter = static_cast<int>(BoundaryFormat::Kml);
    Datum datum = Datum::Wgs84;
    QString folder;
};
// The static is created on first use and lives until the program ends, so every dialog in one run
// shares it.
LastChoice& lastChoice() {
    static LastChoice choice;
    return choice;
}

QString extension(BoundaryFormat format) {
    return QString::fromLatin1(boundaryFormatExtension(format));
}

}  // namespace

const QList<SaveFileType>& boundaryExportFileTypes() {
    // The dialog's file-type index is cast straight to BoundaryFormat, so reordering these entries
    // changes which format is written.
    static const QList<SaveFileType> types = {
        {QStringLiteral("Microsoft Excel (*.xlsx)"), extension(BoundaryFormat::Spreadsheet)},
        {QStringLiteral("文本文件(*.txt)"), extension(BoundaryFormat::Text)},
        {QStringLiteral("Google Earth (*.kml)"), extension(BoundaryFormat::Kml)},
        {QStringLiteral("GeoJSON (*.json)"), extension(BoundaryFormat::GeoJson)},
    };
    return types;
}

DatumSaveDialog* newBoundaryExportDialog(QWidget* parent) {
    return new DatumSaveDialog(QStringLiteral("dlgSaveBoundary"), boundaryExportFileTypes(),
                               static_cast<int>(BoundaryFormat::Kml), Datum::Wgs84, parent);
}

void exportBoundaryInteractively(QWidget* parent, Settings& settings, UserPrompts& prompts,
                                 const QString& area, const QString& proposedName) {
    // An empty area opens no dialog at all.
    if (area.isEmpty()) {
        return;
    }
    LastChoice& last = lastChoice();
    const std::unique_ptr<DatumSaveDialog> dialog(newBoundaryExportDialog(parent));
    if (!last.folder.isEmpty()) {
        dialog->setDirectory(last.folder);
    }
    dialog->selectFileType(last.filter);
    dialog->setDatum(last.datum);
    if (!proposedName.isEmpty()) {
        dialog->selectFile(proposedName);
    }
    // Cancelling, or accepting with no file, leaves the remembered choices as they were.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return;
    }
    const QString fileName = dialog->selectedFiles().front();
    // A negative file type is treated as KML.
    const BoundaryFormat format =
        dialog->fileType() >= 0 ? static_cast<BoundaryFormat>(dialog->fileType()) : BoundaryFormat::Kml;
    // This is remembered before writing, so a failed export still seeds the next dialog.
    last = {static_cast<int>(format), dialog->datum(), dialog->directory().absolutePath()};
    try {
        exportBoundary(area.toStdString(), fileName, format, dialog->datum());
    } catch (const Error& error) {
        // On failure, the filter setting is not stored and no file is opened.
        prompts.showInformation(QStringLiteral("边界线无法导出：%1").arg(errorSentence(error)));
        return;
    }
    // Stored as the filter's number in the dialog's list, counted from 1 (4: GeoJSON).
    settings.setText("ExportBoundaryDlgFilterIndex", QString::number(static_cast<int>(format) + 1));
    // This is reached only after exportBoundary returned without throwing.
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

}  // namespace korvane
