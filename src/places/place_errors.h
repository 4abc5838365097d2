#pragma once

#include <string>

#include "core/error.h"

namespace korvane {

// A place service answered with something this program cannot read (a field it relies on is
// missing): the search or lookup ends with this message.
class PlaceServiceError : public Error {
public:
    explicit PlaceServiceError(const std::string& what) : Error(what, ErrorKind::Network) {}
};

// A web service could not be asked or gave no usable answer: no connection, a time-out, an
// HTTP status other than 200, an answer that is empty, too large or no JSON. The message names
// the service and the reason ("百度地点检索连接失败：…"); it never holds the request's address,
// which carries the user's key.
class WebServiceError : public Error {
public:
    WebServiceError(const std::string& service, const std::string& reason)
        : Error(service + "连接失败：" + reason, ErrorKind::Network), m_reason(reason) {}
    const std::string& reason() const { return m_reason; }

private:
    std::string m_reason;
};

// A keyed place service was asked for without its key. The message names the setting and
// where to set it.
class MissingKeyError : public Error {
public:
    explicit MissingKeyError(const std::string& settingKey, const std::string& service)
        : Error(service + "需要密钥 " + settingKey +
                    "：请在“设置”→“密钥”页填写，或运行 korvane-cli settings set " + settingKey +
                    " -（从标准输入读取密钥）。",
                ErrorKind::Config),
          m_key(settingKey) {}
    const std::string& key() const { return m_key; }

private:
    std::string m_key;
};

}  // namespace korvane
