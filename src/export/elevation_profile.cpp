/*
 * Turns the elevation profile's result text into samples and builds what is made from them: the
 * length line, a "lat,lng" positions text and its encoded polyline, a KML line, and spreadsheet
 * header and rows. Samples stay in GCJ-02 throughout. The KML and sheet outputs convert each
 * sample through elevationExportPosition into the chosen datum, while the positions text and
 * polyline keep the GCJ-02 values. The functions share no state and can be called in any order.
 */
#include "export/elevation_profile.h"

#include <cmath>

#include <QStringList>

#include "core/datum.h"
#include "core/polyline.h"
#include "io/kml_writer.h"

namespace korvane {

namespace {

// The largest length still shown in metres: 1000 gives the metre form, while 1001 gives 1.001 km,
// which rounds to "1 公里".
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
    // Empty text leaves both the samples and lengthText empty, so the caller keeps its old length
    // line.
    if (text.isEmpty()) {
        return result;
    }
    QString samples = text;
    // Only the first bar splits the text. "1500|..." gives 1.5 km, which rounds to 2, and a length
    // that is not an integer becomes 0 m. Without a bar, lengthText stays nullopt.
    if (const qsizetype bar = text.indexOf(QLatin1Char('|')); bar >= 0) {
        bool ok = false;
        long long metres = text.left(bar).trimmed().toLongLong(&ok);
        result.lengthText = elevationLengthText(ok ? metres : 0);
        samples = text.mid(bar + 1);
    }
    const QStringList fields = samples.split(QLatin1Char(','));
    // The condition i + 2 < size keeps only full triples. With 7 fields, fields 0-2 and 3-5 become
    // samples and field 6 is dropped.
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
    // Encodes exactly the text elevationPositionsText gives, so both outputs list the same GCJ-02
    // points in the same order.
    return QString::fromStdString(encodePoints(elevationPositionsText(samples).toStdString(), false));
}

LatLng elevationExportPosition(const ElevationSample& sample, Datum datum) {
    // Samples are always GCJ-02, so the source datum is fixed. The floats are widened to double
    // before converting.
    const LatLng gcj{static_cast<double>(sample.lat), static_cast<double>(sample.lng)};
    return convertDatum(gcj, Datum::Gcj02, datum);
}

QByteArray elevationKml(const std::vector<ElevationSample>& samples, Datum datum, const QString& fileName) {
    KmlPlacemark line;
    line.name = fileName;
    line.description = QStringLiteral("Korvane");
    line.lineStyle = KmlLineStyle{QStringLiteral("ff0000FF"), 3};
    line.geometry = KmlGeometry::LineString;
    for (const ElevationSample& sample : samples) {
        const LatLng p = elevationExportPosition(sample, datum);
        // KML coordinates put longitude first, unlike the positions text. The elevation becomes
        // the altitude with two decimals.
        line.coordinates << QString::asprintf("%.6f,%.6f,%.2f", p.lng, p.lat,
                                              static_cast<double>(sample.elevation));
    }
    KmlWriter kml({.extensionNamespaces = true});
    kml.beginDocument();
    kml.placemark(line);
    return kml.finish();
}

QStringList elevationSheetHeader(Datum datum) {
    const std::string_view text = exportDatumSuffix(datum);
    const QString suffix = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return {QStringLiteral("序号"), QStringLiteral("经度") + suffix, QStringLiteral("纬度") + suffix,
            QStringLiteral("高程(米)")};
}

QStringList elevationSheetRow(const ElevationSample& sample, int index, Datum datum) {
    const LatLng p = elevationExportPosition(sample, datum);
    // The shown number counts from 1 while index counts from 0, so sample 0 is row "1".
    return {QString::number(index + 1), fixed(p.lng, 6), fixed(p.lat, 6),
            fixed(static_cast<double>(sample.elevation), 2)};
}

}  // namespace korvane
