#pragma once
// The save dialog of an export whose positions can be written in a datum of the user's choice:
// Qt's own file dialog with the file types of the export and, below them, the "坐标类型(&C)："
// list of the export datums.
#include <QFileDialog>
#include <QList>

#include "core/datum.h"

class QComboBox;

namespace korvane {

// One file type of the dialog: its filter ("Google Earth (*.kml)") and its extension ("kml").
struct SaveFileType {
    QString filter;
    QString suffix;
};

class DatumSaveDialog : public QFileDialog {
    Q_OBJECT
public:
    // A save dialog named `objectName` offering `types`, starting with type `type` and `datum`.
    DatumSaveDialog(const QString& objectName, const QList<SaveFileType>& types, int type, Datum datum,
                    QWidget* parent = nullptr);

    QComboBox* datumBox() const { return m_datums; }
    Datum datum() const;
    void setDatum(Datum datum);
    // The position of the chosen filter in the types (-1 when it is none of them).
    int fileType() const;
    // Chooses type `index` and its extension for names typed without one.
    void selectFileType(int index);
    // The chosen file with the extension of the chosen type added when it does not end with it.
    QString fileNameWithSuffix() const;

private:
    QList<SaveFileType> m_types;
    QComboBox* m_datums = nullptr;
};

}  // namespace korvane
