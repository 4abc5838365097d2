#pragma once

// Text forms of a task profile: the zoom-level and tile-bounds texts (also used by the
// SelectedZoomLevels setting), the rule for task names, and the coding of profile files
// (UTF-8 with a byte-order mark, CR LF, every UTF-16 code unit of a line complemented).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include "core/area.h"
#include "core/error.h"

namespace korvane {

// The checked zoom levels in ascending order, joined by "," ("10,12,14"); "" for none.
QString zoomLevelArrayToStr(const ZoomLevelArray& levels);
// Level i is checked when some ","-field, read as a whole number (0 when it is not one),
// equals i: "3,x,5" checks 0, 3 and 5. The empty text checks nothing.
ZoomLevelArray strToZoomLevelArray(const QString& text);

// "zoom,MinRow,MaxRow,MinCol,MaxCol" of every checked bound in zoom order, joined by ";".
// Points and LatLngs are not part of the text.
QString tileBoundsToStr(const TileBounds& bounds);
// Inverse of tileBoundsToStr. A part whose first field is zoom i checks bound i and sets its
// zoom; fields that are missing or not whole numbers read as 0; a later part for the same
// zoom overrides an earlier one; parts for zoom levels outside 0..21 and empty parts are
// ignored.
TileBounds strToTileBounds(const QString& text);

// A task name that cannot name a file inside the profiles or log folder.
class TaskNameError : public Error {
public:
    using Error::Error;
};

// Longest task name, in UTF-8 bytes, so that name + extension stays a valid file name.
constexpr int kMaxTaskNameBytes = 200;

// Throws TaskNameError when `name` would leave its folder or cannot be a file name: it holds
// "/" or "\", starts with "." (hidden files are not listed), holds a control character (NUL
// included), is not valid Unicode (a lone surrogate, or U+FFFD, which is what bytes that are
// not UTF-8 become), or is longer than kMaxTaskNameBytes. The empty name is allowed (it stands for the
// default profile).
void checkTaskName(const QString& name);

// Every UTF-16 code unit replaced by its bitwise complement; applying it twice restores the
// text. The result may hold lone surrogates (from U+2000..U+27FF).
QString complementText(const QString& text);

// Generalised UTF-8 (WTF-8): a valid surrogate pair becomes one 4-byte sequence, a lone
// surrogate the 3-byte form ED A0 80..ED BF BF, everything else plain UTF-8.
QByteArray toWtf8(const QString& text);
// Decodes WTF-8 (and therefore UTF-8), keeping lone surrogates as code units. Malformed
// bytes become U+FFFD, one per byte that cannot start or continue a sequence.
QString fromWtf8(QByteArrayView bytes);

// A whole profile file: byte-order mark, then each line complemented, in WTF-8, followed by
// CR LF.
QByteArray encodeProfileLines(const QStringList& lines);
// Inverse of encodeProfileLines: the byte-order mark is optional and lines may end in
// CR LF, LF or CR. Empty lines are dropped.
QStringList decodeProfileLines(QByteArrayView bytes);

}  // namespace korvane
