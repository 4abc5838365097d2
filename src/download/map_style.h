#pragma once

// The style parameter text of the Google road, hybrid and terrain tiles: which feature groups
// (or only their labels) the tile servers leave out. The styled-map window builds it from the
// user's choices; the tile URL builder appends the stored text to those tile addresses.

#include <vector>

#include <QString>
#include <QStringList>

namespace korvane {

// A feature group of the style tree: its caption, identifier and the feature type number the
// style text uses. `children` is empty for the leaves.
struct StyleFeature {
    QString caption;
    QString id;
    int number = 0;
    std::vector<StyleFeature> children;
};

// The six top groups in tree order, each with its children.
const std::vector<StyleFeature>& styleFeatureTree();

// The feature type number of `id` ("poi" 2, "road.highway" 49, ...); 0 for an unknown id.
int styleFeatureNumber(const QString& id);

// The visibility choices of a group.
inline const QString kStyleHidden = QStringLiteral("不可见");
inline const QString kStyleLabelsHidden = QStringLiteral("仅标签不可见");

// One group and the visibility the user chose for it.
struct StyleChoice {
    QString id;
    QString value;  // empty, kStyleHidden or kStyleLabelsHidden
    std::vector<StyleChoice> children;
};

// The style entry of one group: "s.t:N" when hidden, "s.t:N|s.e:l.t" when only its labels are
// hidden, empty otherwise.
QString styleEntry(const QString& id, const QString& value);

// The entries of `choices` in tree order; the children of a hidden group (compared without
// regard to case) are left out, whatever their values.
QStringList styleEntries(const std::vector<StyleChoice>& choices);

// Percent-encodes UTF-8: letters, digits and "-._~" stay, "%" with two hexadecimal digits
// stays as it is, every other byte becomes "%XX" (upper case).
QString percentEncodeStyle(const QString& text);

// "&apistyle=" + the encoded entries (each followed by "|p.v:off", joined by ",") +
// "&style=47%2C37%7Csmartmaps". With no entries the apistyle value is empty.
QString styleParamsText(const QStringList& entries);

// A named complete style text, sent as written (not encoded).
struct StylePreset {
    QString name;
    QString text;
};
// "缺省样式" (no styling), "无标签", "无信息点".
const std::vector<StylePreset>& stylePresets();

}  // namespace korvane
