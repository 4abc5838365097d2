/*
 * Builds the settings dialog's seven pages, fills every control from the stored settings and
 * writes them back on saving. bind records each control with its key in m_bindings and names the
 * control after the key. loadControls and save then go through m_bindings, choosing how to read or
 * write by the control's class, and handle the map language, print resolution and interface style
 * separately. The style page's list and preview are built only when that page is first shown.
 * Saving accepts the dialog only when a map page setting changed, so showForm's result says
 * whether any did.
 */
#include "gui/settings/settings_dialog.h"

#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkProxyFactory>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QUrl>
#include <QVBoxLayout>

#include "config/secret_file_store.h"
#include "config/settings.h"
#include "core/error.h"
#include "core/vocabulary.h"
#include "download/system_proxy.h"
#include "gui/widgets/application_title.h"
#include "gui/widgets/error_text.h"
#include "gui/widgets/message_box.h"
#include "gui/settings/settings_controls.h"
#include "gui/settings/style_preview.h"

namespace korvane {
namespace {

// Position of the style page in the constructor's page order (download, proxy, map, style, and so
// on), matching pageCaptions.
constexpr int kStylePage = 3;
// Index of "使用系统代理设置" in the proxy type list.
constexpr int kSystemProxy = 1;

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLineEdit* digitsEdit() {
    auto* edit = new QLineEdit;
    // Accepts any run of digits, the empty text included.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QSpinBox* spinEdit(int lowest, int highest, int step = 1) {
    auto* spin = new QSpinBox;
    spin->setRange(lowest, highest);
    spin->setSingleStep(step);
    return spin;
}

QComboBox* dropDown(const QStringList& items) {
    auto* combo = new QComboBox;
    combo->addItems(items);
    return combo;
}

// A control followed by its unit.
QWidget* withUnit(QWidget* control, const QString& unit) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(control);
    layout->addWidget(new QLabel(unit));
    layout->addStretch(1);
    return row;
}

// A row whose field holds more than the control (a unit, a secret's clear button, a note)
// names its control after the row's caption, as a plain row does through the label's buddy.
void nameControlsAfterCaptions(const QWidget* page) {
    // findChildren is recursive, so forms nested in group boxes or scroll areas are visited too.
    for (QFormLayout* form : page->findChildren<QFormLayout*>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* labelItem = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem* fieldItem = form->itemAt(row, QFormLayout::FieldRole);
            auto* label = labelItem != nullptr ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
            QWidget* field = fieldItem != nullptr ? fieldItem->widget() : nullptr;
            // Rows without a caption, such as check boxes added with addRow(widget), are skipped.
            if (label == nullptr || field == nullptr || label->text().isEmpty()) {
                continue;
            }
            // For a plain row the field is the control itself, which findChildren does not return,
            // so only wrapped controls are named here; the label's buddy covers plain rows.
            for (QWidget* control : field->findChildren<QWidget*>()) {
                const bool input = qobject_cast<QLineEdit*>(control) != nullptr ||
                                   qobject_cast<QComboBox*>(control) != nullptr ||
                                   qobject_cast<QSpinBox*>(control) != nullptr;
                // Controls that already have a name keep it, and the line edits inside combo and
                // spin boxes are skipped so only the outer control takes the caption.
                if (input && control->accessibleName().isEmpty() &&
                    qobject_cast<QComboBox*>(control->parentWidget()) == nullptr &&
                    qobject_cast<QSpinBox*>(control->parentWidget()) == nullptr) {
                    control->setAccessibleName(label->text());
                }
            }
        }
    }
}

// Puts the layout at the top of a new widget with a stretch under it, so the rows do not spread
// over the page's height.
QWidget* page(QLayout* layout) {
    auto* widget = new QWidget;
    auto* outer = new QVBoxLayout(widget);
    outer->addLayout(layout);
    outer->addStretch(1);
    return widget;
}

// The keys of the map sources and web services that the other pages do not hold, with who
// needs them.
struct ProviderKey {
    SettingKey key;
    const char* caption;
    const char* usedBy;
};
// Each entry becomes a SecretEdit row on the keys page, with usedBy shown as a note under it.
const ProviderKey kProviderKeys[] = {
    {"BaiduAK", "百度地图密钥", "信息点下载（百度地点检索）需要；多个密钥以分号 ; 隔开。"},
    {"TiandituKey", "天地图密钥",
     "天地图（全国服务）的街道图、卫星图、混合图和地形图，以及谷歌英文卫星图和微软混合图的注记层需要。"},
    {"AppleVendorKey", "苹果地图密钥", "苹果地图的卫星图(无偏移)需要。"},
    {"NokiaAppId", "诺基亚地图 App ID", "诺基亚图的街道图、卫星图、混合图和地形图需要（与令牌一起）。"},
    {"NokiaToken", "诺基亚地图令牌", "诺基亚图的街道图、卫星图、混合图和地形图需要（与 App ID 一起）。"},
    {"EarthNightAssetPath", "夜间图资源路径", "其他地图中的世界夜间图(2012)需要（与令牌一起）。"},
    {"EarthNightToken", "夜间图令牌", "其他地图中的世界夜间图(2012)需要（与资源路径一起）。"},
    {"ShipXYServiceCode", "海图服务代码", "其他地图中海图的航标叠加层需要；不下载标签时不需要。"},
    {"AMapKey", "高德地图密钥", "高德地图行政区划查询（下载行政区划边界）需要。"},
    {"TencentMapKey", "腾讯地图密钥", "腾讯地图的地名查询、获取地名（逆地理编码）和搜索提示需要。"},
    {"GoogleMapsKey", "谷歌地图密钥", "谷歌地理编码服务，以及路线和高程提取中的高程和路线服务需要。"},
};

// An entry's position in this list is the TiandituIndex stored for it.
const char* const kTiandituSources[] = {
    "天地图·全国", "天地图·江苏", "天地图·浙江", "天地图·上海", "天地图·四川", "天地图·重庆",
    "天地图·山东", "天地图·吉林", "天地图·新疆", "天地图·陕西", "天地图·安徽",
};

}  // namespace

// One control and the setting it stands for; the control's kind says how it reads and writes.
struct SettingsDialog::Binding {
    SettingKey key;
    QWidget* control;
    // False for a control that is filled from the settings but never written back.
    bool writeBack = true;
};

QStringList SettingsDialog::pageCaptions() {
    return {QStringLiteral("   下载"), QStringLiteral("   代理"), QStringLiteral("   地图"),
            QStringLiteral("   界面"), QStringLiteral("   标记"), QStringLiteral("   其他"),
            QStringLiteral("   密钥")};
}

SettingsDialog::SettingsDialog(Settings& settings, QWidget* parent) : QDialog(parent), m_settings(settings) {
    setWindowTitle(QStringLiteral("设置"));
    m_pages = new QListWidget;
    m_pages->setObjectName("lstPages");
    m_pages->addItems(pageCaptions());
    m_pages->setFixedWidth(110);
    m_stack = new QStackedWidget;
    // The pages are added in the order of pageCaptions, so a list row and a stack index name the
    // same page.
    for (QWidget* shown :
         {downloadPage(), proxyPage(), mapPage(), stylePage(), markerPage(), otherPage(), keysPage()}) {
        // Runs on each finished page, since it sees only rows already in its forms.
        nameControlsAfterCaptions(shown);
        m_stack->addWidget(shown);
    }
    // Connected before showPage so that selecting the first row goes through showPage.
    connect(m_pages, &QListWidget::currentRowChanged, this, &SettingsDialog::showPage);
    showPage(0);

    auto* notice = new QLabel;
    notice->setObjectName("lblSecretNotice");
    notice->setWordWrap(true);
    auto* save = new QPushButton(QStringLiteral("保存(&S)"));
    save->setObjectName("btnSave");
    save->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"));
    cancel->setObjectName("btnCancel");
    connect(save, &QPushButton::clicked, this, &SettingsDialog::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* body = new QHBoxLayout;
    body->addWidget(m_pages);
    body->addWidget(m_stack, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(notice, 1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // Read before the style list exists; loadStyles selects this name when it fills the list.
    m_styleName = m_settings.text("VCLStyleName");
    // Runs after all pages are built, so every bound control is already in m_bindings.
    loadControls();
    resize(700, 520);
}

SettingsDialog::~SettingsDialog() = default;

bool SettingsDialog::showForm(Settings& settings, int page, QWidget* parent) {
    SettingsDialog dialog(settings, parent);
    // The page given by the caller is shown first; out-of-range pages leave the first page shown.
    dialog.showPage(page);
    // True only when save closed the dialog because a map page setting changed.
    return dialog.exec() == QDialog::Accepted;
}

template <typename Control>
Control* SettingsDialog::bind(SettingKey key, Control* control, bool writeBack) {
    // The object name is the key's name, which mapPageSettingsChanged relies on when it finds
    // controls with findChild.
    control->setObjectName(fromView(key.name()));
    m_bindings.push_back({key, control, writeBack});
    return control;
}

QWidget* SettingsDialog::downloadPage() {
    auto* form = new QFormLayout;
    QStringList sources;
    for (const char* source : kTiandituSources) {
        sources << QString::fromUtf8(source);
    }
    auto* tianditu = bind("TiandituIndex", dropDown(sources));
    // One provincial service serves every provincial choice: the choice stays as stored.
    tianditu->setEnabled(false);
    form->addRow(QStringLiteral("天地图数据源"), tianditu);
    // The caption is greyed along with the drop-down.
    form->labelForField(tianditu)->setEnabled(false);
    // From 1 to 80 threads, stepping by 2.
    form->addRow(QStringLiteral("线程数量"), bind("MaxThread", spinEdit(1, 80, 2)));
    form->addRow(QStringLiteral("失败重试次数"), bind("FailedTryTimes", spinEdit(0, 20)));
    form->addRow(QStringLiteral("延时"),
                 withUnit(bind("DownloadDelay", spinEdit(0, 20)), QStringLiteral("秒")));
    form->addRow(bind("OverWriteDownload", new QCheckBox(QStringLiteral("覆盖下载"))));
    form->addRow(bind("DownloadNoLabel", new QCheckBox(QStringLiteral("不下载标签"))));
    form->addRow(bind("AutoCombineImage", new QCheckBox(QStringLiteral("完成后自动拼接或导出地图"))));
    form->addRow(bind("ForceShutDownWindows", new QCheckBox(QStringLiteral("完成后关机"))));
    form->addRow(QStringLiteral("瓦片路径格式"),
                 bind("TilePathStyleIndex", dropDown({QStringLiteral("z/x/y"), QStringLiteral("z/y/x")})));
    return page(form);
}

QWidget* SettingsDialog::proxyPage() {
    auto* form = new QFormLayout;
    m_proxyType =
        bind("ProxyType", dropDown({QStringLiteral("不使用代理"), QStringLiteral("使用系统代理设置"),
                                    QStringLiteral("自定义代理")}));
    form->addRow(QStringLiteral("代理"), m_proxyType);
    m_proxyHost = bind("ProxyHost", new QLineEdit);
    form->addRow(QStringLiteral("地址"), m_proxyHost);
    m_proxyPort = bind("ProxyPort", digitsEdit());
    form->addRow(QStringLiteral("端口"), m_proxyPort);
    form->addRow(QStringLiteral("用户名"), bind("ProxyUser", new QLineEdit));
    form->addRow(QStringLiteral("密码"), bind("ProxyPass", new SecretEdit));
    // Only the user's choice asks the system; opening the dialog shows the stored address.
    connect(m_proxyType, &QComboBox::activated, this, [this](int index) {
        if (index == kSystemProxy) {
            // Only the host and port fields change; the stored proxy changes only when the dialog
            // is saved.
            takeSystemProxy();
        }
    });
    return page(form);
}

QWidget* SettingsDialog::mapPage() {
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("谷歌地图服务器"),
                 bind("MapSeverIndex", dropDown({QStringLiteral("北京服务器 google.cn (推荐)"),
                                                 QStringLiteral("美国服务器 google.com")})));
    m_language = new QComboBox;
    // Not bound: loadControls fills it with the languages and save writes the chosen item's code.
    m_language->setObjectName("MapLanguageCode");
    form->addRow(QStringLiteral("地图语言"), m_language);
    m_autoUpdateVersions = bind("AutoUpdateTileVer", new QCheckBox(QStringLiteral("自动更新地图版本")));
    // Disabled, so the box keeps the state that was stored.
    m_autoUpdateVersions->setEnabled(false);
    form->addRow(m_autoUpdateVersions);
    m_roadVersion = bind("GRoadMapTileVer", digitsEdit());
    form->addRow(QStringLiteral("谷歌地图"), m_roadVersion);
    m_imageryVersion = bind("GSatMapTileVer", digitsEdit());
    form->addRow(QStringLiteral("谷歌卫星图"), m_imageryVersion);
    // The version edits are editable only while automatic updating is off.
    connect(m_autoUpdateVersions, &QCheckBox::toggled, this, [this](bool automatic) {
        m_roadVersion->setEnabled(!automatic);
        m_imageryVersion->setEnabled(!automatic);
    });
    // Shown for information: the tile version refresh keeps them.
    auto* baiduRoad = bind("BNormalUDT", digitsEdit(), false);
    baiduRoad->setEnabled(false);
    form->addRow(QStringLiteral("百度地图"), baiduRoad);
    auto* baiduImagery = bind("BSatelliteUDT", digitsEdit(), false);
    baiduImagery->setEnabled(false);
    form->addRow(QStringLiteral("百度卫星图"), baiduImagery);
    auto* bing = bind("BingMapsTilegeneration", digitsEdit());
    // Disabled but bound with write-back, so its loaded text is saved again unchanged.
    bing->setEnabled(false);
    form->addRow(QStringLiteral("微软地图"), bing);
    // The check boxes and the shapes' group side by side, so the whole page shows at the
    // dialog's own size.
    auto* checks = new QVBoxLayout;
    checks->addWidget(bind("ShowCopyright", new QCheckBox(QStringLiteral("地图左下角显示版权信息"))));
    checks->addWidget(bind("ShowCurrentLocationBar", new QCheckBox(QStringLiteral("显示当前位置"))));
    checks->addWidget(bind("ShowAreaLabel", new QCheckBox(QStringLiteral("显示矩形和多边形面积/周长标签"))));
    checks->addStretch(1);

    auto* shapes = new QGroupBox(QStringLiteral("线段、矩形、圆形、多边形设置"));
    auto* shapeForm = new QFormLayout(shapes);
    shapeForm->addRow(QStringLiteral("边线颜色"), bind("PolygonStrokeColor", new ColorSwatch));
    shapeForm->addRow(QStringLiteral("边线透明度"), bind("PolygonStrokeOpacity", spinEdit(10, 100, 5)));
    shapeForm->addRow(QStringLiteral("边线宽度"), bind("PolygonStrokeWeight", spinEdit(1, 10)));
    shapeForm->addRow(QStringLiteral("填充颜色"), bind("PolygonFillColor", new ColorSwatch));
    shapeForm->addRow(QStringLiteral("填充透明度"), bind("PolygonFillOpacity", spinEdit(0, 100, 5)));
    auto* lower = new QHBoxLayout;
    lower->addLayout(checks, 1);
    lower->addWidget(shapes, 1);

    auto* whole = new QVBoxLayout;
    whole->addLayout(form);
    whole->addLayout(lower);
    auto* scroll = new QScrollArea;
    // The scroll area lets the page shrink below its content's height.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page(whole));
    return scroll;
}

QWidget* SettingsDialog::stylePage() {
    auto* layout = new QVBoxLayout;
    m_styles = new QComboBox;
    // Not bound; loadStyles fills it on the page's first showing, and save writes its text.
    m_styles->setObjectName("VCLStyleName");
    auto* row = new QFormLayout;
    row->addRow(QStringLiteral("更改界面样式"), m_styles);
    layout->addLayout(row);
    m_previewPanel = new QFrame;
    m_previewPanel->setObjectName("pnlPreview");
    static_cast<QFrame*>(m_previewPanel)->setFrameShape(QFrame::StyledPanel);
    m_previewPanel->setMinimumHeight(240);
    auto* panel = new QVBoxLayout(m_previewPanel);
    // Shown in place of the preview whenever no style can be previewed.
    m_previewCaption = new QLabel(QStringLiteral("Windows风格"));
    m_previewCaption->setAlignment(Qt::AlignCenter);
    panel->addWidget(m_previewCaption);
    layout->addWidget(m_previewPanel, 1);
    // Each change of the selected style redraws the preview.
    connect(m_styles, &QComboBox::currentTextChanged, this, &SettingsDialog::previewStyle);
    auto* widget = new QWidget;
    widget->setLayout(layout);
    return widget;
}

QWidget* SettingsDialog::markerPage() {
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("文字颜色"), bind("LabeledMarkerColor", new ColorSwatch));
    form->addRow(bind("AddMarkerReverseGeo", new QCheckBox(QStringLiteral("获取地名"))));
    form->addRow(bind("MarkerLabelVisible", new QCheckBox(QStringLiteral("显示名称"))));
    return page(form);
}

QWidget* SettingsDialog::otherPage() {
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("聚合标记级别"), bind("MarkerClustererMaxZoom", spinEdit(0, 18)));
    form->addRow(bind("AutoCreatePOIMarker", new QCheckBox(QStringLiteral("搜索完成后在地图创建图标"))));
    form->addRow(bind("DeleteCacheIfQuit", new QCheckBox(QStringLiteral("退出程序清空缓存文件"))));
    form->addRow(bind("MultipleInstance", new QCheckBox(QStringLiteral("允许多个例程"))));
    // Not bound: it is editable, and save keeps what was typed when it is a number.
    m_printDpi = dropDown({"72", "96", "120", "300"});
    m_printDpi->setObjectName("PrintDPI");
    m_printDpi->setEditable(true);
    form->addRow(QStringLiteral("打印分辨率"), withUnit(m_printDpi, QStringLiteral("像素/英寸")));
    auto* widget = new QWidget;
    auto* outer = new QVBoxLayout(widget);
    outer->addWidget(new QLabel(QStringLiteral("其他设置")));
    outer->addLayout(form);
    outer->addStretch(1);
    return widget;
}

QWidget* SettingsDialog::keysPage() {
    auto* form = new QFormLayout;
    for (const ProviderKey& entry : kProviderKeys) {
        auto* field = new QWidget;
        auto* layout = new QVBoxLayout(field);
        layout->setContentsMargins(0, 0, 0, 4);
        layout->addWidget(bind(entry.key, new SecretEdit));
        auto* usedBy = new QLabel(QString::fromUtf8(entry.usedBy));
        usedBy->setWordWrap(true);
        // Each note is named after its key plus "UsedBy", such as "BaiduAKUsedBy".
        usedBy->setObjectName(fromView(entry.key.name()) + "UsedBy");
        layout->addWidget(usedBy);
        // Only the BaiduAK row also gets a label linking to the page where such a key is applied
        // for.
        if (entry.key.name() == "BaiduAK") {
            auto* apply =
                new QLabel(QStringLiteral("<a href=\"https://lbsyun.baidu.com/apiconsole/key\">"
                                          "申请百度地图API密钥</a>"));
            apply->setObjectName("lblApplyBaiduKey");
            apply->setOpenExternalLinks(true);
            layout->addWidget(apply);
        }
        form->addRow(QString::fromUtf8(entry.caption), field);
    }
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page(form));
    return scroll;
}

void SettingsDialog::loadControls() {
    for (const Binding& binding : m_bindings) {
        QWidget* control = binding.control;
        // Each bound control matches exactly one branch, since none of the tested classes derives
        // from another.
        if (auto* spin = qobject_cast<QSpinBox*>(control)) {
            spin->setValue(m_settings.intValue(binding.key));
        } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
            check->setChecked(m_settings.boolValue(binding.key));
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            // The stored number is the position of the item to select.
            combo->setCurrentIndex(m_settings.intValue(binding.key));
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            edit->setText(m_settings.text(binding.key));
        } else if (auto* swatch = qobject_cast<ColorSwatch*>(control)) {
            swatch->setColor(colorFromText(m_settings.text(binding.key)));
        } else if (auto* secret = qobject_cast<SecretEdit*>(control)) {
            // Only whether a value exists reaches the widget, never the value itself.
            secret->setStored(!m_settings.text(binding.key).isEmpty());
        }
    }
    // setChecked emits toggled only on a change, so the edits' state is set here directly in case
    // the box kept its state.
    m_roadVersion->setEnabled(!m_autoUpdateVersions->isChecked());
    m_imageryVersion->setEnabled(!m_autoUpdateVersions->isChecked());

    m_language->clear();
    for (const MapLanguage& language : mapLanguages()) {
        m_language->addItem(fromView(language.name), fromView(language.code));
    }
    // When no item matches the stored code the list stays without a selection, and save then
    // leaves the code as stored.
    m_language->setCurrentIndex(-1);
    const QString code = m_settings.text("MapLanguageCode");
    for (int i = 0; i < m_language->count(); ++i) {
        // A stored code differing from an item's code only in letter case still selects that item.
        if (m_language->itemData(i).toString().compare(code, Qt::CaseInsensitive) == 0) {
            m_language->setCurrentIndex(i);
            break;
        }
    }
    // A number that is not among the list's items still shows as the editable text.
    m_printDpi->setCurrentText(QString::number(m_settings.intValue("PrintDPI")));
    // Before the style page has been shown the list is empty, so there is nothing to select.
    if (m_stylesLoaded) {
        m_styles->setCurrentIndex(m_styles->findText(m_settings.text("VCLStyleName")));
    }

    QLabel* notice = findChild<QLabel*>("lblSecretNotice");
    // The note beside the buttons tells where secrets are kept when no system keyring is
    // available; with one it is hidden.
    if (m_settings.secretsInKeyring()) {
        notice->hide();
    } else if (m_settings.secretsPersistent()) {
        notice->setText(QStringLiteral("没有可用的系统密钥环：密码和密钥保存在只有您能读取的文件 %1 中。")
                            .arg(QDir::toNativeSeparators(SecretFileStore::defaultPath())));
    } else {
        notice->setText(
            QStringLiteral("没有可用的系统密钥环：密码和密钥只保存到程序结束，下次启动需要重新输入。"));
    }
}

void SettingsDialog::showPage(int page) {
    // Out-of-range pages, such as a caller's index beyond the list, are ignored.
    if (page < 0 || page >= m_stack->count()) {
        return;
    }
    if (m_pages->currentRow() != page) {
        m_pages->setCurrentRow(page);  // comes back here through the list's signal
        return;
    }
    // The first showing of the style page builds its list and preview.
    if (page == kStylePage && !m_stylesLoaded) {
        loadStyles();
    }
    m_stack->setCurrentIndex(page);
}

void SettingsDialog::loadStyles() {
    m_preview = new StylePreview(QString::fromUtf8(kApplicationTitle).trimmed(), m_previewPanel);
    m_preview->setObjectName("Preview");
    m_previewPanel->layout()->addWidget(m_preview);
    m_preview->hide();
    {
        // Blocks currentTextChanged while filling, so the preview is drawn once, below, for the
        // selected style.
        const QSignalBlocker blocker(m_styles);
        m_styles->addItems(QStyleFactory::keys());
        m_styles->setCurrentIndex(m_styles->findText(m_styleName));
        // Lets the drop-down show every style without scrolling.
        m_styles->setMaxVisibleItems(std::max(1, m_styles->count()));
    }
    m_stylesLoaded = true;
    // Draws the preview for the stored style, or shows the caption when that style was not in the
    // list.
    previewStyle(m_styles->currentText());
}

void SettingsDialog::previewStyle(const QString& name) {
    // Before loadStyles no preview exists, so changes to the list draw nothing.
    if (m_preview == nullptr) {
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // An empty name or "Windows" in any letter case shows the caption; any other name shows the
    // preview only when setPreviewStyle reports success.
    const bool drawn = !name.isEmpty() && name.compare(QLatin1String("Windows"), Qt::CaseInsensitive) != 0 &&
                       m_preview->setPreviewStyle(name);
    m_preview->setVisible(drawn);
    m_previewCaption->setVisible(!drawn);
    QApplication::restoreOverrideCursor();
}

QString SettingsDialog::systemProxyText() {
    // Asks the system which proxy it would use for a fixed web address.
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(
        QNetworkProxyQuery(QUrl(QStringLiteral("http://www.google.cn/"))));
    for (const QNetworkProxy& proxy : proxies) {
        // Direct entries and entries without a host are passed over; the first usable one gives
        // "host:port", for example host h on port 8080 gives "h:8080".
        if (proxy.type() != QNetworkProxy::NoProxy && proxy.type() != QNetworkProxy::DefaultProxy &&
            !proxy.hostName().isEmpty()) {
            return proxy.hostName() + ':' + QString::number(proxy.port());
        }
    }
    // With no usable system proxy, the environment's proxy text is used.
    return environmentProxyText();
}

void SettingsDialog::takeSystemProxy() {
    const ProxyAddress system = parseSystemProxyText(systemProxyText());
    m_proxyHost->setText(system.host);
    m_proxyPort->setText(QString::number(system.port));
}

// Compares the map page's controls with the stored settings; it means something only before save
// writes them.
bool SettingsDialog::mapPageSettingsChanged() const {
    const auto* mapServer = findChild<QComboBox*>("MapSeverIndex");
    const auto* copyright = findChild<QCheckBox*>("ShowCopyright");
    const auto* areaLabel = findChild<QCheckBox*>("ShowAreaLabel");
    // No entry selected keeps the stored code, so it changes nothing.
    const bool languageChanged = m_language->currentIndex() >= 0 &&
                                 m_language->currentData().toString() != m_settings.text("MapLanguageCode");
    return m_roadVersion->text() != m_settings.text("GRoadMapTileVer") ||
           m_imageryVersion->text() != m_settings.text("GSatMapTileVer") ||
           m_autoUpdateVersions->isChecked() != m_settings.boolValue("AutoUpdateTileVer") ||
           languageChanged || mapServer->currentIndex() != m_settings.intValue("MapSeverIndex") ||
           copyright->isChecked() != m_settings.boolValue("ShowCopyright") ||
           areaLabel->isChecked() != m_settings.boolValue("ShowAreaLabel");
}

void SettingsDialog::save() {
    // Taken before the loop below writes the settings, after which every control would match.
    const bool changed = mapPageSettingsChanged();
    try {
        for (const Binding& binding : m_bindings) {
            // Values shown only for information, such as the two read-only version edits on the
            // map page, are not saved.
            if (!binding.writeBack) {
                continue;
            }
            QWidget* control = binding.control;
            if (auto* spin = qobject_cast<QSpinBox*>(control)) {
                m_settings.setText(binding.key, QString::number(spin->value()));
            } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
                // Check boxes are stored as the text "true" or "false".
                m_settings.setText(binding.key, check->isChecked() ? "true" : "false");
            } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
                // Drop-downs store the selected position, or -1 when nothing is selected.
                m_settings.setText(binding.key, QString::number(combo->currentIndex()));
            } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
                m_settings.setText(binding.key, edit->text());
            } else if (auto* swatch = qobject_cast<ColorSwatch*>(control)) {
                // An unchanged colour keeps its text as written (letter case, or a text that
                // was no colour at all).
                if (swatch->color().isValid() &&
                    swatch->color() != colorFromText(m_settings.text(binding.key))) {
                    m_settings.setText(binding.key, colorText(swatch->color()));
                }
            } else if (auto* secret = qobject_cast<SecretEdit*>(control)) {
                // Untouched secrets are not written, so their stored value stays.
                if (secret->changed()) {
                    m_settings.setText(binding.key, secret->value());
                }
            }
        }
        if (m_language->currentIndex() >= 0) {
            m_settings.setText("MapLanguageCode", m_language->currentData().toString());
        }
        bool isNumber = false;
        const int dpi = m_printDpi->currentText().trimmed().toInt(&isNumber);
        // A resolution that is not a number is saved as 300; "150" is saved as 150.
        m_settings.setText("PrintDPI", QString::number(isNumber ? dpi : 300));
        // The page shown at saving is stored too.
        m_settings.setText("SettingIndex", QString::number(m_pages->currentRow()));
        // A style that is not in the list (such as a name stored by another version) stays.
        if (m_stylesLoaded && m_styles->currentIndex() >= 0) {
            m_settings.setText("VCLStyleName", m_styles->currentText());
            applyApplicationStyle(m_styles->currentText());
        }
    } catch (const Error& error) {
        showError(QStringLiteral("设置未能全部保存：%1").arg(errorSentence(error)), QString(), this);
        return;
    }
    // Rejected when nothing on the map page changed, even though every setting was saved.
    done(changed ? QDialog::Accepted : QDialog::Rejected);
}

}  // namespace korvane
