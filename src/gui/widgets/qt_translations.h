#pragma once
// Qt's own texts (file dialogs, context menus of text fields, standard buttons) in Chinese, as
// the program's own, whatever the desktop's language.

class QCoreApplication;

namespace korvane {

// Installs Qt's Chinese translations (qtbase_zh_CN from the system's Qt translations) into
// `app`. Dates in the file dialog keep the form of the system's locale. Texts that newer Qt versions ask for
// under another context than the installed catalogue knows (the file dialog's "Folder") are found under the
// older one. Returns false when the catalogue is not installed; the texts then stay English.
bool installChineseQtTexts(QCoreApplication& app);

}  // namespace korvane
