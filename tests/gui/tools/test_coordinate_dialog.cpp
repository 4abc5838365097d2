/*
 * Tests the coordinate dialog through its named child widgets: each test builds a dialog on
 * FakePrompts, which records captions and messages instead of showing them, fills fields by object
 * name, clicks buttons with the mouse and reads back fields, recorded prompts and markerRequested
 * emissions. Locate works on the left group, turning a six-field degree, minute and second form
 * into a decimal pair or the reverse. Convert works on the right group and applies the core/datum
 * conversion picked in cbbType. Each test makes its own prompts and dialog, so no state carries
 * from one test to the next.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>

#include "core/datum.h"
#include "gui/tools/coordinate_dialog.h"
#include "support/fake_prompts.h"

using namespace korvane;

namespace {

// Finds a line edit by object name, so tests reach the fields without accessors; the Q_ASSERT
// catches a renamed field only in builds that compile Q_ASSERT in.
QLineEdit* edit(const CoordinateDialog& dialog, const char* name) {
    auto* result = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
    Q_ASSERT(result != nullptr);
    return result;
}

void click(const CoordinateDialog& dialog, const char* name) {
    // Looks the button up as a QAbstractButton, so one helper clicks push buttons and radio
    // buttons alike, and sends a real mouse click so the dialog's click handlers run as they would
    // for a user.
    QTest::mouseClick(dialog.findChild<QAbstractButton*>(QString::fromLatin1(name)), Qt::LeftButton);
}

}  // namespace

class CoordinateDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Checks the starting state: which radio button is checked, the fixed starting texts of both
    // groups, the length limits of the six-field form and the conversion list.
    void startsInDecimalModeWithTheInitialTexts() {
        testutil::FakePrompts prompts;
        CoordinateDialog dialog(prompts);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("坐标定位"));
        // With rbDMS checked it is the decimal pair edtLng and edtLat that is enabled, as the next
        // test shows.
        QVERIFY(dialog.findChild<QRadioButton*>("rbDMS")->isChecked());
        QCOMPARE(edit(dialog, "edtLng")->text(), QStringLiteral("116.39748739"));
        QCOMPARE(edit(dialog, "edtLat")->text(), QStringLiteral("39.90815596"));
        QCOMPARE(edit(dialog, "edtlngTest")->text(), QStringLiteral("116.391270"));
        QCOMPARE(edit(dialog, "edtLatTest")->text(), QStringLiteral("39.906769"));
        // Four characters fit a signed three-digit degree such as -180, and three fit a signed
        // minute such as -59.
        QCOMPARE(edit(dialog, "edtLngDegree")->maxLength(), 4);
        QCOMPARE(edit(dialog, "edtLatMinute")->maxLength(), 3);
        QCOMPARE(edit(dialog, "edtLngSecond")->maxLength(), 8);
        auto* type = dialog.findChild<QComboBox*>("cbbType");
        // There are four conversions and index 1 is selected at start, so a Convert click with no
        // choice made applies wgsToGcj, the same as the index-1 convert rows.
        QCOMPARE(type->count(), 4);
        QCOMPARE(type->currentIndex(), 1);
        QCOMPARE(type->itemText(1), QStringLiteral("GPS坐标  => 谷歌坐标"));
        QCOMPARE(type->itemText(2), QStringLiteral("百度坐标 => GPS坐标"));
    }

    // Only one form is editable at a time: rbDegree enables the six degree, minute and second
    // fields and disables the decimal pair, and rbDMS does the reverse.
    void modeSwitchEnablesOneSetOfFields() {
        testutil::FakePrompts prompts;
        CoordinateDialog dialog(prompts);
        const char* dmsFields[] = {"edtLngDegree", "edtLngMinute", "edtLngSecond",
                                   "edtLatDegree", "edtLatMinute", "edtLatSecond"};
        for (const char* name : dmsFields)
            QVERIFY(!edit(dialog, name)->isEnabled());
        QVERIFY(edit(dialog, "edtLng")->isEnabled());
        click(dialog, "rbDegree");
        for (const char* name : dmsFields)
            QVERIFY(edit(dialog, name)->isEnabled());
        QVERIFY(!edit(dialog, "edtLat")->isEnabled());
        click(dialog, "rbDMS");
        QVERIFY(edit(dialog, "edtLat")->isEnabled());
        QVERIFY(!edit(dialog, "edtLatSecond")->isEnabled());
    }

    // A good position fills the other form and asks for a marker; text that is no number and
    // coordinates past their range are refused with the reason, changing nothing; a position of
    // 0, 0 (empty fields) does nothing.
    void locateFillsTheOtherForm_data() {
        // Picks the radio button clicked before Locate: true clicks rbDegree, which reads the
        // six-field form.
        QTest::addColumn<bool>("dms");
        QTest::addColumn<QStringList>("input");  // lng d, m, s, lat d, m, s, lng, lat
        QTest::addColumn<QStringList>("output");
        QTest::addColumn<QString>("message");  // the refusal; empty when none
        QTest::addColumn<bool>("marker");
        // Fills the six degree, minute and second fields with "1" to "6", so a refused or ignored
        // decimal input that still wrote to them would show up.
        const auto decimal = [](const QString& lng, const QString& lat) {
            return QStringList{"1", "2", "3", "4", "5", "6", lng, lat};
        };
        // The parts add up to decimals with six places: 116 + 23/60 + 50.95/3600 = 116.397486 and
        // 39 + 54/60 + 29.36/3600 = 39.908156, and the input fields keep their text.
        QTest::newRow("dms to decimal")
            << true << QStringList{"116", "23", "50.95", "39", "54", "29.36", "", ""}
            << QStringList{"116", "23", "50.95", "39", "54", "29.36", "116.397486", "39.908156"} << QString()
            << true;
        // Splitting a decimal carries its sign into every part: -33.5 becomes -33 degrees, -30
        // minutes and 0.0000 seconds, with seconds shown to four places.
        QTest::newRow("negative decimal")
            << false << QStringList{"", "", "", "", "", "", "10", "-33.5"}
            << QStringList{"10", "0", "0.0000", "-33", "-30", "0.0000", "10", "-33.5"} << QString() << true;
        // A latitude of one space counts as empty, so the position reads as 0, 0.
        QTest::newRow("decimal zeros")
            << false << decimal("0", " ") << decimal("0", " ") << QString() << false;
        // The message quotes the raw text; the latitude 30 is valid, so the refusal comes from the
        // longitude alone.
        QTest::newRow("decimal text") << false << decimal("abc,,12x", "30") << decimal("abc,,12x", "30")
                                      << QStringLiteral("经度“abc,,12x”不是数字。") << false;
        // An out-of-range value is named in the message together with the allowed range.
        QTest::newRow("decimal latitude 999") << false << decimal("116", "999") << decimal("116", "999")
                                              << QStringLiteral("纬度 999 超出 -90 到 90 的范围。") << false;
        QTest::newRow("decimal longitude -181")
            << false << decimal("-181", "30") << decimal("-181", "30")
            << QStringLiteral("经度 -181 超出 -180 到 180 的范围。") << false;
        // With all six parts empty the position is 0, 0, so the decimal fields keep "1" and "2".
        QTest::newRow("dms empty") << true << QStringList{"", "", "", "", "", "", "1", "2"}
                                   << QStringList{"", "", "", "", "", "", "1", "2"} << QString() << false;
        // Minutes must be whole numbers, and the message names the latitude and quotes the bad
        // text.
        QTest::newRow("dms minute text") << true << QStringList{"", "", "", "0", "x", "", "1", "2"}
                                         << QStringList{"", "", "", "0", "x", "", "1", "2"}
                                         << QStringLiteral("纬度的分“x”不是整数。") << false;
        // Degrees in the six-field form must be whole numbers, so 11.5 is refused rather than
        // split.
        QTest::newRow("dms fractional degree")
            << true << QStringList{"11.5", "0", "0", "39", "0", "0", "", ""}
            << QStringList{"11.5", "0", "0", "39", "0", "0", "", ""}
            << QStringLiteral("经度的度“11.5”不是整数。") << false;
        // Each minute is checked against -59 to 59 on its own.
        QTest::newRow("dms minutes past 59")
            << true << QStringList{"116", "75", "0", "39", "0", "0", "", ""}
            << QStringList{"116", "75", "0", "39", "0", "0", "", ""}
            << QStringLiteral("经度的分 75 超出 -59 到 59 的范围。") << false;
        // Each part is in range here, but 180°30' as a whole exceeds 180°, so the longitude is
        // refused with a message that gives no value.
        QTest::newRow("dms past 180") << true << QStringList{"180", "30", "0", "39", "0", "0", "", ""}
                                      << QStringList{"180", "30", "0", "39", "0", "0", "", ""}
                                      << QStringLiteral("经度超出 -180° 到 180° 的范围。") << false;
    }
    void locateFillsTheOtherForm() {
        QFETCH(bool, dms);
        QFETCH(QStringList, input);
        QFETCH(QStringList, output);
        QFETCH(QString, message);
        QFETCH(bool, marker);
        testutil::FakePrompts prompts;
        CoordinateDialog dialog(prompts);
        click(dialog, dms ? "rbDegree" : "rbDMS");
        const char* names[] = {"edtLngDegree", "edtLngMinute", "edtLngSecond", "edtLatDegree",
                               "edtLatMinute", "edtLatSecond", "edtLng",       "edtLat"};
        // All eight fields are set, including those of the disabled form, so each row controls
        // what Locate finds on both sides.
        for (int i = 0; i < 8; ++i)
            edit(dialog, names[i])->setText(input[i]);
        // The spy is made after the fields are filled, so only what Locate emits is counted.
        QSignalSpy markers(&dialog, &CoordinateDialog::markerRequested);
        click(dialog, "btnLocate");
        for (int i = 0; i < 8; ++i)
            QCOMPARE(edit(dialog, names[i])->text(), output[i]);
        // Each refusal is exactly one prompt, and a row with no message expects no prompt at all.
        QCOMPARE(prompts.messages(), message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(markers.count(), marker ? 1 : 0);
        if (marker) {
            // The marker carries latitude, then longitude, then 16; a 1e-6 tolerance is used
            // because the expected texts are rounded to six places.
            QVERIFY(qAbs(markers[0][0].toDouble() - output[7].toDouble()) < 1e-6);
            QVERIFY(qAbs(markers[0][1].toDouble() - output[6].toDouble()) < 1e-6);
            QCOMPARE(markers[0][2].toInt(), 16);
        }
    }

    // Clear empties the six-field form and the decimal pair but leaves the convert group with its
    // starting text.
    void clearEmptiesTheLeftGroupOnly() {
        testutil::FakePrompts prompts;
        CoordinateDialog dialog(prompts);
        edit(dialog, "edtLngDegree")->setText("5");
        click(dialog, "btnClear");
        QVERIFY(edit(dialog, "edtLngDegree")->text().isEmpty());
        QVERIFY(edit(dialog, "edtLng")->text().isEmpty());
        QVERIFY(edit(dialog, "edtLat")->text().isEmpty());
        QCOMPARE(edit(dialog, "edtlngTest")->text(), QStringLiteral("116.391270"));
    }

    // Expected values come from the core/datum functions, so the dialog must chain the same calls:
    // index 2 runs bdToGcj then gcjToWgs, and index 3 runs wgsToGcj then gcjToBd.
    void convertAppliesTheChosenConversion_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("lng");
        QTest::addColumn<QString>("lat");
        QTest::addColumn<double>("expectedLat");
        QTest::addColumn<double>("expectedLng");
        // Holds the same position as the lng and lat texts each row types in.
        const LatLng in{39.906769, 116.391270};
        const LatLng fallback{26.55296, 106.68266};
        QTest::newRow("gcj to wgs") << 0 << "116.391270"
                                    << "39.906769" << gcjToWgs(in).lat << gcjToWgs(in).lng;
        QTest::newRow("wgs to gcj") << 1 << "116.391270"
                                    << "39.906769" << wgsToGcj(in).lat << wgsToGcj(in).lng;
        QTest::newRow("bd to wgs") << 2 << "116.391270"
                                   << "39.906769" << gcjToWgs(bdToGcj(in)).lat << gcjToWgs(bdToGcj(in)).lng;
        QTest::newRow("wgs to bd") << 3 << "116.391270"
                                   << "39.906769" << gcjToBd(wgsToGcj(in)).lat << gcjToBd(wgsToGcj(in)).lng;
        // An empty longitude and a blank latitude are not refused; the dialog converts the fixed
        // position held in fallback.
        QTest::newRow("empty fields read as the fixed position")
            << 1 << ""
            << " " << wgsToGcj(fallback).lat << wgsToGcj(fallback).lng;
    }
    void convertAppliesTheChosenConversion() {
        QFETCH(int, type);
        QFETCH(QString, lng);
        QFETCH(QString, lat);
        QFETCH(double, expectedLat);
        QFETCH(double, expectedLng);
        testutil::FakePrompts prompts;
        CoordinateDialog dialog(prompts);
        dialog.findChild<QComboBox*>("cbbType")->setCurrentIndex(type);
        edit(dialog, "edtlngTest")->setText(lng);
        edit(dialog, "edtLatTest")->setText(lat);
        QSignalSpy markers(&dialog, &CoordinateDialog::markerRequested);
        click(dialog, "btnConvert");
        // The result is longitude, a comma, then latitude, each printed with eight decimals.
        QCOMPARE(edit(dialog, "edtlatlngTest")->text(),
                 QString::asprintf("%.8f,%.8f", expectedLng, expectedLat));
        QCOMPARE(markers.count(), 1);
        // The marker is checked against the computed values rather than the rounded text, latitude
        // first.
        QCOMPARE(markers[0][0].toDouble(), expectedLat);
        QCOMPARE(markers[0][1].toDouble(), expectedLng);
        QCOMPARE(markers[0][2].toInt(), 16);
    }

    // Text that is no number and coordinates past their range are refused with the reason: no
    // result, no marker.
    void convertRefusesBadInput_data() {
        QTest::addColumn<QString>("lng");
        QTest::addColumn<QString>("lat");
        QTest::addColumn<QString>("message");
        QTest::newRow("text") << "east"
                              << "39.9" << QStringLiteral("经度“east”不是数字。");
        QTest::newRow("latitude 999") << "116.4"
                                      << "999" << QStringLiteral("纬度 999 超出 -90 到 90 的范围。");
        // "inf" is refused as not a number, so input that parses but is not finite is treated like
        // text.
        QTest::newRow("not finite") << "inf"
                                    << "39.9" << QStringLiteral("经度“inf”不是数字。");
    }
    // The conversion stays at the starting index; every bad pair must give one prompt, an empty
    // result and no marker.
    void convertRefusesBadInput() {
        QFETCH(QString, lng);
        QFETCH(QString, lat);
        QFETCH(QString, message);
        testutil::FakePrompts prompts;
        CoordinateDialog dialog(prompts);
        edit(dialog, "edtlngTest")->setText(lng);
        edit(dialog, "edtLatTest")->setText(lat);
        QSignalSpy markers(&dialog, &CoordinateDialog::markerRequested);
        click(dialog, "btnConvert");
        QCOMPARE(prompts.messages(), QStringList{message});
        QVERIFY(edit(dialog, "edtlatlngTest")->text().isEmpty());
        QCOMPARE(markers.count(), 0);
    }

    // The result field is wide enough for the longest result and shows it from its first digit.
    void resultFieldShowsTheWholeResult() {
        testutil::FakePrompts prompts;
        CoordinateDialog dialog(prompts);
        // Showing the dialog and waiting for it to be exposed gives the field its real laid-out
        // width.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.findChild<QComboBox*>("cbbType")->setCurrentIndex(0);
        // Outside China the datums agree: the result is the input.
        edit(dialog, "edtlngTest")->setText("-179.99999999");
        edit(dialog, "edtLatTest")->setText("-89.99999999");
        click(dialog, "btnConvert");
        QLineEdit* result = edit(dialog, "edtlatlngTest");
        QCOMPARE(result->text(), QStringLiteral("-179.99999999,-89.99999999"));
        // A cursor at 0 means the field shows the start of the text rather than scrolling to its
        // end.
        QCOMPARE(result->cursorPosition(), 0);
        QStyleOptionFrame frame;
        frame.initFrom(result);
        // Measures the contents rectangle the style leaves inside the frame; the text must fit in
        // it with 4 pixels to spare.
        const QRect inside = result->style()->subElementRect(QStyle::SE_LineEditContents, &frame, result);
        QVERIFY2(result->fontMetrics().horizontalAdvance(result->text()) <= inside.width() - 4,
                 qPrintable(QString("%1 of %2 px")
                                .arg(result->fontMetrics().horizontalAdvance(result->text()))
                                .arg(inside.width())));
    }

    // With no field touched, Convert applies the starting index 1 to the starting pair.
    void convertWithTheInitialValuesMovesNorthEast() {
        testutil::FakePrompts prompts;
        CoordinateDialog dialog(prompts);
        click(dialog, "btnConvert");
        const QStringList parts = edit(dialog, "edtlatlngTest")->text().split(',');
        QCOMPARE(parts.size(), 2);
        const double lng = parts[0].toDouble();
        const double lat = parts[1].toDouble();
        // The longitude grows by about 0.0062 and the latitude by about 0.0014, each within
        // 0.0003, so the point moves east and north.
        QVERIFY(qAbs(lng - 116.391270 - 0.0062) < 0.0003);
        QVERIFY(qAbs(lat - 39.906769 - 0.0014) < 0.0003);
    }

    // Help gives one prompt with a fixed caption; its long text is checked at the start, at one
    // middle piece and at the end rather than in full.
    void helpShowsTheDatumText() {
        testutil::FakePrompts prompts;
        CoordinateDialog dialog(prompts);
        click(dialog, "btnHelp");
        QCOMPARE(prompts.captions, QStringList{QStringLiteral("帮助")});
        QVERIFY(prompts.messages()[0].startsWith(QStringLiteral("【地球坐标】即WGS84坐标系统")));
        // The middle piece holds "\r\n", so the help text keeps carriage-return line-feed breaks.
        QVERIFY(prompts.messages()[0].contains(QStringLiteral("伟大的发明，\r\n据说")));
        QVERIFY(prompts.messages()[0].endsWith(QStringLiteral("必须转换成火星坐标。")));
    }
};

// QTEST_MAIN creates the application the widgets need and runs each private slot; the moc include
// supplies the Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(CoordinateDialogTest)
#include "test_coordinate_dialog.moc"
