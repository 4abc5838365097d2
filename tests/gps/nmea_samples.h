#pragma once
// Sentences for the GPS tests: any body gets its correct checksum.
#include <QByteArray>
#include <QString>

namespace korvane::testutil {

// "$" + body + "*" + the two hexadecimal digits of its checksum.
inline QString nmeaSentence(const QString& body) {
    int sum = 0;
    for (QChar c : body) {
        sum ^= c.unicode();
    }
    return QStringLiteral("$%1*%2").arg(body, QString::number(sum, 16).rightJustified(2, u'0').toUpper());
}

// A GGA sentence at `lat`/`lng` given as NMEA fields ("4807.038", "N", ...), with a line end.
inline QByteArray ggaLine(const QString& time, const QString& lat, const QString& ns, const QString& lng,
                          const QString& ew) {
    return nmeaSentence(
               QStringLiteral("GPGGA,%1,%2,%3,%4,%5,1,08,0.9,545.4,M,46.9,M,,").arg(time, lat, ns, lng, ew))
               .toLatin1() +
           "\r\n";
}

}  // namespace korvane::testutil
