#pragma once

// Spreadsheet workbooks (Office Open XML, .xlsx) written row by row into one worksheet. The
// workbook is built under a temporary name in the target's folder and takes its name only when
// complete, so a failure never leaves half a workbook and never destroys an older file.

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <QString>
#include <QStringList>

#include "io/atomic_file_writer.h"

namespace korvane {

// The font of every cell of a workbook: a name (UTF-8) and a size in points. An empty name keeps
// the spreadsheet program's default font.
struct SpreadsheetFont {
    std::string name;
    double size = 11;
};

class SpreadsheetWriter {
public:
    using Cell = std::variant<std::string, double>;

    // Throws FileWriteError naming the file when the temporary workbook cannot be created.
    explicit SpreadsheetWriter(const QString& fileName, const std::string& sheetName = "Sheet1",
                               const SpreadsheetFont& font = {});
    SpreadsheetWriter(const SpreadsheetWriter&) = delete;
    SpreadsheetWriter& operator=(const SpreadsheetWriter&) = delete;
    // Without commit() the temporary workbook is removed and an older file stays as it was.
    ~SpreadsheetWriter();

    // Text cells (UTF-8) and number cells, left to right, in bold type when `bold`. Throws
    // FileWriteError naming the file.
    void addRow(const std::vector<Cell>& cells, bool bold = false);
    // Finishes the workbook and gives it its name. Throws FileWriteError naming the file.
    void commit();

private:
    struct Workbook;
    QString m_fileName;
    std::string m_temporary;
    std::unique_ptr<Workbook> m_workbook;
    unsigned m_row = 0;
};

// How writeSpreadsheet lays rows of text out.
struct SpreadsheetLayout {
    std::string sheetName = "Sheet1";
    SpreadsheetFont font;
    bool boldHeader = false;  // the first row, the header, in bold type and all text
    // The columns (counted from 0) whose cells are numbers wherever their text reads as one, so
    // that spreadsheet programs and GDAL read them as numbers; every other cell is text.
    std::vector<qsizetype> numberColumns;
};

// Writes `rows` of cells as a workbook under `fileName`, laid out as `layout` says, with one
// SpreadsheetWriter. The one way rows of a list become a workbook. Throws FileWriteError naming
// the file; an older file of that name then stays as it was.
void writeSpreadsheet(const QString& fileName, const std::vector<QStringList>& rows,
                      const SpreadsheetLayout& layout = {});

}  // namespace korvane
