#include "export/elevation_profile.h"

#include <cmath>

#include <QStringList>

#include "core/datum.h"
#include "core/polyline.h"

namespace korvane {

namespace {

constexpr int kMaxMetresShown = 1000;

QString fixed(double value, int decimals) {
    return QString::asprintf("%.*f", decimals, value);
}

}  // namespace

QString elevationLengthText(long long metres) {
    if (metres <= kMaxMetresShown) {
        return QStringLiteral(" 总距离：%1 米").arg(metres);
    }
    // Halves go to the even neighbour (2500 m -> 2, 3500 m -> 4).
    const auto kilometres = static_cast<long long>(std::nearbyint(static_cast<double>(metres) / 1000.0));
    return QStringLiteral(" 总距离：%1 公里").arg(kilometres);
}

ElevationResult parseElevationText(const QString& text) {
    ElevationResult result;
    if (text.isEmpty()) {
        return result;
    }
    QString samples = text;
    if (const qsizetype bar = text.indexOf(QLatin1Char('|')); bar >= 0) {
        bool ok = false;
        long long metres = text.left(bar).trimmed().toLongLong(&ok);
        result.lengthText = elevationLengthText(ok ? metres : 0);
        samples = text.mid(bar + 1);
    }
    const QStringList fields = samples.split(QLatin1Char(','));
    for (qsizetype i = 0; i + 2 < fields.size(); i += 3) {
        result.samples.push_back({fields[i].trimmed().toFloat(), fields[i + 1].trimmed().toFloat(),
                                  fields[i + 2].trimmed().toFloat()});
    }
    return result;
}

QString elevationPositionsText(const std::vector<ElevationSample>& samples) {
    QStringList parts;
    for (const ElevationSample& sample : samples) {
        parts << QString::asprintf("%.6f,%.6f", static_cast<double>(sample.lat),
                                   static_cast<double>(sample.lng));
    }
    return parts.join(QLatin1Char(';'));
}

QString elevationEncodedPolyline(const std::vector<ElevationSample>& samples) {
    return QString::fromStdString(encodePoints(elevationPositionsText(samples).toStdString(), false));
}

ExportPosition elevationExportPosition(const ElevationSample& sample, CoordType type) {
    const LatLng gcj{static_cast<double>(sample.lat), static_cast<double>(sample.lng)};
    LatLng out = gcj;
    if (type == CoordType::Gps) {
        out = gcjToWgs(gcj);
    } else if (type == CoordType::Baidu) {
        out = gcjToBd(gcj);
    }
    return {out.lat, out.lng};
}

QString elevationKml(const std::vector<ElevationSample>& samples, CoordType type, const QString& fileName) {
    QStringList coordinates;
    for (const ElevationSample& sample : samples) {
        const ExportPosition p = elevationExportPosition(sample, type);
        coordinates << QString::asprintf("%.6f,%.6f,%.2f", p.lng, p.lat,
                                         static_cast<double>(sample.elevation));
    }
    QString name = fileName.toHtmlEscaped();
    const QStringList lines = {
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\" "
            "xmlns:kml=\"http://www.opengis.net/kml/2.2\" xmlns:atom=\"http://www.w3.org/2005/Atom\">\r\n"
            "<Document>\r\n\t<Placemark>"),
        QStringLiteral("\t<name>") + name + QStringLiteral("</name>\r\n\t<description>Korvane</description>"),
        QStringLiteral("\t<Style><LineStyle><color>ff0000FF</color><width>3</width></LineStyle></Style>\r\n"
                       "\t\t<LineString>\r\n\t\t\t<coordinates>"),
        QStringLiteral("\t\t\t\t") + coordinates.join(QLatin1Char(' ')),
        QStringLiteral(
            "\t\t\t</coordinates>\r\n\t\t</LineString>\r\n\t</Placemark>\r\n</Document>\r\n</kml>"),
    };
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QStringList elevationSheetHeader(CoordType type) {
    const QString suffix =
        QString::fromUtf8(coordTypeSuffix(type).data(), static_cast<qsizetype>(coordTypeSuffix(type).size()));
    return {QStringLiteral("序号"), QStringLiteral("经度") + suffix, QStringLiteral("纬度") + suffix,
            QStringLiteral("高程(米)")};
}

QStringList elevationSheetRow(const ElevationSample& sample, int index, CoordType type) {
    const ExportPosition p = elevationExportPosition(sample, type);
    return {QString::number(index + 1), fixed(p.lng, 6), fixed(p.lat, 6),
            fixed(static_cast<double>(sample.elevation), 2)};
}

}  // namespace korvane
