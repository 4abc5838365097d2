/*
 * Converts coordinate text to the encoded polyline format and back. Both encoders split their
 * input with split, parse numbers with parseCoordinate and feed latitude/longitude pairs to one
 * Encoder. The Encoder keeps a running sum per axis, so each point is written as a rounded
 * difference, and finish then doubles backslashes. decodePolyline walks the text with readSigned,
 * which advances a shared position, and adds each difference to its own running sum before scaling
 * back to degrees. Bad input throws ConversionError from encodePointsEx and decodePolyline, while
 * encodePoints substitutes zeros or drops points instead.
 */
#include "core/polyline.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace korvane {

namespace {

// Fixed-point scale where one unit is 1e-5 degree, so 12.345678 degrees becomes 1234567.8 units
// before rounding.
constexpr double kUnitsPerDegree = 100000.0;
// Larger magnitudes would overflow the 64-bit running sums; no coordinate
// comes anywhere near.
constexpr double kMaxAbsCoordinate = 1e12;
// Each output character carries five bits of a value, and kChunkMask selects them; adding 32 on
// top of the base 63 (kContinuation) marks that more chunks follow.
constexpr int kChunkBits = 5;
constexpr std::uint64_t kChunkMask = 31;
constexpr char kFirstChar = 63;     // '?'
constexpr char kContinuation = 95;  // 63 + 32: a chunk with more to follow
// The largest character a five-bit chunk plus the continuation bit can produce, 63 + 63, so the
// decoder refuses anything above it.
constexpr char kLastChar = 126;     // '~'

// Keeps empty fields and always yields at least one field: "" gives one empty field, and "1,2,"
// gives "1", "2" and "". The views point into text, so text must outlive the result.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            fields.push_back(text.substr(start));
            return fields;
        }
        fields.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// Strips only spaces and tabs; any other whitespace stays in the field and makes from_chars reject
// it.
std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// A decimal number with '.' as separator, independent of the locale. Rejects
// empty text, trailing garbage ("1.2.3"), infinities, NaN and magnitudes no
// coordinate can have.
std::optional<double> parseCoordinate(std::string_view field) {
    field = trimSpaces(field);
    // from_chars does not accept a leading '+', so it is removed here; a lone "+" then becomes
    // empty and is rejected below.
    if (!field.empty() && field.front() == '+') {
        field.remove_prefix(1);
    }
    if (field.empty()) {
        return std::nullopt;
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (ec != std::errc() || end != field.data() + field.size() || !std::isfinite(value) ||
        std::fabs(value) > kMaxAbsCoordinate) {
        return std::nullopt;
    }
    return value;
}

// Nearest integer, an exact half to the even neighbour, whatever the current
// floating-point rounding mode.
std::int64_t roundHalfEven(double v) {
    // Works from floor and fraction, so fesetround has no effect. 2.5 gives floor 2, which is
    // even, so it stays 2. 3.5 gives 3, which is odd, so it becomes 4. -2.5 gives floor -3 with
    // fraction 0.5, which is odd, so it becomes -2.
    const double lower = std::floor(v);
    const double fraction = v - lower;
    auto result = static_cast<std::int64_t>(lower);
    if (fraction > 0.5 || (fraction == 0.5 && result % 2 != 0)) {
        ++result;
    }
    return result;
}

void appendSigned(std::string& out, std::int64_t n) {
    // Folds the sign into the low bit: shift left one place, then invert every bit of a negative
    // value. For example, 3 becomes 6 and -3 becomes ~(-6) = 5.
    auto v = static_cast<std::uint64_t>(n) << 1;
    if (n < 0) {
        v = ~v;
    }
    // Emits five bits at a time, least significant first, and every chunk but the last gets the
    // continuation offset. For 40, the first character is 8 + 95 = 103 and the last is 1 + 63 =
    // 64.
    while (v >= 32) {
        out.push_back(static_cast<char>((v & kChunkMask) + kContinuation));
        v >>= kChunkBits;
    }
    out.push_back(static_cast<char>(v + kFirstChar));
}

// Writes the points as differences. Each coordinate is rounded against the sum
// already written, so every point lands on its own nearest 1e-5 degree and
// rounding errors do not add up along the line.
class Encoder {
public:
    // Latitude is written before longitude for every point, the same order decodePolyline reads
    // them back.
    void add(double lat, double lng) {
        appendCoordinate(lat, sumLat_);
        appendCoordinate(lng, sumLng_);
    }

    // The text with every backslash doubled for a JavaScript string literal.
    std::string finish() const {
        std::string escaped;
        escaped.reserve(text_.size());
        for (const char c : text_) {
            escaped.push_back(c);
            if (c == '\\') {
                escaped.push_back('\\');
            }
        }
        return escaped;
    }

private:
    // Rounds the gap between the scaled target and the sum already written, not the gap between
    // two rounded points. For points at 0.000004 and 0.000008 degrees, the first writes round(0.4)
    // = 0 and the second writes round(0.8 - 0) = 1, so the second lands on 1e-5.
    void appendCoordinate(double degrees, std::int64_t& sum) {
        const double scaled = degrees * kUnitsPerDegree;  // rounded to double on purpose
        const std::int64_t value = roundHalfEven(scaled - static_cast<double>(sum));
        appendSigned(text_, value);
        // The sum grows by the rounded value, so it always equals exactly what a decoder
        // reconstructs.
        sum += value;
    }

    std::string text_;
    // Both sums start at zero, so the first point is written as its absolute position.
    std::int64_t sumLat_ = 0;
    std::int64_t sumLng_ = 0;
};

// Reverses appendSigned. It collects five-bit chunks, least significant first, up to the first
// character without the continuation bit and leaves pos just past it. The low bit then selects
// inversion: a value of 5 reads as magnitude 2 with the low bit set, giving ~2 = -3.
std::int64_t readSigned(const std::string& encoded, std::size_t& pos) {
    std::uint64_t v = 0;
    int shift = 0;
    while (true) {
        if (pos >= encoded.size()) {
            throw ConversionError("Encoded polyline ends in the middle of a value");
        }
        const char c = encoded[pos++];
        if (c < kFirstChar || c > kLastChar) {
            throw ConversionError("Encoded polyline holds a character outside '?'..'~'");
        }
        const auto chunk = static_cast<std::uint64_t>(c - kFirstChar);
        // After thirteen chunks shift reaches 65, and shifting a 64-bit value that far is
        // undefined, so a fourteenth chunk throws.
        if (shift >= 64) {
            throw ConversionError("Encoded polyline holds a value that is too long");
        }
        v |= (chunk & kChunkMask) << shift;
        shift += kChunkBits;
        if (chunk < 32) {
            break;
        }
    }
    const std::uint64_t magnitude = v >> 1;
    return static_cast<std::int64_t>((v & 1) ? ~magnitude : magnitude);
}

}  // namespace

// Fields are taken as longitude then latitude and passed to add latitude first. For "1,2,3" only
// the pair (1,2) is encoded, and the lone 3 is ignored.
std::string encodePointsEx(const std::string& track) {
    const std::vector<std::string_view> fields = split(track, ',');
    Encoder encoder;
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
        const std::optional<double> lng = parseCoordinate(fields[i]);
        const std::optional<double> lat = parseCoordinate(fields[i + 1]);
        if (!lng || !lat) {
            // Names the first failing field: if the longitude parsed, the latitude is the bad one.
            const std::string_view bad = lng ? fields[i + 1] : fields[i];
            throw ConversionError("'" + std::string(bad) + "' is not a valid coordinate");
        }
        encoder.add(*lat, *lng);
    }
    return encoder.finish();
}

// Pieces with more than two fields use only the first two, and an unparsable field reads as 0,
// which the positive-only test then drops.
std::string encodePoints(const std::string& track, bool lngAtFront) {
    Encoder encoder;
    for (const std::string_view piece : split(track, ';')) {
        const std::vector<std::string_view> fields = split(piece, ',');
        if (fields.size() < 2) {
            continue;
        }
        const double first = parseCoordinate(fields[0]).value_or(0.0);
        const double second = parseCoordinate(fields[1]).value_or(0.0);
        const double lat = lngAtFront ? second : first;
        const double lng = lngAtFront ? first : second;
        if (lat <= 0.0 || lng <= 0.0) {
            continue;
        }
        encoder.add(lat, lng);
    }
    return encoder.finish();
}

LatLngList decodePolyline(const std::string& encoded) {
    LatLngList points;
    std::int64_t lat = 0;
    std::int64_t lng = 0;
    std::size_t pos = 0;
    // Sums wrap instead of overflowing on absurd input.
    const auto accumulate = [](std::int64_t sum, std::int64_t delta) {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(sum) + static_cast<std::uint64_t>(delta));
    };
    while (pos < encoded.size()) {
        lat = accumulate(lat, readSigned(encoded, pos));
        // Values come in latitude/longitude pairs, so text ending right after a latitude holds
        // half a point.
        if (pos >= encoded.size()) {
            throw ConversionError("Encoded polyline has a latitude without its longitude");
        }
        lng = accumulate(lng, readSigned(encoded, pos));
        // Dividing by 1e5 turns units back into degrees; a running sum of 3850000 gives 38.5.
        points.push_back(
            {static_cast<double>(lat) / kUnitsPerDegree, static_cast<double>(lng) / kUnitsPerDegree});
    }
    return points;
}

}  // namespace korvane
