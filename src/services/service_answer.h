#pragma once

// Reading the answers of the web services.

#include <cstddef>
#include <optional>
#include <string>

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "services/service_transport.h"

namespace korvane {

// The bytes read as UTF-8 or as GBK.
QString decodeText(const QByteArray& bytes, TextEncoding encoding);

// The JSON object of an answer: the text from its first "{" to its last "}", read with
// `encoding`. Empty when there is none.
std::optional<QJsonObject> readJsonObject(const char* data, std::size_t size, TextEncoding encoding);

// The start of an answer that is no JSON, printable and short, for the message that says so.
std::string answerStart(const std::string& body);

}  // namespace korvane
