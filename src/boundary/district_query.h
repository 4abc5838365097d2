#pragma once

// Outlines from AMap's district web service ("查询边界线"). The service needs a key of the
// user's own (the secret setting AMapKey, 32 lower-case hexadecimal characters); answers are
// cached on disk by the MD5 of their URL and never expire, so a region asked for again costs
// no request. Requests go through the configured proxy like tile downloads, by the same client
// as the place services; the host may be moved in sources.json ("amapDistrict").

#include <memory>
#include <string>
#include <vector>

#include <QJsonObject>
#include <QString>

#include "boundary/region_tree.h"
#include "core/error.h"
#include "services/service_hosts.h"
#include "services/service_transport.h"

namespace korvane {

class Settings;

// One region of an answer. `coords` is one ring, "lng,lat;lng,lat;...": of a region with
// several parts the longest ring (most characters; the first of equally long ones).
struct PartitionDistrict {
    std::string name;
    std::string citycode;
    std::string adcode;
    std::string coords;
    std::string center;
    std::string status;  // never filled
    std::string level;
};
using PartitionDistricts = std::vector<PartitionDistrict>;

// An answer that is a JSON object with status 1 but lacks "status", "count", "districts" or a
// key of a region element.
class DistrictAnswerError : public Error {
public:
    explicit DistrictAnswerError(const std::string& what) : Error(what, ErrorKind::Network) {}
};

struct DistrictService {
    std::string host = "restapi.amap.com";  // "host" or "host:port"
    bool https = false;
    std::string key;
    // The web services with the configured proxy and time-outs, over the shared response cache.
    std::shared_ptr<ServiceTransport> transport;
};

// The key setting's name and what a user is told without a key.
inline constexpr const char* kDistrictKeySetting = "AMapKey";
QString missingDistrictKeyText();

// Whether `key` has the service key's form: 32 hexadecimal characters.
bool isDistrictKey(const std::string& key);

// The service with the key, proxy and time-outs of the settings, the shared web cache and the
// host of `hosts` (the engine context's, read from the user's sources.json).
DistrictService districtServiceFromSettings(const Settings& settings, const ServiceHosts& hosts);

// "http://HOST/v3/config/district?subdistrict=0&extensions=all&level=LEVEL&key=KEY&s=rsv3&
// output=json&keywords=KEYWORD", the keyword percent-encoded as UTF-8.
std::string districtQueryUrl(const DistrictService& service, const std::string& keyword, DistrictLevel level);

// The longest ring of a "|"-separated outline; the first of equally long rings.
std::string longestRing(const std::string& coords);

// Reads an answer: empty for text that is not a JSON object or a status other than 1; as many
// regions as "count" says, from "districts" in order. Throws DistrictAnswerError when a key is
// missing.
PartitionDistricts parseDistrictAnswer(const std::string& json);
// The same for an answer already read as a JSON object.
PartitionDistricts parseDistrictAnswer(const QJsonObject& answer);

// Queries one region through the service's transport (answers kept in the response cache). Blocks: call it on
// a worker thread. Throws DistrictAnswerError as parseDistrictAnswer does, WebServiceError when the service
// cannot be reached or its answer is no JSON object (a dead service is never "no outline").
PartitionDistricts queryDistricts(const DistrictService& service, const std::string& keyword,
                                  DistrictLevel level);

}  // namespace korvane
