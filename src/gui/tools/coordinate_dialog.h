#pragma once
// The coordinate window: a position typed in decimal degrees or in degrees, minutes and seconds
// is shown both ways and marked on the map; a position is converted between WGS-84, GCJ-02 and
// BD-09 and the result marked on the map.

#include <QDialog>

#include <array>

#include "core/datum.h"
#include "core/geo_types.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace korvane {

class UserPrompts;

// One conversion of the list: a position in datum `from` is shown in datum `to`.
struct DatumConversion {
    Datum from;
    Datum to;
};

// The conversions of the list, in its order: GCJ-02 to WGS-84, WGS-84 to GCJ-02, BD-09 to
// WGS-84, WGS-84 to BD-09.
inline constexpr std::array<DatumConversion, 4> kDatumConversions{{{Datum::Gcj02, Datum::Wgs84},
                                                                   {Datum::Wgs84, Datum::Gcj02},
                                                                   {Datum::Bd09, Datum::Wgs84},
                                                                   {Datum::Wgs84, Datum::Bd09}}};

// The position converted as the list item `conversion` says (an index outside the list leaves
// it unchanged).
LatLng convertByListItem(int conversion, const LatLng& position);

class CoordinateDialog : public QDialog {
    Q_OBJECT
public:
    // `prompts` shows the help text; it must outlive the window.
    explicit CoordinateDialog(UserPrompts& prompts, QWidget* parent = nullptr);

    // "定位": fills the other form of the position and asks for a marker there; nothing when
    // both coordinates are 0. An empty field reads as 0; text that is not a number (a whole
    // number for degrees and minutes) or a coordinate past its range is refused with the reason.
    void locate();
    // "转换": converts the right group's position and asks for a marker at the result. An empty
    // field reads as a fixed position; bad text and out-of-range numbers are refused as above.
    void convert();
    // "清空": empties every field of the left group.
    void clearLeftGroup();
    void showHelp();

signals:
    // A new marker at the position, at zoom level `zoom`.
    void markerRequested(double lat, double lng, int zoom);

private:
    void updateMode();

    UserPrompts& m_prompts;
    QRadioButton* m_byDms = nullptr;
    QRadioButton* m_byDegrees = nullptr;
    QLineEdit* m_lngDegree = nullptr;
    QLineEdit* m_lngMinute = nullptr;
    QLineEdit* m_lngSecond = nullptr;
    QLineEdit* m_latDegree = nullptr;
    QLineEdit* m_latMinute = nullptr;
    QLineEdit* m_latSecond = nullptr;
    QLineEdit* m_lng = nullptr;
    QLineEdit* m_lat = nullptr;
    QLineEdit* m_lngTest = nullptr;
    QLineEdit* m_latTest = nullptr;
    QLineEdit* m_result = nullptr;
    QComboBox* m_type = nullptr;
};

}  // namespace korvane
