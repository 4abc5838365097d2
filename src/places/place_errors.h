#pragma once

#include <string>

#include "core/error.h"
#include "services/service_errors.h"

namespace korvane {

// A place service answered with something this program cannot read (a field it relies on is
// missing): the search or lookup ends with this message.
class PlaceServiceError : public Error {
public:
    explicit PlaceServiceError(const std::string& what) : Error(what, ErrorKind::Network) {}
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
