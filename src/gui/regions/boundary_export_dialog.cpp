#include "gui/regions/boundary_export_dialog.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QUrl>

#include "config/settings.h"
#include "core/error.h"
#include "core/image_type.h"
#include "gui/widgets/error_text.h"
#include "gui/widgets/user_prompts.h"

namespace korvane {

namespace {

// In the order of BoundaryFormat. The spreadsheet is a real workbook, so it carries the
// workbook's own extension: spreadsheet programs refuse or warn about other contents under .xls.
const QStringList kFilters = {
    QStringLiteral("Microsoft Excel (*.xlsx)"),
    QStringLiteral("文本文件(*.txt)"),
    QStringLiteral("Google Earth (*.kml)"),
    QStringLiteral("GeoJSON (*.json)"),
};

// What the dialog keeps for the rest of the run.
struct LastChoice {
    int filter = static_cast<int>(BoundaryFormat::Kml);
    int coordType = static_cast<int>(CoordType::Gps);
    QString folder;
};
LastChoice& lastChoice() {
    static LastChoice choice;
    return choice;
}

}  // namespace

BoundaryExportDialog::BoundaryExportDialog(QWidget* parent) : QFileDialog(parent) {
    setObjectName("dlgSaveBoundary");
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // The added list needs Qt's own dialog; the desktop's native one cannot carry it.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setNameFilters(kFilters);
    setDefaultSuffix(QStringLiteral("kml"));
    m_coordTypes = new QComboBox(this);
    m_coordTypes->setObjectName("cbbCoordType");
    for (CoordType type : {CoordType::Gps, CoordType::Baidu, CoordType::Google}) {
        const std::string_view caption = coordTypeCaption(type);
        m_coordTypes->addItem(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
    }
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        const int row = grid->rowCount();
        auto* label = new QLabel(QStringLiteral("坐标类型(&C)："), this);
        label->setBuddy(m_coordTypes);
        grid->addWidget(label, row, 0);
        grid->addWidget(m_coordTypes, row, 1);
    }
    connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) {
        const int index = kFilters.indexOf(filter);
        if (index >= 0) {
            setDefaultSuffix(
                QString::fromLatin1(boundaryFormatExtension(static_cast<BoundaryFormat>(index))));
        }
    });
}

BoundaryFormat BoundaryExportDialog::format() const {
    const int index = kFilters.indexOf(selectedNameFilter());
    return index >= 0 ? static_cast<BoundaryFormat>(index) : BoundaryFormat::Kml;
}

CoordType BoundaryExportDialog::coordType() const {
    return static_cast<CoordType>(std::max(0, m_coordTypes->currentIndex()));
}

void exportBoundaryInteractively(QWidget* parent, Settings& settings, UserPrompts& prompts,
                                 const QString& area, const QString& proposedName) {
    if (area.isEmpty()) {
        return;
    }
    LastChoice& last = lastChoice();
    BoundaryExportDialog dialog(parent);
    if (!last.folder.isEmpty()) {
        dialog.setDirectory(last.folder);
    }
    dialog.selectNameFilter(kFilters.value(last.filter));
    dialog.setDefaultSuffix(
        QString::fromLatin1(boundaryFormatExtension(static_cast<BoundaryFormat>(last.filter))));
    dialog.coordTypeBox()->setCurrentIndex(last.coordType);
    if (!proposedName.isEmpty()) {
        dialog.selectFile(proposedName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString fileName = dialog.selectedFiles().front();
    const BoundaryFormat format = dialog.format();
    last = {static_cast<int>(format), dialog.coordTypeBox()->currentIndex(),
            dialog.directory().absolutePath()};
    try {
        exportBoundary(area.toStdString(), fileName, format, dialog.coordType());
    } catch (const Error& error) {
        prompts.showInformation(QStringLiteral("边界线无法导出：%1").arg(errorSentence(error)));
        return;
    }
    // Stored as the filter's number in the dialog's list, counted from 1 (4: GeoJSON).
    settings.setText("ExportBoundaryDlgFilterIndex", QString::number(static_cast<int>(format) + 1));
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

}  // namespace korvane
