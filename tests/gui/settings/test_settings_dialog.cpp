// The settings dialog: every control stands for its setting both ways, the result tells the
// caller when the map page must be reloaded, secrets stay out of the settings file, and the
// system's proxy is read with one set of rules.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "config/secret_file_store.h"
#include "config/settings.h"
#include "download/system_proxy.h"
#include "download/tile_url_builder.h"
#include "download/url_settings.h"
#include "support/modal_helper.h"
#include "places/place_errors.h"
#include "platform/secret_store.h"
#include "gui/settings/settings_controls.h"
#include "gui/settings/settings_dialog.h"
#include "gui/settings/style_preview.h"

using korvane::testing::whenModalShown;

namespace korvane {
namespace {

// Puts `value` into the control the way its kind takes it: a number, "true"/"false", an
// item index, a language code, a colour text or plain text.
void setControl(QWidget* control, const QString& value) {
    // The control kinds are tried in this order; a control of no listed kind fails the test.
    if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        spin->setValue(value.toInt());
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        check->setChecked(value == "true");
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // The language list is matched on each item's data, the language code. "en" therefore
        // selects the English entry whatever its caption, and an unknown code gives index -1,
        // which clears the choice.
        if (control->objectName() == "MapLanguageCode") {
            combo->setCurrentIndex(combo->findData(value));
        } else if (combo->isEditable()) {
            combo->setCurrentText(value);
        } else {
            // Every other list takes the value as an item index.
            combo->setCurrentIndex(value.toInt());
        }
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(value);
    } else if (auto* swatch = qobject_cast<ColorSwatch*>(control)) {
        // The colour text is parsed first, because a swatch holds a QColor, not text.
        swatch->setColor(QColor::fromString(value));
    } else if (auto* secret = qobject_cast<SecretEdit*>(control)) {
        // A secret control is set through the line edit it holds.
        secret->edit()->setText(value);
    } else {
        // QFAIL returns only from this helper; the calling test goes on but is recorded as failed.
        QFAIL(qPrintable("no way to set " + control->objectName()));
    }
}

// Each control's object name is its setting key, so no lookup table is needed. Returns null when
// no control has that name.
QWidget* control(QWidget* dialog, const QString& key) {
    return dialog->findChild<QWidget*>(key);
}

bool save(SettingsDialog& dialog) {
    // A real mouse click on the save button, so the dialog's own accept path runs.
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnSave"), Qt::LeftButton);
    // Accepted only when a setting the map page is built from changed, as
    // resultOnlyForMapPageSettings and languageIsFoundWithoutRegardToCase show. A save of other
    // settings alone still returns false.
    return dialog.result() == QDialog::Accepted;
}

struct Edit {
    const char* key;
    const char* value;  // as the control takes it and as the settings read it back
};

// A value other than the default for every setting the dialog writes, secrets included.
const Edit kEveryControl[] = {
    {"MaxThread", "31"},
    {"FailedTryTimes", "9"},
    {"DownloadDelay", "0"},
    {"OverWriteDownload", "true"},
    {"DownloadNoLabel", "true"},
    {"AutoCombineImage", "true"},
    {"ForceShutDownWindows", "true"},
    {"TilePathStyleIndex", "1"},
    {"TiandituIndex", "4"},
    {"ProxyType", "2"},
    {"ProxyHost", "proxy.local"},
    {"ProxyPort", "3128"},
    {"ProxyUser", "me"},
    {"ProxyPass", "pw-Zq81x"},
    {"MapSeverIndex", "1"},
    {"MapLanguageCode", "en"},
    {"AutoUpdateTileVer", "false"},
    {"GRoadMapTileVer", "1234"},
    {"GSatMapTileVer", "999"},
    {"BingMapsTilegeneration", "5000"},
    {"ShowCopyright", "false"},
    {"ShowCurrentLocationBar", "false"},
    {"ShowAreaLabel", "false"},
    {"PolygonStrokeColor", "#123456"},
    {"PolygonStrokeOpacity", "55"},
    {"PolygonStrokeWeight", "7"},
    {"PolygonFillColor", "#abcdef"},
    {"PolygonFillOpacity", "35"},
    {"LabeledMarkerColor", "#00ff00"},
    {"AddMarkerReverseGeo", "false"},
    {"MarkerLabelVisible", "false"},
    {"BaiduAK", "ak-Baidu-77"},
    {"MarkerClustererMaxZoom", "12"},
    {"AutoCreatePOIMarker", "false"},
    {"DeleteCacheIfQuit", "true"},
    {"MultipleInstance", "true"},
    {"PrintDPI", "96"},
    {"TiandituKey", "tk-Tdt-1"},
    {"AppleVendorKey", "apple-key-2"},
    {"NokiaAppId", "nokia-id-3"},
    {"NokiaToken", "nokia-token-4"},
    {"EarthNightAssetPath", "night-path-5"},
    {"EarthNightToken", "night-token-6"},
    {"ShipXYServiceCode", "shipxy-7"},
    {"AMapKey", "amap-key-8"},
    {"TencentMapKey", "tencent-key-9"},
    {"GoogleMapsKey", "google-key-10"},
};

}  // namespace

// Each test gets its own settings file in one temporary folder. Secrets go to an in-memory store
// that is kept when the settings are rebuilt, so a re-read Settings still sees them.
class TestSettingsDialog : public QObject {
    Q_OBJECT

private:
    // Lives for the whole run; only the files inside it change from test to test.
    QTemporaryDir m_folder;
    QString m_file;
    // Shared with every Settings made over m_file, so secrets survive re-reading the file in
    // everyControlRoundTrips.
    std::shared_ptr<SecretStore> m_secrets;
    std::unique_ptr<Settings> m_settings;

    // Every setting's text, to see that nothing was written.
    QStringList everyValue() const {
        // One "key=value" line per setting, in Settings::all() order, so comparing two lists finds
        // any value that changed.
        QStringList values;
        for (const SettingInfo& info : Settings::all()) {
            // The key is built from its data and size rather than read as a terminated string.
            values << QString::fromUtf8(info.key.data(), static_cast<qsizetype>(info.key.size())) + "=" +
                          m_settings->text(SettingKey::named(info.key));
        }
        return values;
    }

private slots:
    void init() {
        // The time in the name gives each test a new file, so no earlier test's saves are read
        // back.
        m_file =
            m_folder.filePath(QStringLiteral("settings-%1.cfg").arg(QDateTime::currentMSecsSinceEpoch()));
        m_secrets = makeMemorySecretStore();
        m_settings = std::make_unique<Settings>(m_file, m_secrets);
    }
    void cleanup() {
        // The settings object is released before its file is removed.
        m_settings.reset();
        QFile::remove(m_file);
    }

    void pagesAndButtons() {
        SettingsDialog dialog(*m_settings);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("设置"));
        auto* list = dialog.findChild<QListWidget*>("lstPages");
        QStringList items;
        for (int i = 0; i < list->count(); ++i) {
            items << list->item(i)->text();
        }
        // Seven pages, each caption indented by three spaces; the last one is the keys page.
        QCOMPARE(items,
                 QStringList({"   下载", "   代理", "   地图", "   界面", "   标记", "   其他", "   密钥"}));
        auto* saveButton = dialog.findChild<QPushButton*>("btnSave");
        // The & makes Alt+S the shortcut. Save is also the default button, so Enter triggers it.
        QCOMPARE(saveButton->text(), QStringLiteral("保存(&S)"));
        QVERIFY(saveButton->isDefault());
        QCOMPARE(dialog.findChild<QPushButton*>("btnCancel")->text(), QStringLiteral("取消(&C)"));

        // Clicking an item shows its page; the page last shown is remembered.
        auto* stack = dialog.findChild<QStackedWidget*>();
        // A list row and its stack index are the same number. Row 4 therefore shows page 4, the
        // marker page that holds LabeledMarkerColor.
        list->setCurrentRow(4);
        QCOMPARE(stack->currentIndex(), 4);
        QVERIFY(stack->currentWidget()->findChild<QWidget*>("LabeledMarkerColor") != nullptr);
        // Saving stores the page in view, 4, as SettingIndex.
        save(dialog);
        QCOMPARE(m_settings->intValue("SettingIndex"), 4);
    }

    // The kinds and bounds the user works within.
    void controlBounds_data() {
        // Columns: a spin box's key, its minimum, its maximum and its step.
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<int>("highest");
        QTest::addColumn<int>("step");
        // The arrows move the thread count by 2 within 1 to 80.
        QTest::newRow("threads") << "MaxThread" << 1 << 80 << 2;
        QTest::newRow("retries") << "FailedTryTimes" << 0 << 20 << 1;
        QTest::newRow("delay") << "DownloadDelay" << 0 << 20 << 1;
        // Stroke opacity cannot go below 10, while fill opacity may reach 0.
        QTest::newRow("stroke opacity") << "PolygonStrokeOpacity" << 10 << 100 << 5;
        QTest::newRow("stroke weight") << "PolygonStrokeWeight" << 1 << 10 << 1;
        QTest::newRow("fill opacity") << "PolygonFillOpacity" << 0 << 100 << 5;
        QTest::newRow("cluster zoom") << "MarkerClustererMaxZoom" << 0 << 18 << 1;
    }
    void controlBounds() {
        QFETCH(QString, key);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        QFETCH(int, step);
        SettingsDialog dialog(*m_settings);
        auto* spin = dialog.findChild<QSpinBox*>(key);
        QVERIFY(spin != nullptr);
        QCOMPARE(spin->minimum(), lowest);
        QCOMPARE(spin->maximum(), highest);
        QCOMPARE(spin->singleStep(), step);
    }

    void disabledAndDigitsOnlyControls() {
        // Automatic tile versions are switched on before opening, and all seven controls below
        // then start disabled.
        m_settings->setText("AutoUpdateTileVer", "true");
        SettingsDialog dialog(*m_settings);
        for (const char* key : {"TiandituIndex", "AutoUpdateTileVer", "BNormalUDT", "BSatelliteUDT",
                                "BingMapsTilegeneration", "GRoadMapTileVer", "GSatMapTileVer"}) {
            QVERIFY2(!control(&dialog, key)->isEnabled(), key);
        }
        auto* automatic = dialog.findChild<QCheckBox*>("AutoUpdateTileVer");
        // Unchecking frees the two Google version edits. The checkbox is itself disabled, but
        // setChecked still works from code.
        automatic->setChecked(false);
        QVERIFY(control(&dialog, "GRoadMapTileVer")->isEnabled());
        QVERIFY(control(&dialog, "GSatMapTileVer")->isEnabled());
        auto* port = dialog.findChild<QLineEdit*>("ProxyPort");
        // The keys are typed one at a time. The port edit rejects the letter, so 80a8 becomes 808.
        QTest::keyClicks(port, "80a8");
        QCOMPARE(port->text(), QStringLiteral("808"));
        // This read-only edit shows the stored value, which the dialog never writes.
        QCOMPARE(dialog.findChild<QLineEdit*>("BNormalUDT")->text(), QStringLiteral("20150928"));
    }

    // Open, change every control, save, read the settings again.
    void everyControlRoundTrips() {
        {
            // Scoped so the dialog is gone before the settings are read back.
            SettingsDialog dialog(*m_settings);
            for (const Edit& edit : kEveryControl) {
                QWidget* shown = control(&dialog, edit.key);
                QVERIFY2(shown != nullptr, edit.key);
                // Each value goes into its control as a user could enter it; a missing control
                // fails with the key's name.
                setControl(shown, edit.value);
            }
            // True, because several of the changed values are ones the map page is built from.
            QVERIFY(save(dialog));
        }
        // A new Settings over the same file and secret store, so the values must have been
        // written, not just held in memory.
        m_settings = std::make_unique<Settings>(m_file, m_secrets);
        for (const Edit& edit : kEveryControl) {
            // Each value reads back as the text it was set with. The colour values are already
            // lowercase hex, which is how colorText writes them.
            QCOMPARE(m_settings->text(SettingKey::named(edit.key)), QString::fromUtf8(edit.value));
        }
        // Shown only: the tile version refresh owns them.
        QCOMPARE(m_settings->text("BNormalUDT"), QStringLiteral("20150928"));

        // A second opening shows what was stored; secrets only as being set.
        SettingsDialog again(*m_settings);
        // The stored values come back into the controls: the thread count, the language by its
        // code and the fill colour parsed from its text.
        QCOMPARE(again.findChild<QSpinBox*>("MaxThread")->value(), 31);
        QCOMPARE(again.findChild<QComboBox*>("MapLanguageCode")->currentData().toString(),
                 QStringLiteral("en"));
        QCOMPARE(again.findChild<ColorSwatch*>("PolygonFillColor")->color(), QColor(0xab, 0xcd, 0xef));
        // A stored secret is never put back into the edit. The placeholder says it is set, the
        // echo mode hides typing, and stored() reports it.
        auto* password = again.findChild<SecretEdit*>("ProxyPass");
        QVERIFY(password->edit()->text().isEmpty());
        QCOMPARE(password->edit()->placeholderText(), QStringLiteral("(已设置)"));
        QCOMPARE(password->edit()->echoMode(), QLineEdit::Password);
        QVERIFY(again.findChild<SecretEdit*>("GoogleMapsKey")->stored());
        QVERIFY(again.findChild<SecretEdit*>("NokiaToken")->stored());
    }

    // A secret typed in the dialog reaches the secret store and never the settings file;
    // untouched it stays, cleared it goes.
    void secretsStayOutOfTheSettingsFile() {
        {
            SettingsDialog dialog(*m_settings);
            setControl(control(&dialog, "ProxyPass"), "hunter2-Qv9");
            setControl(control(&dialog, "TencentMapKey"), "TENCENT-KEY-Xw4");
            // A plain setting changes too, so the file is written and holds a known text to search
            // for.
            setControl(control(&dialog, "ProxyHost"), "proxy.local");
            save(dialog);
        }
        // Both secrets reach the store under their own setting keys.
        QCOMPARE(m_secrets->read("ProxyPass").value_or(QString()), QStringLiteral("hunter2-Qv9"));
        QCOMPARE(m_secrets->read("TencentMapKey").value_or(QString()), QStringLiteral("TENCENT-KEY-Xw4"));
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        QVERIFY(stored.contains("proxy.local"));  // the file is the one written
        // Neither secret appears anywhere in the file's bytes.
        QVERIFY(!stored.contains("hunter2-Qv9"));
        QVERIFY(!stored.contains("TENCENT-KEY-Xw4"));

        {
            SettingsDialog dialog(*m_settings);
            save(dialog);  // left alone: kept
        }
        QCOMPARE(m_secrets->read("ProxyPass").value_or(QString()), QStringLiteral("hunter2-Qv9"));
        {
            SettingsDialog dialog(*m_settings);
            auto* secret = dialog.findChild<SecretEdit*>("ProxyPass");
            // The SecretEdit's tool button clears the stored secret. The placeholder goes at once,
            // and the save then removes the store entry.
            QTest::mouseClick(secret->findChild<QToolButton*>(), Qt::LeftButton);
            QVERIFY(secret->edit()->placeholderText().isEmpty());
            save(dialog);
        }
        QVERIFY(!m_secrets->read("ProxyPass").has_value());
        // Clearing one secret leaves the others as they were.
        QCOMPARE(m_secrets->read("TencentMapKey").value_or(QString()), QStringLiteral("TENCENT-KEY-Xw4"));
    }

    // What the dialog says about where keys go is what the store does.
    void secretNoticeTellsWhereKeysGo() {
        {
            SettingsDialog dialog(*m_settings);  // a store in memory
            // With a memory store, the notice says keys are kept only until the program ends.
            QVERIFY(dialog.findChild<QLabel*>("lblSecretNotice")
                        ->text()
                        .contains(QStringLiteral("只保存到程序结束")));
        }
        // Settings with no file but a file-backed secret store; here the dialog is only built,
        // never saved.
        Settings withFile(QString(), std::make_shared<SecretFileStore>(SecretFileStore::defaultPath()));
        SettingsDialog dialog(withFile);
        const QString notice = dialog.findChild<QLabel*>("lblSecretNotice")->text();
        // The notice names the store's path in the platform's separators and drops the memory
        // wording.
        QVERIFY2(notice.contains(QDir::toNativeSeparators(SecretFileStore::defaultPath())),
                 qPrintable(notice));
        QVERIFY(!notice.contains(QStringLiteral("程序结束")));
        // Every provider key says who needs it.
        for (const char* key :
             {"TiandituKey", "AppleVendorKey", "NokiaAppId", "NokiaToken", "EarthNightAssetPath",
              "EarthNightToken", "ShipXYServiceCode", "AMapKey", "TencentMapKey", "GoogleMapsKey"}) {
            // Each provider key has a label named after the key plus UsedBy, saying which feature
            // needs it.
            auto* usedBy = dialog.findChild<QLabel*>(QString::fromLatin1(key) + "UsedBy");
            QVERIFY2(usedBy != nullptr && usedBy->text().contains(QStringLiteral("需要")), key);
        }
    }

    // Every key of a map provider or web service is on the one page that the messages about a
    // missing key name; only the proxy's password lives elsewhere.
    void everyProviderKeyIsOnTheKeysPage() {
        SettingsDialog dialog(*m_settings);
        auto* stack = dialog.findChild<QStackedWidget*>();
        // kKeysPage is both the stack index and the list row of the keys page.
        QWidget* keysPage = stack->widget(SettingsDialog::kKeysPage);
        const QString caption = SettingsDialog::pageCaptions().value(SettingsDialog::kKeysPage).trimmed();
        QCOMPARE(caption, QStringLiteral("密钥"));
        for (const SettingInfo& info : Settings::all()) {
            // Only secret settings are checked. ProxyPass sits on the proxy page, index 1, and
            // every other secret on the keys page.
            if (!info.secret) {
                continue;
            }
            const QString key = QString::fromUtf8(info.key.data(), static_cast<qsizetype>(info.key.size()));
            auto* edit = dialog.findChild<SecretEdit*>(key);
            QVERIFY2(edit != nullptr, qPrintable(key));
            const QWidget* expectedPage = key == "ProxyPass" ? stack->widget(1) : keysPage;
            QVERIFY2(expectedPage->isAncestorOf(edit), qPrintable(key));
        }
        // The label about applying for a Baidu key is on that page too.
        QVERIFY(keysPage->isAncestorOf(dialog.findChild<QLabel*>("lblApplyBaiduKey")));
        // Showing a page by index also moves the list selection to its caption.
        dialog.showPage(SettingsDialog::kKeysPage);
        QCOMPARE(dialog.findChild<QListWidget*>("lstPages")->currentItem()->text().trimmed(), caption);

        // The messages that name a missing key send the user to that page.
        const QString whereToSet = QStringLiteral("“设置”→“%1”").arg(caption);
        UrlSettings noKeys;
        // Two kinds of message: MissingKeyError for place, route and elevation services, and
        // missingKeyMessage for a map type whose key UrlSettings lacks.
        const QStringList messages = {
            QString::fromStdString(MissingKeyError("BaiduAK", "信息点下载（百度地点检索）").what()),
            QString::fromStdString(MissingKeyError("GoogleMapsKey", "路线和高程服务").what()),
            QString::fromStdString(missingKeyMessage(MapType::TDTRoadMap, noKeys)),
        };
        for (const QString& message : messages) {
            QVERIFY2(message.contains(whereToSet), qPrintable(message));
        }
    }

    // At the dialog's own size every control of the six setting pages shows without scrolling
    // (the keys' page, one row per provider, may scroll).
    void settingPagesShowWholeAtTheOwnSize() {
        // Shown and exposed so the layouts have their real sizes.
        SettingsDialog dialog(*m_settings);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* stack = dialog.findChild<QStackedWidget*>();
        // Only the pages before kKeysPage are checked, since the keys page may scroll.
        for (int page = 0; page < SettingsDialog::kKeysPage; ++page) {
            dialog.showPage(page);
            QWidget* shown = stack->currentWidget();
            auto* scroll = qobject_cast<QScrollArea*>(shown);
            // On a scroll page the visible area is the viewport, not the page widget.
            QWidget* frame = scroll != nullptr ? scroll->viewport() : shown;
            for (QWidget* control : shown->findChildren<QWidget*>()) {
                // Only input widgets count; labels and frames are not checked.
                const bool input = qobject_cast<QAbstractSpinBox*>(control) != nullptr ||
                                   qobject_cast<QAbstractButton*>(control) != nullptr ||
                                   qobject_cast<QComboBox*>(control) != nullptr ||
                                   qobject_cast<QLineEdit*>(control) != nullptr ||
                                   qobject_cast<ColorSwatch*>(control) != nullptr;
                const QWidget* preview = dialog.findChild<QWidget*>("Preview");
                // Skipped: controls hidden on this page, controls inside the style preview, and
                // the inner editors of spin boxes and combo boxes, which move with their owners.
                if (!input || !control->isVisibleTo(shown) ||
                    (preview != nullptr && preview->isAncestorOf(control)) ||
                    control->parentWidget()->inherits("QAbstractSpinBox") ||
                    control->parentWidget()->inherits("QComboBox")) {
                    continue;
                }
                // The control's rectangle, in the frame's coordinates, must lie fully inside the
                // frame. The message gives its bottom and right edges against the frame's size.
                const QRect where(control->mapTo(frame, QPoint(0, 0)), control->size());
                QVERIFY2(frame->rect().contains(where),
                         qPrintable(QStringLiteral("page %1: %2 at %3,%4 outside %5x%6")
                                        .arg(page)
                                        .arg(control->objectName())
                                        .arg(where.bottom())
                                        .arg(where.right())
                                        .arg(frame->width())
                                        .arg(frame->height())));
            }
        }
    }

    // The result says whether a setting the map page is built from changed.
    void resultOnlyForMapPageSettings_data() {
        // Columns: the key to change (empty for none), the value, and whether showForm should
        // report a change.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("result");
        QTest::newRow("nothing") << ""
                                 << "" << false;
        // Saving the thread count, the Baidu key or the proxy host alone returns false.
        QTest::newRow("thread count alone") << "MaxThread"
                                            << "41" << false;
        QTest::newRow("Baidu key alone") << "BaiduAK"
                                         << "some-key" << false;
        QTest::newRow("proxy host") << "ProxyHost"
                                    << "proxy.local" << false;
        QTest::newRow("road version") << "GRoadMapTileVer"
                                      << "1" << true;
        QTest::newRow("imagery version") << "GSatMapTileVer"
                                         << "2" << true;
        QTest::newRow("automatic versions") << "AutoUpdateTileVer"
                                            << "false" << true;
        QTest::newRow("language") << "MapLanguageCode"
                                  << "ja" << true;
        QTest::newRow("server") << "MapSeverIndex"
                                << "1" << true;
        QTest::newRow("copyright") << "ShowCopyright"
                                   << "false" << true;
        QTest::newRow("area labels") << "ShowAreaLabel"
                                     << "false" << true;
    }
    void resultOnlyForMapPageSettings() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, result);
        // Any first save rewrites the default "zh-cn" to "zh-CN", and that change alone would be
        // reported. Setting it beforehand leaves only the row's own change.
        m_settings->setText("MapLanguageCode", "zh-CN");  // as a first save leaves it
        // Starts opposite to the expected result, so a callback that never ran cannot pass.
        bool shownResult = !result;
        {
            // Runs once the modal dialog appears. It sets the row's control, then clicks save,
            // which lets showForm return.
            auto waiter = whenModalShown([&](QWidget* shown) {
                if (!key.isEmpty()) {
                    setControl(control(shown, key), value);
                }
                QTest::mouseClick(shown->findChild<QPushButton*>("btnSave"), Qt::LeftButton);
            });
            // showForm blocks in the modal loop until the callback closes the dialog.
            shownResult = SettingsDialog::showForm(*m_settings, 0);
        }
        QCOMPARE(shownResult, result);
        if (!key.isEmpty()) {
            // The value is stored either way; the result only tells the caller whether the map
            // page must be reloaded.
            QCOMPARE(m_settings->text(SettingKey::named(key.toStdString())), value);  // saved in both cases
        }
    }

    // The stored default "zh-cn" selects "中文简体"; the first save stores the list's "zh-CN"
    // and reports it, the next one does not.
    void languageIsFoundWithoutRegardToCase() {
        QCOMPARE(m_settings->text("MapLanguageCode"), QStringLiteral("zh-cn"));
        {
            SettingsDialog dialog(*m_settings);
            // 57 languages are listed. The lowercase code still selects the entry whose code
            // differs from it only in case.
            QCOMPARE(dialog.findChild<QComboBox*>("MapLanguageCode")->count(), 57);
            QCOMPARE(dialog.findChild<QComboBox*>("MapLanguageCode")->currentText(),
                     QStringLiteral("中文简体"));
            // True, because the save stores the list's own spelling, which differs from what was
            // stored.
            QVERIFY(save(dialog));
        }
        QCOMPARE(m_settings->text("MapLanguageCode"), QStringLiteral("zh-CN"));
        SettingsDialog dialog(*m_settings);
        // Saved again with nothing changed, so the result is false.
        QVERIFY(!save(dialog));

        // A code the list does not know selects nothing and is kept.
        m_settings->setText("MapLanguageCode", "xx-unknown");
        SettingsDialog unknown(*m_settings);
        // No entry is selected (-1). Saving leaves the unknown code in place and reports no
        // change.
        QCOMPARE(unknown.findChild<QComboBox*>("MapLanguageCode")->currentIndex(), -1);
        QVERIFY(!save(unknown));
        QCOMPARE(m_settings->text("MapLanguageCode"), QStringLiteral("xx-unknown"));
    }

    void printResolutionFallsBackTo300_data() {
        // Columns: the text typed into the editable DPI list and the number stored.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        QTest::newRow("listed") << "120" << 120;
        QTest::newRow("typed number") << "200" << 200;
        // Text that is not a number, or no text at all, stores 300; a typed number is kept as it
        // is.
        QTest::newRow("not a number") << "abc" << 300;
        QTest::newRow("empty") << "" << 300;
    }
    void printResolutionFallsBackTo300() {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        SettingsDialog dialog(*m_settings);
        // Opens with 150 shown.
        QCOMPARE(dialog.findChild<QComboBox*>("PrintDPI")->currentText(), QStringLiteral("150"));
        setControl(control(&dialog, "PrintDPI"), typed);
        save(dialog);
        QCOMPARE(m_settings->intValue("PrintDPI"), stored);
    }

    void colourTexts_data() {
        // Columns: a stored colour text and the colour the swatch shows for it.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::newRow("colour") << "#FF0080" << QColor(255, 0, 128);
        QTest::newRow("lower case") << "#0a0b0c" << QColor(10, 11, 12);
        // Without # the text gives an invalid colour. With # but unreadable digits, or only three
        // digits, it gives red.
        QTest::newRow("no hash: no colour") << "FF0080" << QColor();
        QTest::newRow("empty: no colour") << "" << QColor();
        QTest::newRow("unreadable: red") << "#zz0080" << QColor(Qt::red);
        QTest::newRow("too short: red") << "#f08" << QColor(Qt::red);
    }
    void colourTexts() {
        QFETCH(QString, text);
        QFETCH(QColor, color);
        // colorFromText and the swatch agree for each text.
        QCOMPARE(colorFromText(text), color);
        m_settings->setText("PolygonStrokeColor", text);
        SettingsDialog dialog(*m_settings);
        QCOMPARE(dialog.findChild<ColorSwatch*>("PolygonStrokeColor")->color(), color);
        save(dialog);
        QCOMPARE(m_settings->text("PolygonStrokeColor"), text);  // unchanged colours keep their text
    }
    // colorText writes #rrggbb in lowercase, and an invalid colour gives an empty text.
    void colourTextIsWrittenInLowerCaseHex() {
        QCOMPARE(colorText(QColor(1, 2, 255)), QStringLiteral("#0102ff"));
        QCOMPARE(colorText(QColor()), QString());
    }

    // Cancel and the close button write nothing, even after every control changed.
    void cancelChangesNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << "btnCancel";
        // finishBox takes "close" to mean the window's close button.
        QTest::newRow("close button") << "close";
    }
    void cancelChangesNothing() {
        QFETCH(QString, how);
        const QStringList before = everyValue();
        bool result = true;
        {
            auto waiter = whenModalShown([&](QWidget* shown) {
                // Every control is changed before the dialog is closed without saving.
                for (const Edit& edit : kEveryControl) {
                    setControl(control(shown, edit.key), edit.value);
                }
                korvane::testing::finishBox(shown, how);
            });
            // showForm returns false. Every setting's text and the proxy password's store entry
            // stay as they were.
            result = SettingsDialog::showForm(*m_settings, 2);
        }
        QVERIFY(!result);
        QCOMPARE(everyValue(), before);
        QVERIFY(!m_secrets->read("ProxyPass").has_value());
    }

    // The system's proxy text as the proxy page reads it.
    void systemProxyTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        // Plain host:port.
        QTest::newRow("host and port") << "proxy.example:8080"
                                       << "proxy.example" << 8080;
        // A per-protocol list takes the http entry wherever it stands, else the https entry, else
        // the first entry.
        QTest::newRow("per protocol") << "http=web.example:81;https=secure.example:82"
                                      << "web.example" << 81;
        QTest::newRow("http entry not first") << "ftp=f.example:21;http=web.example:8000;https=s:1"
                                              << "web.example" << 8000;
        QTest::newRow("https only") << "https=secure.example:82"
                                    << "secure.example" << 82;
        QTest::newRow("other protocols only") << "ftp=f.example:21;socks=s:1"
                                              << "f.example" << 21;
        // No text gives an empty host and port 0. A host with no port is dropped entirely.
        QTest::newRow("none") << ""
                              << "" << 0;
        QTest::newRow("no port") << "proxy.example"
                                 << "" << 0;
        // A port that is not a number, or that is above 65535, keeps the host and gives port 0.
        QTest::newRow("port not a number") << "proxy.example:abc"
                                           << "proxy.example" << 0;
        QTest::newRow("port out of range") << "proxy.example:70000"
                                           << "proxy.example" << 0;
        // An environment URL: the scheme, the user and password and the trailing slash are
        // stripped.
        QTest::newRow("environment URL") << "http://user:pw@10.1.2.3:3128/"
                                         << "10.1.2.3" << 3128;
    }
    void systemProxyTexts() {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        const ProxyAddress address = parseSystemProxyText(text);
        QCOMPARE(address.host, host);
        QCOMPARE(address.port, port);
    }

    // Choosing "使用系统代理设置" puts the system's proxy into the edits (stored only on save);
    // with no system proxy the host empties and the port shows 0.
    void choosingTheSystemProxyFillsTheEdits_data() {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::newRow("environment proxy") << "http://10.9.8.7:3128/"
                                           << "10.9.8.7"
                                           << "3128";
        QTest::newRow("no proxy") << ""
                                  << ""
                                  << "0";
    }
    void choosingTheSystemProxyFillsTheEdits() {
        QFETCH(QString, environment);
        QFETCH(QString, host);
        QFETCH(QString, port);
        // The four proxy variables are saved and unset so that only the row's value is seen; they
        // are put back at the end.
        const QByteArray saved[] = {qgetenv("http_proxy"), qgetenv("HTTP_PROXY"), qgetenv("https_proxy"),
                                    qgetenv("HTTPS_PROXY")};
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"}) {
            qunsetenv(name);
        }
        if (!environment.isEmpty()) {
            // When the row gives a proxy, only the lowercase http_proxy is set.
            qputenv("http_proxy", environment.toUtf8());
        }
        // Old values show that choosing the system proxy overwrites the edits but not the stored
        // settings.
        m_settings->setText("ProxyHost", "old.example");
        m_settings->setText("ProxyPort", "1");
        SettingsDialog dialog(*m_settings);
        auto* type = dialog.findChild<QComboBox*>("ProxyType");
        QCOMPARE(type->itemText(1), QStringLiteral("使用系统代理设置"));
        type->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, the signal a user's choice sends, so the test
        // emits it to fill the edits.
        emit type->activated(1);
        QCOMPARE(dialog.findChild<QLineEdit*>("ProxyHost")->text(), host);
        QCOMPARE(dialog.findChild<QLineEdit*>("ProxyPort")->text(), port);
        // Nothing is stored until save.
        QCOMPARE(m_settings->text("ProxyHost"), QStringLiteral("old.example"));
        save(dialog);
        // Index 1 is the system proxy entry.
        QCOMPARE(m_settings->intValue("ProxyType"), 1);
        QCOMPARE(m_settings->text("ProxyHost"), host);
        int i = 0;
        // Each variable gets back the value it had, or is left unset if it had none.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"}) {
            if (!saved[i].isEmpty()) {
                qputenv(name, saved[i]);
            } else {
                qunsetenv(name);
            }
            ++i;
        }
    }

    // Never shown, the style page changes nothing; shown, it previews the chosen style and
    // saving applies it to the whole application.
    void styleIsPreviewedAndApplied() {
        const QStringList styles = QStyleFactory::keys();
        QVERIFY(styles.contains("Fusion"));
        // The application's style before the test, to show that only a save with the style page
        // loaded changes it.
        const QString before = QApplication::style()->name();
        {
            SettingsDialog dialog(*m_settings);
            save(dialog);
            // The style page was never shown, so its list was never filled and the save leaves the
            // style alone.
            QVERIFY(!dialog.stylesLoaded());
        }
        // The stored default stays.
        QCOMPARE(m_settings->text("VCLStyleName"), QStringLiteral("梦想蓝"));
        QCOMPARE(QApplication::style()->name(), before);

        SettingsDialog dialog(*m_settings);
        dialog.show();
        // Page 3 is the interface page; showing it fills the style list from QStyleFactory.
        dialog.showPage(3);
        QVERIFY(dialog.stylesLoaded());
        auto* list = dialog.findChild<QComboBox*>("VCLStyleName");
        QCOMPARE(list->count(), styles.size());
        QCOMPARE(list->currentIndex(), -1);  // the stored name is no style here
        auto* preview = dialog.findChild<StylePreview*>("Preview");
        QVERIFY(preview != nullptr);
        // Picking Fusion shows the preview and draws its button in Fusion, while the application
        // keeps its style.
        list->setCurrentText("Fusion");
        QVERIFY(preview->isVisible());
        QCOMPARE(preview->previewStyle(), QStringLiteral("Fusion"));
        QCOMPARE(preview->findChild<QPushButton*>()->style()->name().toLower(), QStringLiteral("fusion"));
        QCOMPARE(QApplication::style()->name(), before);  // only a preview so far
        // Choosing Windows hides the preview; Fusion is then chosen again for the save.
        if (styles.contains("Windows")) {
            list->setCurrentText("Windows");
            QVERIFY(!preview->isVisible());
            list->setCurrentText("Fusion");
        }
        // The save stores the name and applies the style to the whole application, and a new
        // dialog then reports Fusion.
        save(dialog);
        QCOMPARE(m_settings->text("VCLStyleName"), QStringLiteral("Fusion"));
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
        QCOMPARE(SettingsDialog(*m_settings).styleName(), QStringLiteral("Fusion"));
    }
};

}  // namespace korvane

// The test class sits in namespace korvane, so QTEST_MAIN names it in full.
QTEST_MAIN(korvane::TestSettingsDialog)
#include "test_settings_dialog.moc"
