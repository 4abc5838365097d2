/*
 * Installs a QTranslator subclass that loads the zh_CN qtbase catalogue. When a lookup under one
 * context finds nothing, it retries under the older context names listed in kRenamedContexts.
 */
#include "gui/widgets/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace korvane {
namespace {

// Contexts that Qt 6 translates under a new name while the installed catalogue, made for an
// older Qt, has the same texts under the old one.
struct RenamedContext {
    const char* asked;
    const char* known;
};
constexpr RenamedContext kRenamedContexts[] = {
    {"QAbstractFileIconProvider", "QFileDialog"},
    {"QFileIconProvider", "QFileDialog"},
};

class ChineseQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        QString text = QTranslator::translate(context, sourceText, disambiguation, n);
        // A text that was found, or a null context, returns at once; qstrcmp is never reached with
        // null.
        if (!text.isEmpty() || context == nullptr) {
            return text;
        }
        for (const RenamedContext& renamed : kRenamedContexts) {
            if (qstrcmp(context, renamed.asked) == 0) {
                // The retry uses the older context and no disambiguation; the first non-empty text
                // wins.
                text = QTranslator::translate(renamed.known, sourceText, nullptr, n);
                if (!text.isEmpty()) {
                    return text;
                }
            }
        }
        return text;
    }
};

}  // namespace

bool installChineseQtTexts(QCoreApplication& app) {
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // Parented to app so it lives as long as the application; deleted here if loading fails.
    auto* texts = new ChineseQtTexts(&app);
    // Locale, prefix "qtbase" and separator "_" make load() look for catalogue files such as
    // qtbase_zh_CN.qm in Qt's translations directory.
    if (!texts->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete texts;
        return false;
    }
    QCoreApplication::installTranslator(texts);
    return true;
}

}  // namespace korvane
