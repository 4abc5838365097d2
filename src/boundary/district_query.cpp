/*
 * Builds the district query URL from a DistrictService put together from the settings and hosts,
 * fetches it through a WebServiceClient, and turns the JSON answer into PartitionDistrict records,
 * each keeping only the longest ring of its outline. Text that is not a JSON object, or a status
 * other than 1, gives an empty result. A missing key in the answer or in any region element throws
 * DistrictAnswerError.
 */
#include "boundary/district_query.h"

#include <algorithm>
#include <cctype>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "config/settings.h"
#include "services/web_service_client.h"
#include "services/web_services.h"

namespace korvane {

namespace {

// Letters, digits and "-._~" stay, an existing "%XX" stays, every other byte is "%XX".
std::string encodeQueryText(const std::string& text) {
    // For example, "a b" becomes "a%20b" and "%41" stays as it is, but a lone "%4" becomes "%254".
    // Each byte of a UTF-8 character is escaped on its own.
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool keep = std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
        const bool escaped = c == '%' && i + 2 < text.size() &&
                             std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                             std::isxdigit(static_cast<unsigned char>(text[i + 2]));
        if (keep || escaped) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// A missing key throws; a key holding a value that is not a string reads as empty.
std::string textOf(const QJsonObject& object, const char* key) {
    if (!object.contains(QLatin1String(key))) {
        throw DistrictAnswerError(std::string("the district answer lacks \"") + key + "\"");
    }
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString().toStdString() : std::string();
}

// Accepts 1 and "1" alike; a string that is not a number reads as 0.
int integerOf(const QJsonValue& value) {
    if (value.isString()) {
        return value.toString().toInt();
    }
    return value.toInt();
}

}  // namespace

QString missingDistrictKeyText() {
    return QStringLiteral(
        "查询边界线需要高德地图Web服务的Key（32位十六进制字符）。请在设置中填写 AMapKey 后再试。");
}

bool isDistrictKey(const std::string& key) {
    // Upper- and lower-case hexadecimal digits are both accepted.
    return key.size() == 32 && std::all_of(key.begin(), key.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c));
           });
}

DistrictService districtServiceFromSettings(const Settings& settings, const ServiceHosts& hosts) {
    DistrictService service;
    // Surrounding whitespace is trimmed from the key before it is used.
    service.key = settings.text(kDistrictKeySetting).trimmed().toStdString();
    service.transport = makeWebServices(webServiceOptions(settings));
    const ServiceHost& host = hosts.host(WebService::AmapDistrict);
    service.host = host.host;
    service.https = host.https;
    return service;
}

std::string districtQueryUrl(const DistrictService& service, const std::string& keyword,
                             DistrictLevel level) {
    // Only the key and the keyword are percent-encoded; the host and the level word go in as they
    // are.
    return (service.https ? "https://" : "http://") + service.host +
           "/v3/config/district?subdistrict=0&extensions=all&level=" + districtLevelWord(level) +
           "&key=" + encodeQueryText(service.key) +
           "&s=rsv3&output=json&keywords=" + encodeQueryText(keyword);
}

// Splits at '|' and keeps the longest segment, using a strict comparison so the first of equally
// long ones wins: "1,1|22,22" gives "22,22". The `<=` bound lets the last segment be read, and an
// empty input gives an empty string.
std::string longestRing(const std::string& coords) {
    std::string best;
    std::size_t start = 0;
    while (start <= coords.size()) {
        std::size_t end = coords.find('|', start);
        if (end == std::string::npos) {
            end = coords.size();
        }
        if (end - start > best.size()) {
            best = coords.substr(start, end - start);
        }
        start = end + 1;
    }
    return best;
}

PartitionDistricts parseDistrictAnswer(const std::string& json) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json));
    // Unparsable text gives an empty result instead of throwing.
    if (!document.isObject()) {
        return {};
    }
    return parseDistrictAnswer(document.object());
}

PartitionDistricts parseDistrictAnswer(const QJsonObject& answer) {
    // All three keys are checked before the status, so even a failed answer must carry them.
    for (const char* key : {"status", "count", "districts"}) {
        if (!answer.contains(QLatin1String(key))) {
            throw DistrictAnswerError(std::string("the district answer lacks \"") + key + "\"");
        }
    }
    if (integerOf(answer.value("status")) != 1) {
        return {};
    }
    const int count = integerOf(answer.value("count"));
    const QJsonArray districts = answer.value("districts").toArray();
    PartitionDistricts result;
    // The smaller of "count" and the array's length counts: a count of 5 with 3 elements reads 3
    // regions.
    for (int i = 0; i < count && i < districts.size(); ++i) {
        const QJsonObject d = districts.at(i).toObject();
        PartitionDistrict district;
        district.name = textOf(d, "name");
        district.citycode = textOf(d, "citycode");
        district.adcode = textOf(d, "adcode");
        // Each region element must have all six keys, or the whole answer throws.
        district.coords = longestRing(textOf(d, "polyline"));
        district.center = textOf(d, "center");
        district.level = textOf(d, "level");
        result.push_back(std::move(district));
    }
    return result;
}

PartitionDistricts queryDistricts(const DistrictService& service, const std::string& keyword,
                                  DistrictLevel level) {
    // A client is built for each call over the service's shared transport.
    WebServiceClient client(service.transport);
    return parseDistrictAnswer(
        client.fetchJsonObject(WebService::AmapDistrict, districtQueryUrl(service, keyword, level)));
}

}  // namespace korvane
