/*
 * Builds the coordinate window and runs its two actions. In the left group, the radio buttons
 * choose between degrees/minutes/seconds and decimal degrees, and updateMode enables only the
 * chosen fields. locate reads that form, fills the other form with the same position and emits
 * markerRequested. In the right group, convert applies the datum conversion picked in the list to
 * a decimal position, shows the result and emits markerRequested there. Every field goes through
 * readField, and refuse shows the first problem through the shared UserPrompts and stops the
 * action.
 */
#include "gui/tools/coordinate_dialog.h"

#include <cmath>
#include <utility>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include "core/datum.h"
#include "core/tile_math.h"
#include "gui/widgets/user_prompts.h"

namespace korvane {

namespace {

// Every marker request from this window asks for this zoom level.
constexpr int kMarkerZoom = 16;
// Used by "转换" when a field holds no number.
constexpr double kFallbackLng = 106.68266;
constexpr double kFallbackLat = 26.55296;

// showHelp shows this text as is; the \r\n pairs are its line breaks.
const QString kHelpText = QStringLiteral(
    "【地球坐标】即WGS84坐标系统，是为GPS全球定位系统使用而建立的坐标系统。\r\n\r\n"
    "【火星坐标】指使用国家保密插件人为偏移后的坐标，这是我们的祖国又一个伟大的发明，\r\n"
    "据说是出于国家安全考虑，将我们看到的真实的坐标变成假的偏移了的坐标。\r\n\r\n"
    "国内的电子地图，如谷歌、必应、高德、腾讯soso等电子地图在国内发布的地图均采用火星坐标系统。\r\n"
    "而GPS终端所采集到的经纬度数据是地球坐标，如果要在电子地图上正确显示，必须转换成火星坐标。");

// Makes a named line edit. A maxLength of 0 or less leaves length and width unlimited; otherwise
// fields of up to 4 characters get at most 48 pixels, longer ones 80.
QLineEdit* field(const QString& name, int maxLength, QWidget* parent) {
    auto* result = new QLineEdit(parent);
    result->setObjectName(name);
    if (maxLength > 0) {
        result->setMaxLength(maxLength);
        result->setMaximumWidth(maxLength <= 4 ? 48 : 80);
    }
    return result;
}

// The widest text the result field shows: both coordinates at their longest.
const QString kWidestResult = QStringLiteral("-179.99999999,-89.99999999");

// A field read for a position: its number, or why it cannot be used (shown to the user).
struct FieldValue {
    double value = 0.0;
    // Empty when the value can be used; otherwise it holds the message refuse shows, and value is
    // 0.
    QString problem;
};

// An empty field reads as `empty`; any other text must be a finite number (or a whole number
// when `whole`) within -limit..limit.
FieldValue readField(const QLineEdit* edit, const QString& name, double empty, bool whole, double limit) {
    // Surrounding blanks are dropped, so a field of spaces counts as empty.
    const QString text = edit->text().trimmed();
    if (text.isEmpty()) {
        return {empty, QString()};
    }
    bool ok = false;
    // A whole-number field goes through toInt, so "12.5" is refused rather than truncated;
    // widening the int back to double lets both kinds share the checks below.
    const double value = whole ? static_cast<double>(text.toInt(&ok)) : text.toDouble(&ok);
    // The isfinite test matters for NaN, which would otherwise pass the range test below because
    // abs(NaN) > limit is false.
    if (!ok || !std::isfinite(value)) {
        return {0.0, QStringLiteral("%1“%2”不是%3。")
                         .arg(name, text, whole ? QStringLiteral("整数") : QStringLiteral("数字"))};
    }
    // The range is symmetric: for latitude, 90 and -90 pass, while 90.5 is refused with the
    // message range -90 to 90.
    if (std::abs(value) > limit) {
        return {0.0, QStringLiteral("%1 %2 超出 %3 到 %4 的范围。").arg(name, text).arg(-limit).arg(limit)};
    }
    return {value, QString()};
}

// Shows why `field` cannot be used; false when it can.
bool refuse(UserPrompts& prompts, const FieldValue& field) {
    if (field.problem.isEmpty()) {
        return false;
    }
    // Callers stop at the first true result, so only one message is shown per action.
    prompts.showInformation(field.problem, QStringLiteral("坐标定位"));
    return true;
}

}  // namespace

// Looks up the list entry by index and converts from its source datum to its target datum. A
// negative index, which QComboBox gives when nothing is current, or an index past the four entries
// returns the position unchanged.
LatLng convertByListItem(int conversion, const LatLng& position) {
    if (conversion < 0 || static_cast<std::size_t>(conversion) >= kDatumConversions.size()) {
        return position;
    }
    const DatumConversion& item = kDatumConversions[static_cast<std::size_t>(conversion)];
    return convertDatum(position, item.from, item.to);
}

CoordinateDialog::CoordinateDialog(UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), m_prompts(prompts) {
    setObjectName(QStringLiteral("TfrmTransformCoord"));
    setWindowTitle(QStringLiteral("坐标定位"));

    auto* locateGroup = new QGroupBox(QStringLiteral("坐标定位"), this);
    m_byDms = new QRadioButton(QStringLiteral("按度分秒"), locateGroup);
    m_byDms->setObjectName(QStringLiteral("rbDegree"));
    m_byDegrees = new QRadioButton(QStringLiteral("按度定位"), locateGroup);
    m_byDegrees->setObjectName(QStringLiteral("rbDMS"));
    // Decimal degrees is the starting mode; the updateMode call at the end of the constructor
    // applies it to the fields.
    m_byDegrees->setChecked(true);
    // Four characters fit a signed degree such as "-180".
    m_lngDegree = field(QStringLiteral("edtLngDegree"), 4, locateGroup);
    // Three characters, not two: the minutes of a southern or western position carry a sign, and
    // a shorter limit would cut "-30" to "-3" when the field is filled from decimal degrees.
    m_lngMinute = field(QStringLiteral("edtLngMinute"), 3, locateGroup);
    // Eight characters fit the four-decimal seconds that locate writes, e.g. "59.9999", with room
    // for a sign.
    m_lngSecond = field(QStringLiteral("edtLngSecond"), 8, locateGroup);
    m_latDegree = field(QStringLiteral("edtLatDegree"), 4, locateGroup);
    m_latMinute = field(QStringLiteral("edtLatMinute"), 3, locateGroup);
    m_latSecond = field(QStringLiteral("edtLatSecond"), 8, locateGroup);
    m_lng = field(QStringLiteral("edtLng"), 0, locateGroup);
    // The decimal fields start with a position, so 定位 works without typing.
    m_lng->setText(QStringLiteral("116.39748739"));
    m_lat = field(QStringLiteral("edtLat"), 0, locateGroup);
    m_lat->setText(QStringLiteral("39.90815596"));

    auto* locateLayout = new QGridLayout(locateGroup);
    locateLayout->addWidget(m_byDms, 0, 0, 1, 3);
    locateLayout->addWidget(m_byDegrees, 0, 3, 1, 4);
    // Lays out one row as caption, degrees, °, minutes, ′, seconds, ″ in columns 0 to 6; the
    // decimal rows and the button row below span the same seven columns.
    const auto addDmsRow = [&](int row, const QString& caption, QLineEdit* d, QLineEdit* m, QLineEdit* s) {
        locateLayout->addWidget(new QLabel(caption, locateGroup), row, 0);
        locateLayout->addWidget(d, row, 1);
        locateLayout->addWidget(new QLabel(QStringLiteral("°"), locateGroup), row, 2);
        locateLayout->addWidget(m, row, 3);
        locateLayout->addWidget(new QLabel(QStringLiteral("′"), locateGroup), row, 4);
        locateLayout->addWidget(s, row, 5);
        locateLayout->addWidget(new QLabel(QStringLiteral("″"), locateGroup), row, 6);
    };
    addDmsRow(1, QStringLiteral("经度"), m_lngDegree, m_lngMinute, m_lngSecond);
    addDmsRow(2, QStringLiteral("纬度"), m_latDegree, m_latMinute, m_latSecond);
    locateLayout->addWidget(new QLabel(QStringLiteral("经度"), locateGroup), 3, 0);
    locateLayout->addWidget(m_lng, 3, 1, 1, 6);
    locateLayout->addWidget(new QLabel(QStringLiteral("纬度"), locateGroup), 4, 0);
    locateLayout->addWidget(m_lat, 4, 1, 1, 6);
    auto* clearButton = new QPushButton(QStringLiteral("清空"), locateGroup);
    clearButton->setObjectName(QStringLiteral("btnClear"));
    auto* locateButton = new QPushButton(QStringLiteral("定位"), locateGroup);
    locateButton->setObjectName(QStringLiteral("btnLocate"));
    auto* locateButtons = new QHBoxLayout;
    locateButtons->addStretch();
    locateButtons->addWidget(clearButton);
    locateButtons->addWidget(locateButton);
    locateLayout->addLayout(locateButtons, 5, 0, 1, 7);

    auto* convertGroup = new QGroupBox(QStringLiteral("坐标转换"), this);
    m_lngTest = field(QStringLiteral("edtlngTest"), 0, convertGroup);
    m_lngTest->setText(QStringLiteral("116.391270"));
    m_latTest = field(QStringLiteral("edtLatTest"), 0, convertGroup);
    m_latTest->setText(QStringLiteral("39.906769"));
    m_result = field(QStringLiteral("edtlatlngTest"), 0, convertGroup);
    {
        // Wide enough for the longest result with the frame and the field's own margins.
        QStyleOptionFrame frame;
        frame.initFrom(m_result);
        // The extra 8 pixels leave room past the text. sizeFromContents then adds the style's
        // frame and margins, so the minimum follows the font and style in use.
        const QSize text(m_result->fontMetrics().horizontalAdvance(kWidestResult) + 8, 0);
        m_result->setMinimumWidth(
            m_result->style()->sizeFromContents(QStyle::CT_LineEdit, &frame, text, m_result).width());
    }
    m_type = new QComboBox(convertGroup);
    m_type->setObjectName(QStringLiteral("cbbType"));
    // These captions must stay in the order of kDatumConversions, because convert passes the
    // current index straight to convertByListItem.
    m_type->addItems({QStringLiteral("谷歌坐标 => GPS坐标"), QStringLiteral("GPS坐标  => 谷歌坐标"),
                      QStringLiteral("百度坐标 => GPS坐标"), QStringLiteral("GPS坐标  => 百度坐标")});
    m_type->setCurrentIndex(1);  // WGS-84 to GCJ-02
    auto* convertLayout = new QGridLayout(convertGroup);
    convertLayout->addWidget(new QLabel(QStringLiteral("经度"), convertGroup), 0, 0);
    convertLayout->addWidget(m_lngTest, 0, 1);
    convertLayout->addWidget(new QLabel(QStringLiteral("纬度"), convertGroup), 1, 0);
    convertLayout->addWidget(m_latTest, 1, 1);
    convertLayout->addWidget(m_type, 2, 1);
    convertLayout->addWidget(new QLabel(QStringLiteral("结果"), convertGroup), 3, 0);
    convertLayout->addWidget(m_result, 3, 1);
    auto* helpButton = new QPushButton(QStringLiteral("帮助"), convertGroup);
    helpButton->setObjectName(QStringLiteral("btnHelp"));
    auto* convertButton = new QPushButton(QStringLiteral("转换"), convertGroup);
    convertButton->setObjectName(QStringLiteral("btnConvert"));
    auto* convertButtons = new QHBoxLayout;
    convertButtons->addStretch();
    convertButtons->addWidget(helpButton);
    convertButtons->addWidget(convertButton);
    convertLayout->addLayout(convertButtons, 4, 0, 1, 2);
    // The empty row 5 takes the spare height, so the fields stay at the top of the group.
    convertLayout->setRowStretch(5, 1);

    // The names a screen reader gives the fields: the caption beside each, told apart by the
    // unit and the group (both groups have a longitude and a latitude).
    const std::pair<QLineEdit*, const char*> spoken[] = {
        {m_lngDegree, "经度（度）"},
        {m_lngMinute, "经度（分）"},
        {m_lngSecond, "经度（秒）"},
        {m_latDegree, "纬度（度）"},
        {m_latMinute, "纬度（分）"},
        {m_latSecond, "纬度（秒）"},
        {m_lng, "经度"},
        {m_lat, "纬度"},
        {m_lngTest, "待转换的经度"},
        {m_latTest, "待转换的纬度"},
        {m_result, "转换结果"},
    };
    for (const auto& [edit, name] : spoken) {
        edit->setAccessibleName(QString::fromUtf8(name));
    }
    m_type->setAccessibleName(QStringLiteral("转换方式"));

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(locateGroup);
    layout->addWidget(convertGroup);

    // Only clicks reach updateMode; code that checks a radio button must call updateMode itself.
    connect(m_byDms, &QRadioButton::clicked, this, &CoordinateDialog::updateMode);
    connect(m_byDegrees, &QRadioButton::clicked, this, &CoordinateDialog::updateMode);
    connect(clearButton, &QPushButton::clicked, this, &CoordinateDialog::clearLeftGroup);
    connect(locateButton, &QPushButton::clicked, this, &CoordinateDialog::locate);
    connect(convertButton, &QPushButton::clicked, this, &CoordinateDialog::convert);
    connect(helpButton, &QPushButton::clicked, this, &CoordinateDialog::showHelp);
    // Brings the enabled fields and the focus in line with the checked button before the window
    // first shows.
    updateMode();
}

// Enables only the chosen mode's fields. The focus goes to the longitude degrees in DMS mode,
// otherwise to the 按度定位 button, since the decimal fields need no first focus.
void CoordinateDialog::updateMode() {
    const bool dms = m_byDms->isChecked();
    for (QLineEdit* edit : {m_lngDegree, m_lngMinute, m_lngSecond, m_latDegree, m_latMinute, m_latSecond}) {
        edit->setEnabled(dms);
    }
    m_lng->setEnabled(!dms);
    m_lat->setEnabled(!dms);
    if (dms) {
        m_lngDegree->setFocus();
    } else {
        m_byDegrees->setFocus();
    }
}

// Clears both forms, DMS and decimal, whichever mode is active.
void CoordinateDialog::clearLeftGroup() {
    for (QLineEdit* edit :
         {m_lngDegree, m_lngMinute, m_lngSecond, m_latDegree, m_latMinute, m_latSecond, m_lng, m_lat}) {
        edit->clear();
    }
}

void CoordinateDialog::locate() {
    double lat = 0.0;
    double lng = 0.0;
    if (m_byDms->isChecked()) {
        // All six parts are read first, and the loop then checks them in field order, so only the
        // first bad field's message appears. Minutes are limited to 59, seconds to 60.
        const FieldValue parts[] = {
            readField(m_lngDegree, QStringLiteral("经度的度"), 0.0, true, 180.0),
            readField(m_lngMinute, QStringLiteral("经度的分"), 0.0, true, 59.0),
            readField(m_lngSecond, QStringLiteral("经度的秒"), 0.0, false, 60.0),
            readField(m_latDegree, QStringLiteral("纬度的度"), 0.0, true, 90.0),
            readField(m_latMinute, QStringLiteral("纬度的分"), 0.0, true, 59.0),
            readField(m_latSecond, QStringLiteral("纬度的秒"), 0.0, false, 60.0),
        };
        for (const FieldValue& part : parts) {
            if (refuse(m_prompts, part)) {
                return;
            }
        }
        lng =
            dmsToDegrees(static_cast<int>(parts[0].value), static_cast<int>(parts[1].value), parts[2].value);
        lat =
            dmsToDegrees(static_cast<int>(parts[3].value), static_cast<int>(parts[4].value), parts[5].value);
        // 180° with minutes or seconds on top is still past the antimeridian.
        if (std::abs(lng) > 180.0 || std::abs(lat) > 90.0) {
            m_prompts.showInformation(std::abs(lng) > 180.0
                                          ? QStringLiteral("经度超出 -180° 到 180° 的范围。")
                                          : QStringLiteral("纬度超出 -90° 到 90° 的范围。"),
                                      QStringLiteral("坐标定位"));
            return;
        }
        // A result of exactly 0,0, which is also what six empty fields give, does nothing and
        // shows no message.
        if (lat == 0.0 && lng == 0.0) {
            return;
        }
        // The decimal fields are overwritten with six decimals each.
        m_lng->setText(QString::asprintf("%.6f", lng));
        m_lat->setText(QString::asprintf("%.6f", lat));
    } else {
        const FieldValue lngField = readField(m_lng, QStringLiteral("经度"), 0.0, false, 180.0);
        const FieldValue latField = readField(m_lat, QStringLiteral("纬度"), 0.0, false, 90.0);
        // Both fields are read before either is checked, and || stops at the first problem, so a
        // bad longitude hides a bad latitude until the next try.
        if (refuse(m_prompts, lngField) || refuse(m_prompts, latField)) {
            return;
        }
        lat = latField.value;
        lng = lngField.value;
        // As in DMS mode, 0,0 (both fields empty included) returns without a marker or message.
        if (lat == 0.0 && lng == 0.0) {
            return;
        }
        const auto fill = [](double degrees, QLineEdit* d, QLineEdit* m, QLineEdit* s) {
            int wholeDegrees = 0;
            int minutes = 0;
            double seconds = 0.0;
            // The position is split into parts, and the parts are written back with the seconds at
            // four decimals, so a decimal entry round-trips into the left fields.
            degreesToDms(degrees, wholeDegrees, minutes, seconds);
            d->setText(QString::number(wholeDegrees));
            m->setText(QString::number(minutes));
            s->setText(QString::asprintf("%.4f", seconds));
        };
        fill(lng, m_lngDegree, m_lngMinute, m_lngSecond);
        fill(lat, m_latDegree, m_latMinute, m_latSecond);
    }
    // Both modes reach this only after every check passed and the other form was filled; the
    // signal takes latitude first.
    emit markerRequested(lat, lng, kMarkerZoom);
}

void CoordinateDialog::convert() {
    // An empty field takes the fallback coordinate, so with both fields empty the fixed fallback
    // position is converted.
    const FieldValue lngField = readField(m_lngTest, QStringLiteral("经度"), kFallbackLng, false, 180.0);
    const FieldValue latField = readField(m_latTest, QStringLiteral("纬度"), kFallbackLat, false, 90.0);
    if (refuse(m_prompts, lngField) || refuse(m_prompts, latField)) {
        return;
    }
    // LatLng is built latitude first, while the fields and the result text put longitude first.
    const LatLng input{latField.value, lngField.value};
    const LatLng output = convertByListItem(m_type->currentIndex(), input);
    // Eight decimals, longitude then latitude, the same shape as kWidestResult that sized the
    // field.
    m_result->setText(QString::asprintf("%.8f,%.8f", output.lng, output.lat));
    // The field shows the text from its first digit, also when it is narrower than the text.
    m_result->setCursorPosition(0);
    emit markerRequested(output.lat, output.lng, kMarkerZoom);
}

void CoordinateDialog::showHelp() {
    // The help text is the same on every call; nothing in the dialog changes it.
    m_prompts.showInformation(kHelpText, QStringLiteral("帮助"));
}

}  // namespace korvane
