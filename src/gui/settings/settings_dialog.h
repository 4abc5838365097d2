#pragma once

// The settings dialog "设置": pages of controls, each standing for one setting, chosen from a
// list on the left; "保存(&S)" writes them all, "取消(&C)" nothing.

#include <vector>

#include <QDialog>
#include <QString>
#include <QStringList>

#include "config/settings_table.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QWidget;

namespace korvane {

class ColorSwatch;
class SecretEdit;
class Settings;
class StylePreview;

class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    // The page of every provider and web-service key; messages about a missing key send the
    // user there ("设置" → "密钥").
    static constexpr int kKeysPage = 6;

    // The list's items, in page order: the six pages and the provider keys' page.
    static QStringList pageCaptions();

    // Every control takes its setting's value. Controls are named after their settings
    // (findChild<QWidget*>("MaxThread")). Throws what the settings' reads throw.
    explicit SettingsDialog(Settings& settings, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    // Shows the dialog modally on page `page`; true when the user saved and a setting the map
    // page is built from changed (so the caller reloads the page). The dialog exists for this
    // call only.
    static bool showForm(Settings& settings, int page, QWidget* parent = nullptr);

    // Shows page `page` (an index of pageCaptions()), selecting its list item.
    void showPage(int page);
    // The visual style selected when the dialog opened (VCLStyleName).
    const QString& styleName() const { return m_styleName; }
    // Whether the style list has been filled (the "界面" page has been shown).
    bool stylesLoaded() const { return m_stylesLoaded; }

    // The proxy text the system names now: the desktop's proxy for web addresses, else the
    // environment's (http_proxy and its kin); empty when there is none.
    static QString systemProxyText();

private:
    struct Binding;
    // Names `control` after the setting, which it reads when the dialog opens and writes
    // (unless `writeBack` is false) when the user saves.
    template <typename Control>
    Control* bind(SettingKey key, Control* control, bool writeBack = true);

    QWidget* downloadPage();
    QWidget* proxyPage();
    QWidget* mapPage();
    QWidget* stylePage();
    QWidget* markerPage();
    QWidget* otherPage();
    QWidget* keysPage();

    void loadControls();
    void loadStyles();
    void previewStyle(const QString& name);
    void takeSystemProxy();
    // Whether a setting the map page depends on differs between the controls and the store.
    bool mapPageSettingsChanged() const;
    void save();

    Settings& m_settings;
    std::vector<Binding> m_bindings;
    QListWidget* m_pages = nullptr;
    QStackedWidget* m_stack = nullptr;
    QComboBox* m_proxyType = nullptr;
    QLineEdit* m_proxyHost = nullptr;
    QLineEdit* m_proxyPort = nullptr;
    QComboBox* m_language = nullptr;
    QCheckBox* m_autoUpdateVersions = nullptr;
    QLineEdit* m_roadVersion = nullptr;
    QLineEdit* m_imageryVersion = nullptr;
    QComboBox* m_printDpi = nullptr;
    QComboBox* m_styles = nullptr;
    QWidget* m_previewPanel = nullptr;
    QLabel* m_previewCaption = nullptr;
    StylePreview* m_preview = nullptr;
    QString m_styleName;
    bool m_stylesLoaded = false;
};

}  // namespace korvane
