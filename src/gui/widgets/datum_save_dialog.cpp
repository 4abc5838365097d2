/*
 * Sets up Qt's non-native save dialog with one name filter per SaveFileType, and appends a datum
 * list as a new row of the dialog's grid. The filter and the default suffix move together:
 * selectFileType sets both, and a filter the user picks sets the suffix of the type with that
 * filter. fileType maps the chosen filter back to its position in the types, and
 * fileNameWithSuffix uses that position to add the extension.
 */
#include "gui/widgets/datum_save_dialog.h"

#include <algorithm>

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace korvane {

DatumSaveDialog::DatumSaveDialog(const QString& objectName, const QList<SaveFileType>& types, int type,
                                 Datum datum, QWidget* parent)
    : QFileDialog(parent), m_types(types) {
    setObjectName(objectName);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // The added list needs Qt's own dialog; the desktop's native one cannot carry it.
    setOption(QFileDialog::DontUseNativeDialog, true);
    QStringList filters;
    for (const SaveFileType& fileType : m_types) {
        filters << fileType.filter;
    }
    setNameFilters(filters);
    selectFileType(type);
    m_datums = new QComboBox(this);
    m_datums->setObjectName("cbbCoordType");
    for (Datum each : kExportDatums) {
        const std::string_view caption = exportDatumCaption(each);
        m_datums->addItem(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
    }
    setDatum(datum);
    // The label and the list are placed only when the dialog's layout is a grid; otherwise the
    // list exists but is not shown.
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        const int row = grid->rowCount();
        auto* label = new QLabel(QStringLiteral("坐标类型(&C)："), this);
        label->setBuddy(m_datums);  // the shortcut and the name a screen reader speaks
        grid->addWidget(label, row, 0);
        grid->addWidget(m_datums, row, 1);
    }
    connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) {
        for (const SaveFileType& fileType : m_types) {
            if (fileType.filter == filter) {
                setDefaultSuffix(fileType.suffix);
            }
        }
    });
}

Datum DatumSaveDialog::datum() const {
    // With no current item (index -1), the first export datum is returned.
    return exportDatumAt(std::max(0, m_datums->currentIndex()));
}

void DatumSaveDialog::setDatum(Datum datum) {
    m_datums->setCurrentIndex(exportDatumIndex(datum));
}

int DatumSaveDialog::fileType() const {
    const QString filter = selectedNameFilter();
    for (qsizetype i = 0; i < m_types.size(); ++i) {
        if (m_types[i].filter == filter) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void DatumSaveDialog::selectFileType(int index) {
    if (index < 0 || index >= m_types.size()) {
        return;
    }
    selectNameFilter(m_types[index].filter);
    setDefaultSuffix(m_types[index].suffix);
}

QString DatumSaveDialog::fileNameWithSuffix() const {
    const QStringList files = selectedFiles();
    const int index = fileType();
    // With no file chosen the result is empty; with a filter outside the types, the file comes
    // back unchanged.
    if (files.isEmpty() || index < 0) {
        return files.isEmpty() ? QString() : files.front();
    }
    const QString suffix = "." + m_types[index].suffix;
    QString name = files.front();
    // Example: with suffix kml, "route" becomes "route.kml", while "route.KML" stays as it is.
    if (!name.endsWith(suffix, Qt::CaseInsensitive)) {
        name += suffix;
    }
    return name;
}

}  // namespace korvane
