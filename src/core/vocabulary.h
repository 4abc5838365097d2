#pragma once

#include <array>
#include <string_view>

namespace korvane {

// A map label language: the code replaces "zh-cn" in Google tile URLs.
struct MapLanguage {
    std::string_view code;
    std::string_view name;
};

// The 57 label languages in list order. "eu" (Basque) appears twice, at positions 1
// and 13; the list is indexed by position, so both entries stay.
const std::array<MapLanguage, 57>& mapLanguages();

// A city of the Baidu 3D view with its centre "lat,lng,zoom".
struct Baidu3DCity {
    std::string_view name;
    std::string_view centre;
};
const std::array<Baidu3DCity, 4>& baidu3DCities();

}  // namespace korvane
