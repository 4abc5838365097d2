#include "gui/places/poi_export_dialog.h"

#include <algorithm>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace korvane {
namespace {

// In the order of PoiExportDialog::Format. The spreadsheet is a real workbook, so it carries the
// workbook's own extension: spreadsheet programs warn about other contents under ".xls".
const QStringList kFilters = {QStringLiteral("Google Earth (*.kmz)"),
                              QStringLiteral("Microsoft Excel (*.xlsx)")};
const QStringList kSuffixes = {QStringLiteral("kmz"), QStringLiteral("xlsx")};

}  // namespace

PoiExportDialog::PoiExportDialog(CoordType coordType, const QString& proposedName, QWidget* parent)
    : QFileDialog(parent) {
    setObjectName("dlgSavePOI");
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // The added list needs Qt's own dialog; the desktop's native one cannot carry it.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setNameFilters(kFilters);
    selectNameFilter(kFilters[1]);
    setDefaultSuffix(kSuffixes[1]);
    m_coordTypes = new QComboBox(this);
    m_coordTypes->setObjectName("cbbCoordType");
    for (CoordType type : {CoordType::Gps, CoordType::Baidu, CoordType::Google}) {
        const std::string_view caption = coordTypeCaption(type);
        m_coordTypes->addItem(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
    }
    m_coordTypes->setCurrentIndex(std::clamp(static_cast<int>(coordType), 0, 2));
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        const int row = grid->rowCount();
        auto* label = new QLabel(QStringLiteral("坐标类型(&C)："), this);
        label->setBuddy(m_coordTypes);
        grid->addWidget(label, row, 0);
        grid->addWidget(m_coordTypes, row, 1);
    }
    if (!proposedName.isEmpty()) {
        selectFile(proposedName);
    }
    connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) {
        const qsizetype index = kFilters.indexOf(filter);
        if (index >= 0) {
            setDefaultSuffix(kSuffixes[index]);
        }
    });
}

PoiExportDialog::Format PoiExportDialog::format() const {
    return kFilters.indexOf(selectedNameFilter()) == 0 ? Format::Kmz : Format::Spreadsheet;
}

CoordType PoiExportDialog::coordType() const {
    return static_cast<CoordType>(std::max(0, m_coordTypes->currentIndex()));
}

QString PoiExportDialog::fileName() const {
    const QStringList files = selectedFiles();
    if (files.isEmpty()) {
        return {};
    }
    const QString suffix = "." + kSuffixes[format() == Format::Kmz ? 0 : 1];
    QString name = files.front();
    if (!name.endsWith(suffix, Qt::CaseInsensitive)) {
        name += suffix;
    }
    return name;
}

}  // namespace korvane
