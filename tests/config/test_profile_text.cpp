/*
 * Checks the text forms behind profile fields: zoom-level lists, per-zoom tile bounds, task names,
 * the WTF-8 byte encoding and the line-based profile file encoding. Most tests are tables of input
 * and expected output run in a loop under SCOPED_TRACE, so a failure reports which row broke.
 * Round-trip tests write a value, read it back and compare, which ties each parser to its writer.
 * The helpers checkedLevels and expectBounds reduce array results to sets or field checks, so each
 * row stays short.
 */
#include <gtest/gtest.h>

#include <set>

#include "config/profile_text.h"

namespace korvane {
namespace {

// Collects the indexes that are set to true, so a row can list the levels it expects instead of
// spelling out a whole array. With levels 10 and 12 set, the result is {10, 12}.
std::set<int> checkedLevels(const ZoomLevelArray& levels) {
    std::set<int> out;
    for (int zoom = 0; zoom < kZoomLevelCount; ++zoom) {
        if (levels[zoom]) {
            out.insert(zoom);
        }
    }
    return out;
}

// Fields are split on commas and read as whole numbers. A field that is not a number, such as "x"
// or an empty field, counts as zoom 0, so "3,x,5" gives {0, 3, 5}. Numbers outside the zoom range
// are dropped: 22, -1 and 99 go while 21 stays. Repeats collapse into one level, and a leading
// space before a number is allowed.
TEST(ZoomLevelText, ReadsFieldsAsWholeNumbersWithZeroForTheRest) {
    const struct {
        const char* text;
        std::set<int> levels;
    } rows[] = {
        {"10,12,14", {10, 12, 14}}, {"3,x,5", {0, 3, 5}}, {"", {}},
        {"21,22,-1,99", {21}},      {"7,7, 9", {7, 9}},   {"2,,4", {0, 2, 4}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(checkedLevels(strToZoomLevelArray(row.text)), row.levels);
    }
}

// Set levels are written in ascending order, comma-separated with no spaces, whatever order they
// were set in. An empty array gives an empty string, and that string reads back as an empty array.
TEST(ZoomLevelText, WritesAscendingLevelsAndRoundTrips) {
    ZoomLevelArray levels{};
    levels[14] = levels[0] = levels[10] = levels[21] = true;
    EXPECT_EQ(zoomLevelArrayToStr(levels), "0,10,14,21");
    EXPECT_EQ(zoomLevelArrayToStr(ZoomLevelArray{}), "");
    EXPECT_EQ(strToZoomLevelArray(zoomLevelArrayToStr(levels)), levels);
    EXPECT_EQ(strToZoomLevelArray(zoomLevelArrayToStr(ZoomLevelArray{})), ZoomLevelArray{});
}

// One expected tile bound: the zoom index it must sit at and its row and column ranges.
struct Expected {
    int zoom;
    int minRow, maxRow, minCol, maxCol;
};

// Checks each expected bound field by field at its zoom index, then requires every other zoom to
// be unchecked. A parser that sets extra entries therefore fails.
void expectBounds(const TileBounds& bounds, const std::vector<Expected>& expected) {
    std::set<int> checked;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.zoom);
        const TileBound& b = bounds[e.zoom];
        EXPECT_TRUE(b.checked);
        EXPECT_EQ(b.zoom, e.zoom);
        EXPECT_EQ(b.minRow, e.minRow);
        EXPECT_EQ(b.maxRow, e.maxRow);
        EXPECT_EQ(b.minCol, e.minCol);
        EXPECT_EQ(b.maxCol, e.maxCol);
        checked.insert(e.zoom);
    }
    for (int zoom = 0; zoom < kZoomLevelCount; ++zoom) {
        if (!checked.count(zoom)) {
            EXPECT_FALSE(bounds[zoom].checked) << "zoom " << zoom;
        }
    }
}

// Parts are split on semicolons and read as zoom,minRow,maxRow,minCol,maxCol. A later part for the
// same zoom replaces the earlier one. Absent or non-numeric fields read as 0, so "9,a,3,b,4" gives
// 9,0,3,0,4, and a non-numeric zoom becomes zoom 0. Parts with zoom 22 or -1 are skipped, while
// negative row and column values are kept. A trailing semicolon adds nothing.
TEST(TileBoundsText, ReadsPartsByZoomWithLaterPartsWinningAndMissingFieldsZero) {
    const struct {
        const char* text;
        std::vector<Expected> bounds;
    } rows[] = {
        {"10,410,415,836,845;12,1640,1662,3344,3380",
         {{10, 410, 415, 836, 845}, {12, 1640, 1662, 3344, 3380}}},
        {"12,1,2,3,4;12,5,6,7,8", {{12, 5, 6, 7, 8}}},
        {"7,1,2", {{7, 1, 2, 0, 0}}},
        {"9", {{9, 0, 0, 0, 0}}},
        {"9,a,3,b,4", {{9, 0, 3, 0, 4}}},
        {"x,1,2,3,4", {{0, 1, 2, 3, 4}}},
        {"22,1,2,3,4;-1,1,2,3,4;5,-3,-2,-1,0", {{5, -3, -2, -1, 0}}},
        {"", {}},
        {"3,1,1,1,1;", {{3, 1, 1, 1, 1}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        expectBounds(strToTileBounds(row.text), row.bounds);
    }
}

// Only checked bounds are written, in zoom order, as the same semicolon-separated parts the parser
// reads. The other brace-initialized members, the fifth and the last, do not appear in the text,
// and the round trip compares only zoom and ranges.
TEST(TileBoundsText, WritesCheckedBoundsInZoomOrderAndRoundTrips) {
    TileBounds bounds{};
    bounds[12] = {1640, 1662, 3344, 3380, {{1, 2}}, 12, true, {{25.4, 110.5}}};
    bounds[10] = {410, 415, 836, 845, {}, 10, true, {}};
    bounds[11] = {1, 2, 3, 4, {}, 11, false, {}};  // unchecked: not written
    const QString text = tileBoundsToStr(bounds);
    EXPECT_EQ(text, "10,410,415,836,845;12,1640,1662,3344,3380");
    expectBounds(strToTileBounds(text), {{10, 410, 415, 836, 845}, {12, 1640, 1662, 3344, 3380}});
    EXPECT_EQ(tileBoundsToStr(TileBounds{}), "");
}

// A name is refused when it holds either kind of path separator or starts with a dot, including a
// lone "." or "..". It is also refused when it holds a control character, an unpaired surrogate or
// text decoded from invalid UTF-8, or when it takes more than 200 bytes in UTF-8. The safe list
// marks the limits: an empty name, dots inside or at the end, 200 ASCII characters and characters
// beyond the BMP are all accepted.
TEST(TaskName, RefusesNamesThatLeaveTheFolderOrCannotBeFileNames) {
    const QString unsafe[] = {
        "../escape",
        "a/b",
        "a\\b",
        "/etc/passwd",
        ".",
        "..",
        "..hidden",
        ".hidden",
        ".x",
        QString("lone") + QChar(0xD800) + "surrogate",
        QString::fromUtf8("bad\xff\xfeutf8"),
        QString("nul") + QChar(0) + "x",
        "tab\there",
        "line\nbreak",
        QString(201, 'a'),
        QString(67, QChar(0x8DEF)) + "x",  // 67 x 3 bytes + 1 = 202 bytes
    };
    for (const QString& name : unsafe) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(checkTaskName(name), TaskNameError);
    }
    const QString safe[] = {"",      "任务一", "a.b", "a..b", "x.", "MapAbc 01011230", QString(200, 'a'),
                            "→路线😀"};
    for (const QString& name : safe) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_NO_THROW(checkTaskName(name));
    }
}

// The message must quote the rejected name without its line break and carry the label 任务名称, so
// that a single log line identifies the task.
TEST(TaskName, MessageIsOneLineAndNamesTheTask) {
    try {
        checkTaskName("../x\ny");
        FAIL() << "not refused";
    } catch (const TaskNameError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("任务名称"), std::string::npos);
        EXPECT_NE(message.find("../x"), std::string::npos);
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
}

// Each row is checked both ways: encoding must give the bytes, and decoding those bytes must give
// the text back. A lone surrogate, or a low unit placed before a high one, is written as its own
// three-byte sequence. A proper high-low pair becomes one four-byte sequence, as in UTF-8.
TEST(Wtf8, EncodesLoneSurrogatesInThreeBytesAndPairsInFour) {
    const struct {
        QString text;
        QByteArray bytes;
    } rows[] = {
        {QString(QChar(0xD800)), "\xED\xA0\x80"},
        {QString(QChar(0xDFFF)), "\xED\xBF\xBF"},
        {QString(QChar(0xDE6D)) + "a",
         "\xED\xB9\xAD"
         "a"},
        {QString(QChar(0xDC00)) + QChar(0xD800), "\xED\xB0\x80\xED\xA0\x80"},  // reversed: two lone units
        {QString::fromUtf8("😀"), "\xF0\x9F\x98\x80"},
        {QString(QChar(0xDBFF)) + QChar(0xDFFF), "\xF4\x8F\xBF\xBF"},
        {QString::fromUtf8("Aé"), "A\xC3\xA9"},
        {QString::fromUtf8("路"), "\xE8\xB7\xAF"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes.toHex().toStdString());
        EXPECT_EQ(toWtf8(row.text), row.bytes);
        EXPECT_EQ(fromWtf8(row.bytes), row.text);
    }
}

// Builds text from every BMP code point except surrogates, plus a sample of the higher planes
// taken in steps of 97 past U+FFFF. It then complements that text and checks that a WTF-8 round
// trip of the complemented form loses nothing. ASSERT_NE shows that complementText changes the
// text, and applying it a second time restores the original.
TEST(Wtf8, ComplementedTextOfEveryCharacterSurvives) {
    QString all;
    for (char32_t cp = 1; cp <= 0x10FFFF; cp += (cp < 0x10000 ? 1 : 97)) {
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            continue;
        }
        all += QString::fromUcs4(&cp, 1);
    }
    all += QString::fromUtf8("→路线😀");
    const QString stored = complementText(all);
    ASSERT_NE(stored, all);
    EXPECT_EQ(complementText(fromWtf8(toWtf8(stored))), all);
}

// Decoding never fails: each byte that cannot start or finish a valid sequence becomes U+FFFD. A
// truncated three-byte sequence therefore gives two replacement characters, an overlong NUL gives
// two, and a sequence beyond U+10FFFF gives four.
TEST(Wtf8, MalformedBytesBecomeReplacementCharacters) {
    const QString r(QChar(0xFFFD));
    const struct {
        QByteArray bytes;
        QString text;
    } rows[] = {
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xE8\xB7", r + r},
        {"\xC0\x80", r + r},                  // overlong NUL
        {"\xF4\x90\x80\x80", r + r + r + r},  // beyond U+10FFFF
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes.toHex().toStdString());
        EXPECT_EQ(fromWtf8(row.bytes), row.text);
    }
}

// Encoded profile files start with a UTF-8 byte order mark and end every line with CRLF. Decoding
// accepts that form and also bare LF lines without the mark, and empty input gives no lines.
TEST(ProfileLines, DecodeAcceptsAnyLineBreakAndAMissingByteOrderMark) {
    const QStringList lines = {"Zooms=1,2", "Directory=/a/→路线", "Bookmark="};
    const QByteArray encoded = encodeProfileLines(lines);
    EXPECT_TRUE(encoded.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(encoded.endsWith("\r\n"));
    EXPECT_EQ(decodeProfileLines(encoded), lines);

    // Strips the three-byte mark and turns CRLF into LF, as another editor might save the file.
    QByteArray unix = encoded.mid(3);
    unix.replace("\r\n", "\n");
    EXPECT_EQ(decodeProfileLines(unix), lines);
    EXPECT_EQ(decodeProfileLines(""), QStringList());
}

// The round trip must keep CR, LF and CRLF inside a value within its own line, even though the
// decoder otherwise splits lines on any of these breaks.
TEST(ProfileLines, LineBreaksInsideValuesStayInTheirLine) {
    const QStringList lines = {"Directory=a\r\nb", "Coordinates=c\rd\ne"};
    EXPECT_EQ(decodeProfileLines(encodeProfileLines(lines)), lines);
}

}  // namespace
}  // namespace korvane
