/*
 * Holds two fixed lookup tables, the map label languages and the Baidu 3D cities, as constexpr
 * arrays in an anonymous namespace. Each is handed out by const reference through its accessor, so
 * every caller reads the same static storage.
 */
#include "core/vocabulary.h"

namespace korvane {
namespace {

// The size 57 must match the accessor's return type. More entries fail to compile, while fewer
// would leave the trailing entries as empty views rather than raise an error.
constexpr std::array<MapLanguage, 57> kLanguages{{
    {"ar", "Arabic"},
    {"eu", "Basque"},
    {"bg", "Bulgarian"},
    {"bn", "Bengali"},
    {"ca", "Catalan"},
    {"cs", "Czech"},
    {"da", "Danish"},
    {"de", "German"},
    {"el", "Greek"},
    {"en", "English"},
    {"en-AU", "English (Australian)"},
    {"en-GB", "English (Great britai)"},
    {"es", "Spanish"},
    {"eu", "Basque"},
    {"fa", "Farsi"},
    {"fi", "Finnish"},
    {"fil", "Filipino"},
    {"fr", "French"},
    {"gl", "Galician"},
    {"gu", "Gujarati"},
    {"hi", "Hindi"},
    {"hr", "Croatian"},
    {"hu", "Hungarian"},
    {"id", "Indonesian"},
    {"it", "Italian"},
    {"iw", "Hebrew"},
    {"ja", "Japanese"},
    {"kn", "Kannada"},
    {"ko", "Korean"},
    {"lt", "Lithuanian"},
    {"lv", "Latvian"},
    {"ml", "Malayalam"},
    {"mr", "Marathi"},
    {"nl", "Dutch"},
    {"nn", "Norwegian nynorsk"},
    {"no", "Norwegian"},
    {"or", "Oriya"},
    {"pl", "Polish"},
    {"pt", "Portuguese"},
    {"pt-BR", "Portuguese (Brazil)"},
    {"pt-PT", "Portuguese (Portugal)"},
    {"rm", "Romansch"},
    {"ro", "Romanian"},
    {"ru", "Russian"},
    {"sk", "Slovak"},
    {"sl", "Slovenian"},
    {"sr", "Serbian"},
    {"sv", "Swedish"},
    {"tl", "Tagalog"},
    {"ta", "Tamil"},
    {"te", "Telugu"},
    {"th", "Thai"},
    {"tr", "Turkish"},
    {"uk", "Ukrainian"},
    {"vi", "Vietnamese"},
    {"zh-CN", "中文简体"},
    {"zh-TW", "中文繁體"},
}};

// Each centre is a single "lat,lng,zoom" string that callers split themselves.
constexpr std::array<Baidu3DCity, 4> kBaidu3DCities{{
    {"北京", "39.914889,116.403874,16"},
    {"上海", "31.249162,121.487899,16"},
    {"广州", "23.120049,113.30765,16"},
    {"深圳", "22.546054,114.025974,16"},
}};

}  // namespace

// The reference stays valid for the whole program, since it names a namespace-scope constant.
const std::array<MapLanguage, 57>& mapLanguages() {
    return kLanguages;
}
const std::array<Baidu3DCity, 4>& baidu3DCities() {
    return kBaidu3DCities;
}

}  // namespace korvane
