/*
 * Turns raw service answers into text and JSON. readJsonObject decodes GBK into UTF-8 when asked
 * and hands the bytes to parseObject, and answerStart builds a short printable excerpt for error
 * messages.
 */
#include "services/service_answer.h"

#include <string_view>

#include <QJsonDocument>
#include <QStringDecoder>

namespace korvane {
namespace {

std::optional<QJsonObject> parseObject(const char* data, std::size_t size) {
    const std::string_view text(data, size);
    // Taking the first '{' to the last '}' drops text around the object, so cb({"a":1}); parses as
    // {"a":1}.
    const std::size_t first = text.find('{');
    const std::size_t last = text.rfind('}');
    if (first == std::string_view::npos || last == std::string_view::npos || last < first) {
        return std::nullopt;
    }
    // fromRawData does not copy, so the slice is valid only while data is. It is parsed and
    // dropped here.
    const QByteArray slice = QByteArray::fromRawData(data + first, static_cast<qsizetype>(last - first + 1));
    const QJsonDocument document = QJsonDocument::fromJson(slice);
    if (!document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

}  // namespace

QString decodeText(const QByteArray& bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        return QString::fromUtf8(bytes);
    }
    QStringDecoder decoder("GBK");
    if (!decoder.isValid()) {
        return QString::fromUtf8(bytes);  // a Qt without ICU: the names that matter are rarely GBK-only
    }
    return decoder.decode(bytes);
}

std::optional<QJsonObject> readJsonObject(const char* data, std::size_t size, TextEncoding encoding) {
    if (encoding == TextEncoding::Utf8) {
        return parseObject(data, size);
    }
    const QByteArray utf8 =
        decodeText(QByteArray::fromRawData(data, static_cast<qsizetype>(size)), encoding).toUtf8();
    return parseObject(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

std::string answerStart(const std::string& body) {
    std::string start;
    bool blank = false;
    for (const char c : body) {
        if (start.size() >= 48) {
            start += "…";
            break;
        }
        const auto byte = static_cast<unsigned char>(c);
        // Spaces and control bytes are skipped. A run between kept characters becomes one space,
        // and leading and trailing runs vanish, so " a\n\n b " gives "a b".
        if (byte <= ' ') {
            blank = !start.empty();
            continue;
        }
        if (blank) {
            start += ' ';
            blank = false;
        }
        start += byte < 0x7F ? c : '?';
    }
    return start;
}

}  // namespace korvane
