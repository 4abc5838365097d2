/*
 * Shows a text file read-only in a fixed-pitch, non-wrapping editor, keeping only the tail of
 * large files and opening scrolled to the end. openTextFile tries the desktop's program first and
 * uses this window only when that fails.
 */
#include "gui/widgets/text_file_window.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

namespace korvane {

TextFileWindow::TextFileWindow(const QString& fileName, QWidget* parent) : QDialog(parent) {
    setObjectName("TextFileWindow");
    setWindowTitle(QFileInfo(fileName).fileName());
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly)) {
        // A log of many downloads can be large; its end is what the user looks for.
        if (file.size() > kShownBytes) {
            // For a 10 MiB file, reading starts at the 6 MiB offset. readLine then discards the
            // partial line, so the text begins just after the next newline.
            file.seek(file.size() - kShownBytes);
            file.readLine();  // starts at a whole line, never inside a character
        }
        // The bytes are decoded as UTF-8.
        m_text->setPlainText(QString::fromUtf8(file.readAll()));
    } else {
        m_text->setPlainText(QStringLiteral("无法读取文件 %1。").arg(QDir::toNativeSeparators(fileName)));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
    resize(760, 520);
    // Scrolled after the text is set, so the maximum reflects the whole content.
    m_text->verticalScrollBar()->setValue(m_text->verticalScrollBar()->maximum());
}

void openTextFile(const QString& fileName, QWidget* parent) {
    // Returns as soon as the desktop accepts the file.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)))
        return;
    auto* window = new TextFileWindow(fileName, parent);
    // The window is shown non-modally and deletes itself when closed, so nothing else has to free
    // it.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

}  // namespace korvane
