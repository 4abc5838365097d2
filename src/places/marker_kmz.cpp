/*
 * Converts markers to and from KML. On the way out, markersKml builds the document through
 * KmlWriter, and exportMarkersKmz resolves each distinct icon via markerIconSource before
 * kmz::write zips it all. On the way in, readMarkersKml first collects raw placemarks and shared
 * styles in one streaming pass. It then turns each placemark into a Marker, matching icons against
 * the icon listing and dropping what markerProblem refuses. importMarkerFile fetches the text from
 * a .kmz or .kml file and hands the markers to MarkerStore::replaceAll, and sends any other file
 * to importFrom.
 */
#include "places/marker_kmz.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include "io/kml_writer.h"
#include "io/zip_folder.h"
#include "places/kmz_file.h"
#include "places/marker_icons.h"
#include "places/marker_store.h"

namespace korvane {
namespace {

// The largest document read from a KMZ or KML file: far above any marker list, far below
// what would exhaust the memory.
constexpr qint64 kMaxKmlBytes = 64 * 1024 * 1024;

// At most 15 significant digits, "." as separator, never an exponent.
QString coordinate(double value) {
    // Example: 1e-7 prints as "1e-07" with 'g', so it is redone in fixed notation as
    // "0.000000100000000" and trimmed to "0.0000001".
    QString text = QString::number(value, 'g', 15);
    if (text.contains('e')) {
        text = QString::number(value, 'f', 15);
        while (text.endsWith('0')) {
            text.chop(1);
        }
        if (text.endsWith('.')) {
            text.chop(1);
        }
    }
    return text;
}

QString styleId(const QString& iconName) {
    // Example: "pin.v2.png" gives the style id "pin".
    const qsizetype dot = iconName.indexOf('.');
    return dot < 0 ? iconName : iconName.left(dot);
}

KmlPlacemark placemark(const Marker& marker, bool withStyle) {
    KmlPlacemark placemark;
    placemark.name = marker.name;
    placemark.description = marker.content;
    if (withStyle) {
        placemark.styleUrl = '#' + styleId(marker.iconName);
    }
    // KML orders a tuple as longitude, latitude, altitude, and the altitude is always written as
    // 0.
    placemark.coordinates = {coordinate(marker.lng) + ',' + coordinate(marker.lat) + ",0"};
    return placemark;
}

struct RawPlacemark {
    QString name;
    QString description;
    QString styleUrl;
    QString ownIcon;  // the href of the placemark's own style
    QString coordinates;
    bool hasPoint = false;
};

// The file name an icon reference ends with ("files/pin.png" → "pin.png").
QString iconFileName(const QString& href) {
    // Takes whichever separator comes last. With no separator, both searches give -1 and mid(0)
    // keeps the whole text.
    const qsizetype slash = std::max(href.lastIndexOf('/'), href.lastIndexOf('\\'));
    return href.mid(slash + 1).trimmed();
}

// "lng,lat[,alt]" of the first tuple; false when it does not hold two numbers.
bool parsePosition(const QString& text, double& lat, double& lng) {
    // simplified() turns newlines and runs of spaces into single spaces, so splitting on ' '
    // yields the tuples, and only the first is used. Example: " 116.4,39.9,0  117,40 " gives lng
    // 116.4 and lat 39.9.
    const QStringList tuples = text.simplified().split(' ', Qt::SkipEmptyParts);
    if (tuples.isEmpty()) {
        return false;
    }
    const QStringList parts = tuples.first().split(',');
    if (parts.size() < 2) {
        return false;
    }
    bool okLng = false;
    bool okLat = false;
    lng = parts[0].toDouble(&okLng);
    lat = parts[1].toDouble(&okLat);
    return okLng && okLat && std::isfinite(lat) && std::isfinite(lng);
}

// `name`, or it with " (n)" for the first n from 2 that no earlier marker has (letter case
// ignored), within the marker's width.
QString uniqueName(const QString& name, QSet<QString>& taken) {
    QString candidate = name;
    // Example: with "home" and "home (2)" taken, "Home" tries "Home (2)" and ends at "Home (3)".
    // The base is cut so base plus suffix fits kMarkerNameLength, so a 50-character name keeps 46
    // characters before " (2)".
    for (int n = 2; taken.contains(candidate.toCaseFolded()); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        candidate = name.left(kMarkerNameLength - suffix.size()) + suffix;
    }
    // The folded form is recorded so that later names collide regardless of case. readMarkersKml
    // removes it again for a marker it drops.
    taken.insert(candidate.toCaseFolded());
    return candidate;
}

}  // namespace

QByteArray markersKml(const std::vector<Marker>& markers, const QSet<QString>& iconsCarried) {
    KmlWriter kml;
    kml.beginDocument();
    for (const Marker& marker : markers) {
        // All style blocks precede the placemarks. A shared icon's block is emitted once per
        // marker using it, each time with the same id.
        if (iconsCarried.contains(marker.iconName)) {
            kml.iconStyle(styleId(marker.iconName), "files/" + marker.iconName);
        }
    }
    for (const Marker& marker : markers) {
        // The style reference is written only for a carried icon, so no placemark points at a
        // style that is absent.
        kml.placemark(placemark(marker, iconsCarried.contains(marker.iconName)));
    }
    return kml.finish();
}

void exportMarkersKmz(const QString& target, const std::vector<Marker>& markers, const QString& iconFolder) {
    if (markers.empty()) {
        return;
    }
    std::vector<kmz::IconFile> icons;
    QSet<QString> carried;
    for (const Marker& marker : markers) {
        // Each carried icon name is resolved and copied once. A name that resolves to nothing is
        // tried again for later markers but never carried.
        if (carried.contains(marker.iconName)) {
            continue;
        }
        const QString source = markerIconSource(iconFolder, marker.iconName);
        if (!source.isEmpty()) {
            icons.push_back({marker.iconName, source});
            carried.insert(marker.iconName);
        }
    }
    kmz::write(target, markersKml(markers, carried), icons);
}

KmlMarkers readMarkersKml(const QByteArray& kml, const MarkerImportDefaults& defaults) {
    std::map<QString, QString> styles;  // style id → icon href
    std::vector<RawPlacemark> placemarks;
    QXmlStreamReader xml(kml);
    // The parse tracks its own element depth so that a placemark's direct name, description and
    // styleUrl children are told apart from same-named elements nested deeper.
    QString styleIdInProgress;
    bool inPlacemark = false;
    bool inStyle = false;
    int depthOfPlacemark = 0;
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // Any Style end tag clears inStyle. A placemark ends when an end tag arrives at the
            // depth its start tag had.
            if (xml.name() == QLatin1String("Style")) {
                inStyle = false;
            }
            if (inPlacemark && depth == depthOfPlacemark) {
                inPlacemark = false;
            }
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        ++depth;
        const QStringView name = xml.name();
        if (name == QLatin1String("Placemark")) {
            placemarks.emplace_back();
            inPlacemark = true;
            depthOfPlacemark = depth;
        } else if (name == QLatin1String("Style")) {
            inStyle = true;
            // A Style without an id keeps an empty id, so its icon is only kept when the Style
            // lies inside a placemark.
            styleIdInProgress = xml.attributes().value("id").toString();
        } else if (name == QLatin1String("href") && inStyle) {
            // readElementText consumes the end tag, which the EndElement branch then never sees,
            // so depth is lowered by hand here. The same holds for the Point and field branches
            // below.
            const QString href = xml.readElementText();
            --depth;
            // An icon in a placemark's own Style is stored on that placemark. Outside a placemark,
            // it is stored under the style's id for later "#id" lookups.
            if (inPlacemark) {
                placemarks.back().ownIcon = href;
            } else if (!styleIdInProgress.isEmpty()) {
                styles[styleIdInProgress] = href;
            }
        } else if (inPlacemark && !inStyle) {
            QString* field = nullptr;
            if (name == QLatin1String("name") && depth == depthOfPlacemark + 1) {
                field = &placemarks.back().name;
            } else if (name == QLatin1String("description") && depth == depthOfPlacemark + 1) {
                field = &placemarks.back().description;
            } else if (name == QLatin1String("styleUrl") && depth == depthOfPlacemark + 1) {
                field = &placemarks.back().styleUrl;
            } else if (name == QLatin1String("Point") && !placemarks.back().hasPoint) {
                // Only a point places a marker; lines and polygons have coordinates too.
                while (xml.readNextStartElement()) {
                    // readNextStartElement walks only the Point's children and returns false at
                    // its end tag, so the whole Point is consumed. The hasPoint guard lets only a
                    // placemark's first Point count.
                    if (xml.name() == QLatin1String("coordinates")) {
                        placemarks.back().coordinates = xml.readElementText();
                        placemarks.back().hasPoint = true;
                    } else {
                        xml.skipCurrentElement();
                    }
                }
                --depth;  // the point's end has been read
            }
            // IncludeChildElements gathers the text inside nested markup instead of failing on it,
            // so a description holding child elements still reads as text.
            if (field != nullptr) {
                *field = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                --depth;
            }
        }
    }
    // A parse error ends the loop, and none of the placemarks read so far are returned.
    if (xml.hasError()) {
        throw MarkerStoreError("不是可读的 KML 文件（第 " + std::to_string(xml.lineNumber()) + " 行：" +
                               xml.errorString().toStdString() + "）");
    }

    KmlMarkers result;
    QSet<QString> taken;
    // The user's icon folder, else (the command line, a closed window) the shipped icons, which
    // the window's folder is a copy of: the icon positions agree.
    std::vector<MarkerIconData> icons = markerIconFiles(defaults.iconFolder);
    if (icons.empty()) {
        icons = markerIconFiles(shippedIconFolder());
    }
    for (const RawPlacemark& raw : placemarks) {
        Marker marker;
        // Placemarks without a Point, such as lines and polygons, or with coordinates that do not
        // parse count as skipped.
        if (!raw.hasPoint || !parsePosition(raw.coordinates, marker.lat, marker.lng)) {
            ++result.skipped;
            continue;
        }
        QString name = raw.name.simplified().left(kMarkerNameLength);
        if (name.isEmpty()) {
            // N is the number of markers kept so far plus one, so skipped placemarks leave no gap
            // in the numbering.
            name = QStringLiteral("标记 %1").arg(result.markers.size() + 1);
        }
        marker.name = uniqueName(name, taken);
        marker.content = raw.description.trimmed().left(kMarkerContentLength);
        QString href = raw.ownIcon;
        // Styles were all collected during the pass, so a "#id" resolves even when its Style comes
        // after the placemark in the document.
        if (href.isEmpty() && raw.styleUrl.startsWith('#')) {
            const auto style = styles.find(raw.styleUrl.mid(1));
            if (style != styles.end()) {
                href = style->second;
            }
        }
        // The defaults stay unless the listing has an exact, case-sensitive name match; that
        // match's position becomes imageIndex.
        marker.iconName = defaults.defaultIconName;
        marker.imageIndex = defaults.defaultImageIndex;
        const QString iconName = iconFileName(href);
        for (std::size_t i = 0; i < icons.size(); ++i) {
            if (!iconName.isEmpty() && icons[i].name == iconName) {
                marker.iconName = iconName;
                marker.imageIndex = static_cast<int>(i);
                break;
            }
        }
        marker.minZoom = defaults.minZoom;
        marker.labelVisible = true;
        if (markerProblem(marker)) {
            ++result.skipped;  // a position no marker may have (0, or out of range)
            // Frees the name so a later placemark with that name gets it without a suffix.
            taken.remove(marker.name.toCaseFolded());
            continue;
        }
        result.markers.push_back(std::move(marker));
    }
    return result;
}

int importMarkerFile(MarkerStore& store, const QString& fileName, const MarkerImportDefaults& defaults) {
    // The extension decides the format, with letter case ignored. Any other extension goes to
    // importFrom, which reports no skipped placemarks.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix != "kmz" && suffix != "kml") {
        store.importFrom(fileName);
        return 0;
    }
    const std::string shown = QDir::toNativeSeparators(fileName).toStdString();
    QByteArray document;
    if (suffix == "kmz") {
        try {
            // Takes the first entry ending in ".kml", capped at kMaxKmlBytes. IoError is rethrown
            // as MarkerStoreError so callers catch one type.
            document = readFirstZipEntry(fileName, ".kml", kMaxKmlBytes);
        } catch (const IoError& error) {
            throw MarkerStoreError(error.what());
        }
    } else {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            throw MarkerStoreError(shown + ": " + file.errorString().toStdString());
        }
        // The size is checked before readAll, so an oversized file is never loaded.
        if (file.size() > kMaxKmlBytes) {
            throw MarkerStoreError(shown + ": 文件太大。");
        }
        document = file.readAll();
    }
    KmlMarkers read;
    try {
        read = readMarkersKml(document, defaults);
    } catch (const MarkerStoreError& error) {
        throw MarkerStoreError(shown + " " + error.what());
    }
    // The store changes only after the whole text has parsed, and replaceAll checks every marker
    // before it deletes anything.
    store.replaceAll(std::move(read.markers), fileName);
    return read.skipped;
}

}  // namespace korvane
