#include "config/profile_text.h"

#include <QStringView>

namespace korvane {
namespace {

// Reads a field the way the profile format does: anything that is not a whole number is 0.
int wholeNumberOrZero(QStringView field) {
    bool ok = false;
    const int value = field.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

bool isValidZoom(int zoom) {
    return zoom >= 0 && zoom < kZoomLevelCount;
}

// The name as it can be shown in a one-line message: control characters as \uXXXX.
std::string printableName(const QString& name) {
    QString shown;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control) {
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            shown += c;
        }
    }
    return shown.toStdString();
}

void appendUtf8(QByteArray& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr char kBom[] = "\xEF\xBB\xBF";

}  // namespace

QString zoomLevelArrayToStr(const ZoomLevelArray& levels) {
    QStringList parts;
    for (int zoom = 0; zoom < kZoomLevelCount; ++zoom) {
        if (levels[zoom]) {
            parts << QString::number(zoom);
        }
    }
    return parts.join(',');
}

ZoomLevelArray strToZoomLevelArray(const QString& text) {
    ZoomLevelArray levels{};
    // The empty text is what "no level" is written as; reading it as a field "0" would turn
    // a saved empty selection into zoom 0.
    if (text.isEmpty()) {
        return levels;
    }
    for (const QStringView field : QStringView(text).split(u',')) {
        const int zoom = wholeNumberOrZero(field);
        if (isValidZoom(zoom)) {
            levels[zoom] = true;
        }
    }
    return levels;
}

QString tileBoundsToStr(const TileBounds& bounds) {
    QStringList parts;
    for (int zoom = 0; zoom < kZoomLevelCount; ++zoom) {
        const TileBound& bound = bounds[zoom];
        if (!bound.checked) {
            continue;
        }
        // The array index is the zoom the bound belongs to; reading keys on it.
        parts << QStringLiteral("%1,%2,%3,%4,%5")
                     .arg(zoom)
                     .arg(bound.minRow)
                     .arg(bound.maxRow)
                     .arg(bound.minCol)
                     .arg(bound.maxCol);
    }
    return parts.join(';');
}

TileBounds strToTileBounds(const QString& text) {
    TileBounds bounds{};
    for (const QStringView part : QStringView(text).split(u';')) {
        // An empty part (empty text, a trailing ";") carries no bound; read as zoom 0 it
        // would invent one.
        if (part.trimmed().isEmpty()) {
            continue;
        }
        const QList<QStringView> fields = part.split(u',');
        const int zoom = wholeNumberOrZero(fields[0]);
        if (!isValidZoom(zoom)) {
            continue;
        }
        const auto field = [&fields](qsizetype i) {
            return i < fields.size() ? wholeNumberOrZero(fields[i]) : 0;
        };
        TileBound& bound = bounds[zoom];
        bound.checked = true;
        bound.zoom = zoom;
        bound.minRow = field(1);
        bound.maxRow = field(2);
        bound.minCol = field(3);
        bound.maxCol = field(4);
    }
    return bounds;
}

void checkTaskName(const QString& name) {
    if (name.contains('/') || name.contains('\\')) {
        throw TaskNameError("任务名称不能包含路径分隔符“/”或“\\”：" + printableName(name));
    }
    if (name == "." || name.startsWith("..")) {
        throw TaskNameError("任务名称不能是“.”或“..”，也不能以“..”开头：" + printableName(name));
    }
    // A hidden file would be saved but never listed.
    if (name.startsWith('.')) {
        throw TaskNameError("任务名称不能以“.”开头：" + printableName(name));
    }
    // Text that is not valid Unicode has no UTF-8 file name of its own: two such names would
    // share one file.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate() || c == QChar::ReplacementCharacter) {
            throw TaskNameError("任务名称不是有效的 UTF-8 文本：" + printableName(name));
        }
    }
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control) {
            throw TaskNameError("任务名称不能包含控制字符：" + printableName(name));
        }
    }
    if (name.toUtf8().size() > kMaxTaskNameBytes) {
        throw TaskNameError("任务名称太长（最多 " + std::to_string(kMaxTaskNameBytes) + " 字节）：" +
                            printableName(name));
    }
}

QString complementText(const QString& text) {
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        out[i] = QChar(static_cast<char16_t>(~text[i].unicode()));
    }
    return out;
}

QByteArray toWtf8(const QString& text) {
    QByteArray out;
    out.reserve(text.size() * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else {
            // Lone surrogates take the ordinary 3-byte form; strict UTF-8 has no room for them.
            appendUtf8(out, unit);
        }
    }
    return out;
}

QString fromWtf8(QByteArrayView bytes) {
    static constexpr char16_t kReplacement = 0xFFFD;
    QString out;
    out.reserve(bytes.size());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out += QChar(lead);
            ++i;
            continue;
        }
        int length = 0;
        char32_t cp = 0;
        char32_t smallest = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1F;
            smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0F;
            smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07;
            smallest = 0x10000;
        }
        bool valid = length > 0 && i + length <= n;
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!valid || cp < smallest || cp > 0x10FFFF) {
            out += QChar(kReplacement);
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(static_cast<char16_t>(cp));
        }
        i += length;
    }
    return out;
}

QByteArray encodeProfileLines(const QStringList& lines) {
    QByteArray out(kBom);
    for (const QString& line : lines) {
        out += toWtf8(complementText(line));
        out += "\r\n";
    }
    return out;
}

QStringList decodeProfileLines(QByteArrayView bytes) {
    if (bytes.startsWith(QByteArrayView(kBom))) {
        bytes = bytes.sliced(3);
    }
    // Line breaks are split before restoring: a CR or LF inside a stored value is
    // complemented and so never taken for a break.
    const QString text = fromWtf8(bytes);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        if (!end && text[i] != '\r' && text[i] != '\n') {
            continue;
        }
        if (i > start) {
            lines << complementText(text.mid(start, i - start));
        }
        if (!end && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        start = i + 1;
    }
    return lines;
}

}  // namespace korvane
