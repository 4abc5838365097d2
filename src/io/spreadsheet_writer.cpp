/*
 * Writes an .xlsx workbook through libxlsxwriter into a temporary file beside the target, then
 * renames that file over the target in commit(). The constructor creates the temporary file, the
 * workbook, the sheet and the formats. addRow() writes cells row after row. The destructor closes
 * an uncommitted workbook and deletes its temporary file. writeSpreadsheet turns rows of text into
 * cells, making numbers only in the listed columns.
 */
#include "io/spreadsheet_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QDir>
#include <QFileInfo>

#include <xlsxwriter.h>

namespace korvane {

struct SpreadsheetWriter::Workbook {
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* plain = nullptr;  // null: the library's default format
    lxw_format* bold = nullptr;
};

namespace {

[[noreturn]] void fail(const QString& fileName, const std::string& reason) {
    throw FileWriteError("cannot write " + fileName.toStdString() + ": " + reason, reason);
}

}  // namespace

SpreadsheetWriter::SpreadsheetWriter(const QString& fileName, const std::string& sheetName,
                                     const SpreadsheetFont& font)
    : m_fileName(fileName), m_workbook(std::make_unique<Workbook>()) {
    const QFileInfo info(fileName);
    // Checked first, so a missing folder gets its own reason rather than a failure while creating
    // the temporary file.
    if (!info.absoluteDir().exists()) {
        fail(fileName, "the folder does not exist");
    }
    // A unique name in the target's folder, reserved by creating it with the finished file's
    // permissions; the library writes there.
    try {
        m_temporary = createTemporaryFileFor(info.absoluteFilePath());
    } catch (const FileWriteError& error) {
        fail(fileName, error.reason());
    }
    lxw_workbook_options options{};
    // In constant-memory mode the library writes out each row once a later row begins, so rows
    // must go in increasing order only, as m_row keeps them.
    options.constant_memory = LXW_TRUE;
    m_workbook->book = workbook_new_opt(m_temporary.c_str(), &options);
    if (m_workbook->book == nullptr) {
        // The destructor does not run when the constructor throws, so the reserved file is removed
        // here.
        std::remove(m_temporary.c_str());
        fail(fileName, "cannot create the workbook");
    }
    m_workbook->sheet = workbook_add_worksheet(m_workbook->book, sheetName.c_str());
    m_workbook->bold = workbook_add_format(m_workbook->book);
    format_set_bold(m_workbook->bold);
    if (!font.name.empty()) {
        // Without a font name, plain stays null (the library's default format) and bold sets only
        // boldness.
        m_workbook->plain = workbook_add_format(m_workbook->book);
        for (lxw_format* format : {m_workbook->plain, m_workbook->bold}) {
            format_set_font_name(format, font.name.c_str());
            format_set_font_size(format, font.size);
        }
    }
}

SpreadsheetWriter::~SpreadsheetWriter() {
    if (m_workbook && m_workbook->book != nullptr) {
        workbook_close(m_workbook->book);
    }
    if (!m_temporary.empty()) {
        std::remove(m_temporary.c_str());
    }
}

void SpreadsheetWriter::addRow(const std::vector<Cell>& cells, bool bold) {
    // m_row advances only after a whole row is written; a throw midway leaves it on the partly
    // written row.
    lxw_format* format = bold ? m_workbook->bold : m_workbook->plain;
    lxw_col_t column = 0;
    for (const Cell& cell : cells) {
        lxw_error error = LXW_NO_ERROR;
        if (const auto* text = std::get_if<std::string>(&cell)) {
            error = worksheet_write_string(m_workbook->sheet, m_row, column, text->c_str(), format);
        } else {
            error = worksheet_write_number(m_workbook->sheet, m_row, column, std::get<double>(cell), format);
        }
        if (error != LXW_NO_ERROR) {
            fail(m_fileName, lxw_strerror(error));
        }
        ++column;
    }
    ++m_row;
}

void SpreadsheetWriter::commit() {
    const lxw_error error = workbook_close(m_workbook->book);
    // Cleared before the result is checked, so the destructor never closes the workbook twice. A
    // failed close or rename leaves m_temporary set, for the destructor to remove.
    m_workbook->book = nullptr;
    if (error != LXW_NO_ERROR) {
        fail(m_fileName, lxw_strerror(error));
    }
    if (std::rename(m_temporary.c_str(), m_fileName.toStdString().c_str()) != 0) {
        fail(m_fileName, std::strerror(errno));
    }
    // An empty name tells the destructor the file now belongs to the target.
    m_temporary.clear();
}

void writeSpreadsheet(const QString& fileName, const std::vector<QStringList>& rows,
                      const SpreadsheetLayout& layout) {
    SpreadsheetWriter sheet(fileName, layout.sheetName, layout.font);
    bool header = layout.boldHeader;
    for (const QStringList& row : rows) {
        std::vector<SpreadsheetWriter::Cell> cells;
        cells.reserve(static_cast<std::size_t>(row.size()));
        for (qsizetype column = 0; column < row.size(); ++column) {
            bool number = false;
            const double value = row[column].toDouble(&number);
            // A cell becomes a number only outside the header row, in a listed column, and when
            // its whole text parses. With numberColumns {2}, "3.5" in column 2 gives 3.5, while
            // "3.5 m" there, or "3.5" in column 1, stays text.
            if (!header && number &&
                std::find(layout.numberColumns.begin(), layout.numberColumns.end(), column) !=
                    layout.numberColumns.end()) {
                cells.emplace_back(value);
            } else {
                cells.emplace_back(row[column].toStdString());
            }
        }
        sheet.addRow(cells, header);
        // Only the first row can be the header, and only when boldHeader is set.
        header = false;
    }
    sheet.commit();
}

}  // namespace korvane
