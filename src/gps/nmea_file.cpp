/*
 * Parses one GGA sentence into a GpxWaypoint and keeps a capped log of sentences it could not
 * read. gpggaToGpxWpt checks the talker, the optional checksum and the first comma, then reads the
 * time from the text after the tag. It then walks the remaining fields in order with FieldCursor
 * and the number helpers, each of which yields a default instead of failing. Any exception marks
 * the way point unreadable, and addLog swallows its own failures, so the parser never throws.
 */
#include "gps/nmea_file.h"

#include <optional>

#include <QTime>

namespace korvane {
namespace {

constexpr qsizetype kMaxLogLines = 100;
constexpr qint64 kMsecsPerDay = 24 * 60 * 60 * 1000;

// Walks the comma-separated fields after the tag. next() drops everything up to and including
// the next comma and gives the text up to the following comma; the last field, which has no
// comma after it, comes out empty (it carries the checksum).
class FieldCursor {
public:
    explicit FieldCursor(QString rest) : m_rest(std::move(rest)) {}

    // The cursor starts right after the tag's comma, so the first call skips the time field;
    // readTimeOfDay reads that field from rest() instead.
    QString next() {
        const qsizetype comma = m_rest.indexOf(u',');
        if (comma < 0) {
            m_rest.clear();
            return {};
        }
        m_rest = m_rest.mid(comma + 1);
        const qsizetype following = m_rest.indexOf(u',');
        return following < 0 ? QString() : m_rest.left(following);
    }

    const QString& rest() const { return m_rest; }

private:
    QString m_rest;
};

std::optional<double> readNumber(const QString& text) {
    bool ok = false;
    // QString::toDouble reads the C locale's form ("." as the separator) in every locale.
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<int> readInteger(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// ddmm.mmmm (or dddmm.mmmm): the minutes are the two digits before the "." and what follows it.
double readDegreesMinutes(const QString& field) {
    qsizetype dot = field.indexOf(u'.');
    if (dot < 0) {
        dot = field.size();
    }
    // Example: "3114.5678" has its dot at 4, so degrees "31" and minutes "14.5678" give 31.24279…;
    // an empty field gives 0 + 0 = 0.
    const qsizetype minutesStart = std::max<qsizetype>(dot - 2, 0);
    const double degrees = readNumber(field.left(minutesStart)).value_or(0.0);
    const double minutes = readNumber(field.mid(minutesStart)).value_or(0.0);
    return degrees + minutes / 60.0;
}

// hhmmss or hhmmss.sss at the start of `rest` (the fields after the tag): the time of day in
// days, or 0 when it does not read.
double readTimeOfDay(const QString& rest) {
    const qsizetype comma = rest.indexOf(u',');
    const QString field = comma < 0 ? rest : rest.left(comma);
    const qsizetype dot = field.indexOf(u'.');
    const QString clock = dot < 0 ? field : field.left(dot);
    // Fractions are cut or padded to milliseconds: ".5" becomes 500 and ".1234" becomes 123, so
    // "123519.5" reads 45319500 ms, about 0.5245 of a day.
    QString millis = dot < 0 ? QString() : field.mid(dot + 1).left(3);
    millis = millis.leftJustified(3, u'0');
    // Anything but six clock digits, or an invalid hour, minute or second, gives 0, which is
    // midnight of day 0.
    if (clock.size() != 6) {
        return 0.0;
    }
    const QString text = clock.left(2) + u':' + clock.mid(2, 2) + u':' + clock.mid(4, 2) + u'.' + millis;
    const QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss.zzz"));
    return time.isValid() ? static_cast<double>(time.msecsSinceStartOfDay()) / kMsecsPerDay : 0.0;
}

// Quality 1 is stored as "2d" and raised to "3d" once a nonzero altitude is read. A missing
// quality gives "none", and 4 and above give an empty fix.
QString fixOfQuality(int quality) {
    switch (quality) {
        case 0:
            return QStringLiteral("none");
        case 1:
            return QStringLiteral("2d");
        case 2:
            return QStringLiteral("dgps");
        case 3:
            return QStringLiteral("pps");
        default:
            return {};
    }
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

}  // namespace

bool isGgaSentence(const QString& sentence) {
    return sentence.contains(QLatin1String("$GPGGA")) || sentence.contains(QLatin1String("$GNGGA"));
}

bool nmeaChecksumAccepts(const QString& sentence) {
    const QString text = sentence.trimmed();
    const qsizetype star = text.lastIndexOf(u'*');
    if (star < 0) {
        return true;
    }
    const qsizetype start = text.indexOf(u'$');
    // After trimming, exactly two characters must follow the star, and a "$" must come before it.
    if (start < 0 || start > star || text.size() != star + 3) {
        return false;
    }
    const int high = hexDigit(text[star + 1]);
    const int low = hexDigit(text[star + 2]);
    if (high < 0 || low < 0) {
        return false;
    }
    int sum = 0;
    // XOR of the code units between the first "$" and the star: "$A*41" passes, because 'A' is
    // 0x41.
    for (qsizetype i = start + 1; i < star; ++i) {
        sum ^= text[i].unicode();
    }
    return sum == high * 16 + low;
}

void NmeaFile::gpggaToGpxWpt(const QString& sentence, GpxWaypoint& wpt) noexcept {
    try {
        const QString text = sentence.trimmed();
        if (!isGgaSentence(text)) {
            // Log lines quote only the first 80 or 120 characters of the sentence.
            addLog(QStringLiteral("not a GGA sentence: ") + text.left(80));
            wpt.sat = GpxWaypoint::kUnreadable;
            return;
        }
        if (!nmeaChecksumAccepts(text)) {
            addLog(QStringLiteral("wrong checksum: ") + text.left(120));
            wpt.sat = GpxWaypoint::kUnreadable;
            return;
        }
        const qsizetype tagEnd = text.indexOf(u',');
        if (tagEnd < 0) {
            addLog(QStringLiteral("no fields: ") + text.left(80));
            wpt.sat = GpxWaypoint::kUnreadable;
            return;
        }
        FieldCursor fields(text.mid(tagEnd + 1));
        // The time is stored before the hemisphere test, so a sentence without a fix still updates
        // dateTime.
        wpt.dateTime = readTimeOfDay(fields.rest());

        const double latitude = readDegreesMinutes(fields.next());
        const QString north = fields.next();
        if (north.isEmpty()) {
            return;  // no fix yet
        }
        wpt.latitude = north.startsWith(u'N') ? latitude : -latitude;
        const double longitude = readDegreesMinutes(fields.next());
        wpt.longitude = fields.next().startsWith(u'E') ? longitude : -longitude;

        wpt.fix = fixOfQuality(readInteger(fields.next()).value_or(0));
        const std::optional<int> satellites = readInteger(fields.next());
        // Missing and negative counts, and counts of 255 or more, become kUnknownSatellites.
        wpt.sat = satellites && *satellites >= 0 && *satellites < GpxWaypoint::kUnknownSatellites
                      ? static_cast<std::uint8_t>(*satellites)
                      : GpxWaypoint::kUnknownSatellites;
        wpt.hdop = readNumber(fields.next()).value_or(-1.0);
        wpt.altitude = readNumber(fields.next()).value_or(0.0);
        if (wpt.altitude != 0.0 && wpt.fix == QLatin1String("2d")) {
            wpt.fix = QStringLiteral("3d");
        }
        fields.next();  // altitude unit
        wpt.geoidheight = readNumber(fields.next()).value_or(0.0);
        fields.next();  // geoid unit
        wpt.ageofdgpsdata = readNumber(fields.next()).value_or(-1.0);
        wpt.dgpsid = readInteger(fields.next()).value_or(-1);
    } catch (...) {
        // A throw part way leaves the fields read so far in place.
        wpt.sat = GpxWaypoint::kUnreadable;
    }
}

void NmeaFile::addLog(const QString& text) {
    try {
        m_log.append(text);
        // Appending before trimming keeps the newest 100 lines and drops the oldest first.
        if (m_log.size() > kMaxLogLines) {
            m_log.removeFirst();
        }
    } catch (...) {
        // A full memory loses a log line, never the caller's way point.
    }
}

}  // namespace korvane
