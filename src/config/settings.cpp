/*
 * Implements Settings over the static row table detail::kSettingRows, where each row holds the
 * key, type, index, secret flag, default text and folder default of one setting. Public calls find
 * a row by type and index, or by key without regard to ASCII case. Impl then takes the text in
 * effect, which is an override, else the ini value in a section named after the type, else the
 * secret store for secret rows. It parses that text for the row's type and falls back on the row's
 * default when the text is missing or unreadable. A write stores the value, or removes the key
 * when the value equals the default.
 */
#include "config/settings.h"

#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>

#include <QDir>

#include "config/app_folders.h"
#include "config/ini_store.h"
#include "config/secret_file_store.h"
#include "core/error.h"
#include "platform/secret_store.h"

namespace korvane {
namespace {

using detail::FolderDefault;
using detail::SettingRow;

// Passes the size explicitly, so the view need not end in NUL.
QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Folds only ASCII letters, so other bytes must match exactly: "tilesize" and "TILESIZE" are
// equal.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Returns the first row with this type and index, or nullptr. The constructor's
// checkSettingIndexes makes the pair unique.
const SettingRow* rowAt(SettingType type, int index) {
    for (const SettingRow& row : detail::kSettingRows) {
        if (row.info.type == type && row.info.index == index) {
            return &row;
        }
    }
    return nullptr;
}

const SettingRow* rowNamed(std::string_view key) {
    for (const SettingRow& row : detail::kSettingRows) {
        if (equalsIgnoreCase(row.info.key, key)) {
            return &row;
        }
    }
    return nullptr;
}

// Throws ConfigError for a key no row has.
const SettingRow& rowFor(std::string_view key) {
    if (const SettingRow* row = rowNamed(key)) {
        return *row;
    }
    throw ConfigError("unknown setting: " + std::string(key));
}

// Throws ConfigError when the key exists with another type, for example "X is a Boolean setting".
const SettingRow& rowFor(std::string_view key, SettingType type) {
    const SettingRow& row = rowFor(key);
    if (row.info.type != type) {
        throw ConfigError(std::string(row.info.key) + " is a " + std::string(settingTypeName(row.info.type)) +
                          " setting");
    }
    return row;
}

// Numbers are stored and shown with '.' whatever the user's locale, so a file moves between
// machines unchanged.
template <typename Number>
std::optional<Number> parseNumber(const QString& text) {
    // from_chars must consume the whole trimmed text: " 7 " gives 7, while "12abc", "" and "+5"
    // give nullopt, and so does a value out of range (result_out_of_range).
    const std::string bytes = text.trimmed().toStdString();
    Number value{};
    const char* end = bytes.data() + bytes.size();
    const auto [ptr, ec] = std::from_chars(bytes.data(), end, value);
    if (bytes.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    // from_chars accepts "inf" and "nan" for doubles; they are refused here.
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(value)) {
            return std::nullopt;
        }
    }
    return value;
}

// The ini convention stores booleans as numbers (non-zero is true); words are accepted too.
std::optional<bool> parseBool(const QString& text) {
    // "Yes" gives true and "2" gives true, "0" gives false, and "1.5" gives nullopt, because the
    // number must be a whole one.
    const QString word = text.trimmed().toLower();
    if (word == "true" || word == "yes") {
        return true;
    }
    if (word == "false" || word == "no") {
        return false;
    }
    if (const auto number = parseNumber<long long>(word)) {
        return *number != 0;
    }
    return std::nullopt;
}

// to_chars without a format writes the shortest text that reads back to the same double, always
// with '.': 2.5 gives "2.5".
QString formatFloat(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

// Used for display and normalised text; writeBool stores "1" or "0" instead.
QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Integer settings that only some numbers make sense for. A value outside its range is
// refused when set and reads as the default when found in the store.
struct IntegerRange {
    // Compared exactly, case included, with the row's key.
    std::string_view key;
    int lowest;
    int highest;
    // Appended to the ConversionError message after the bounds.
    std::string_view meaning;
};
// TiandituIndex picks both the URLs and the tiling: only 1..10 name a provincial service
// (geographic tiles), and 0 the national one (Web-Mercator tiles). Any other number would pair
// one kind of URL with the other kind of tile numbers.
constexpr IntegerRange kIntegerRanges[] = {
    {"TiandituIndex", 0, 10, " (0 the national service, 1 to 10 a provincial one)"},
};

const IntegerRange* rangeOf(const SettingRow& row) {
    for (const IntegerRange& range : kIntegerRanges) {
        if (range.key == row.info.key) {
            return &range;
        }
    }
    return nullptr;
}

// Rows without a range accept every int; TiandituIndex 11 gives false.
bool inRange(const SettingRow& row, int value) {
    const IntegerRange* range = rangeOf(row);
    return range == nullptr || (value >= range->lowest && value <= range->highest);
}

// For TiandituIndex "12" the message reads "TiandituIndex takes a whole number from 0 to 10 (0 the
// national service, 1 to 10 a provincial one), not '12'". kExpected has an entry for each of the
// four types, so at() finds it.
ConversionError wrongValue(const SettingRow& row, const QString& value) {
    static const std::map<SettingType, std::string> kExpected = {
        {SettingType::Boolean, "true or false"},
        {SettingType::Integer, "a whole number"},
        {SettingType::Float, "a number"},
        {SettingType::String, "text"},
    };
    if (const IntegerRange* range = rangeOf(row)) {
        return ConversionError(std::string(row.info.key) + " takes a whole number from " +
                               std::to_string(range->lowest) + " to " + std::to_string(range->highest) +
                               std::string(range->meaning) + ", not '" + value.toStdString() + "'");
    }
    return ConversionError(std::string(row.info.key) + " takes " + kExpected.at(row.info.type) + ", not '" +
                           value.toStdString() + "'");
}

}  // namespace

// String falls through to the final return, which also covers any value outside the enumerators.
std::string_view settingTypeName(SettingType type) {
    switch (type) {
        case SettingType::Boolean:
            return "Boolean";
        case SettingType::Integer:
            return "Integer";
        case SettingType::Float:
            return "Float";
        case SettingType::String:
            break;
    }
    return "String";
}

// Compares each pair once, and two rows may share an index only when their types differ. The first
// clash throws, naming the later key, then the earlier one.
void checkSettingIndexes(const std::vector<SettingInfo>& table, std::string_view className) {
    for (std::size_t later = 0; later < table.size(); ++later) {
        for (std::size_t earlier = 0; earlier < later; ++earlier) {
            if (table[later].type == table[earlier].type && table[later].index == table[earlier].index) {
                throw ConfigError("Property index does not allow duplicates. Class: " +
                                  std::string(className) + ", Property: " + std::string(table[later].key) +
                                  " and " + std::string(table[earlier].key));
            }
        }
    }
}

struct Settings::Impl {
    Impl(const QString& path, std::shared_ptr<SecretStore> secretStore)
        : store(path), secrets(std::move(secretStore)) {}

    // Folder defaults come from outputDir and cacheDir, which were cleaned when Impl was built: a
    // cache folder "C" gives "C/Cache/". Other rows use their own default text.
    QString defaultText(const SettingRow& row) const {
        switch (row.folder) {
            case FolderDefault::Output:
                return outputDir;
            case FolderDefault::CombineOutput:
                return outputDir + "/OutPut";
            case FolderDefault::Cache:
                return cacheDir + "/Cache/";
            case FolderDefault::CefCache:
                return cacheDir + "/WebCache/";
            case FolderDefault::None:
                break;
        }
        return toQString(row.defaultText);
    }

    // The text of the value in effect: the override, else the stored value; nullopt when
    // neither exists.
    std::optional<QString> storedText(const SettingRow& row) {
        {
            // The lock covers only overrides and the ini store. The secret store is read after the
            // block ends, so its file work does not run under this mutex.
            const std::lock_guard lock(mutex);
            if (const auto found = overrides.find(row.info.key); found != overrides.end()) {
                return found->second;
            }
            if (!row.info.secret) {
                return store.read(toQString(settingTypeName(row.info.type)), toQString(row.info.key));
            }
        }
        std::optional<QString> secret = secrets->read(toQString(row.info.key));
        // An empty secret counts as absent, so the default applies.
        if (secret && secret->isEmpty()) {
            return std::nullopt;
        }
        return secret;
    }

    // A value that cannot be read as its type gives the default.
    bool readBool(const SettingRow& row) {
        const std::optional<QString> text = storedText(row);
        const std::optional<bool> value = text ? parseBool(*text) : std::nullopt;
        return value.value_or(defaultBool(row));
    }
    int readInteger(const SettingRow& row) {
        const std::optional<QString> text = storedText(row);
        const std::optional<int> value = text ? parseNumber<int>(*text) : std::nullopt;
        // A stored value outside the row's range also gives the default: TiandituIndex=15 reads as
        // the default.
        return value && inRange(row, *value) ? *value : defaultInteger(row);
    }
    double readFloat(const SettingRow& row) {
        const std::optional<QString> text = storedText(row);
        const std::optional<double> value = text ? parseNumber<double>(*text) : std::nullopt;
        return value.value_or(defaultFloat(row));
    }
    QString readString(const SettingRow& row) { return storedText(row).value_or(defaultText(row)); }

    // When the row's default text does not parse, the defaults are true, 0 and 0.0.
    bool defaultBool(const SettingRow& row) const { return parseBool(defaultText(row)).value_or(true); }
    int defaultInteger(const SettingRow& row) const { return parseNumber<int>(defaultText(row)).value_or(0); }
    double defaultFloat(const SettingRow& row) const {
        return parseNumber<double>(defaultText(row)).value_or(0.0);
    }

    // Stores `text`, or removes the key when the value equals the default.
    void save(const SettingRow& row, const QString& text, bool isDefault) {
        if (row.info.secret) {
            // The default value is sent as an empty string, which the file store handles by
            // removing the name.
            secrets->write(toQString(row.info.key), isDefault ? QString() : text);
            return;
        }
        const QString section = toQString(settingTypeName(row.info.type));
        const QString key = toQString(row.info.key);
        const std::lock_guard lock(mutex);
        if (isDefault) {
            store.remove(section, key);
        } else {
            store.write(section, key, text);
        }
    }

    void writeBool(const SettingRow& row, bool value) {
        // Booleans are stored as "1" or "0"; a value equal to the default removes the key instead.
        save(row, value ? QStringLiteral("1") : QStringLiteral("0"), value == defaultBool(row));
    }
    void writeInteger(const SettingRow& row, int value) {
        save(row, QString::number(value), value == defaultInteger(row));
    }
    void writeFloat(const SettingRow& row, double value) {
        const bool finite = std::isfinite(value);
        // A NaN or an infinity counts as default and removes the key, because parseNumber would
        // refuse its text on reading.
        save(row, formatFloat(value), !finite || value == defaultFloat(row));
    }
    void writeString(const SettingRow& row, const QString& value) {
        save(row, value, value == defaultText(row));
    }

    // Checks `value` against the setting's type and returns it in stored form.
    static QString normalised(const SettingRow& row, const QString& value) {
        // Gives "true" or "false" for booleans, the canonical number for integers within range,
        // the to_chars form for floats, and strings unchanged; anything else throws
        // ConversionError.
        switch (row.info.type) {
            case SettingType::Boolean:
                if (const auto parsed = parseBool(value)) {
                    return boolText(*parsed);
                }
                break;
            case SettingType::Integer:
                if (const auto parsed = parseNumber<int>(value); parsed && inRange(row, *parsed)) {
                    return QString::number(*parsed);
                }
                break;
            case SettingType::Float:
                if (const auto parsed = parseNumber<double>(value)) {
                    return formatFloat(*parsed);
                }
                break;
            case SettingType::String:
                return value;
        }
        throw wrongValue(row, value);
    }

    IniStore store;
    std::shared_ptr<SecretStore> secrets;
    QString outputDir = QDir::cleanPath(AppFolders::defaultOutputDir());
    QString cacheDir = QDir::cleanPath(AppFolders::cacheDir());
    std::mutex mutex;  // guards `store` and `overrides`
    // Keyed by the row's own key view into the static table, so a lookup by row.info.key hits
    // whatever case the caller used.
    std::map<std::string_view, QString> overrides;
};

// The index table is checked before any store opens, so duplicate indexes throw first. A null
// secret store is replaced by an in-memory one.
Settings::Settings(const QString& path, std::shared_ptr<SecretStore> secrets) {
    checkSettingIndexes(all(), "TSettings");
    m_impl = std::make_unique<Impl>(path, secrets ? std::move(secrets) : makeMemorySecretStore());
    // The default output folder is there from the start, so the folder dialogs open in it.
    // A home that cannot take it is found out by the first download, which names the folder.
    QDir().mkpath(m_impl->outputDir);
}

Settings::~Settings() = default;

QString Settings::defaultPath() {
    return QDir(AppFolders::configDir()).filePath("settings.cfg");
}

std::unique_ptr<Settings> Settings::openDefault() {
    return openDefault(makeSystemSecretStore());
}

// Wraps `secrets` with the user's secret-file fallback and the environment variables.
std::unique_ptr<Settings> Settings::openDefault(std::shared_ptr<SecretStore> secrets) {
    return std::make_unique<Settings>(defaultPath(), withUserSecretFallbacks(std::move(secrets)));
}

const std::vector<SettingInfo>& Settings::all() {
    // Built once, on the first call, in table order.
    static const std::vector<SettingInfo> kAll = [] {
        std::vector<SettingInfo> infos;
        for (const SettingRow& row : detail::kSettingRows) {
            infos.push_back(row.info);
        }
        return infos;
    }();
    return kAll;
}

// Stores the table's own spelling of the key, so later lookups do not depend on the caller's case;
// an unknown key throws.
SettingKey SettingKey::named(std::string_view key) {
    return SettingKey(rowFor(key).info.key, Found{});
}

// Unlike rowFor, an unknown key gives nullopt instead of throwing.
std::optional<SettingInfo> Settings::find(std::string_view key) {
    if (const SettingRow* row = rowNamed(key)) {
        return row->info;
    }
    return std::nullopt;
}

// An index with no row reads as false, 0, 0.0 or an empty string; the writes below ignore it.
bool Settings::readBool(int index) const {
    const SettingRow* row = rowAt(SettingType::Boolean, index);
    return row != nullptr && m_impl->readBool(*row);
}

int Settings::readInteger(int index) const {
    const SettingRow* row = rowAt(SettingType::Integer, index);
    return row != nullptr ? m_impl->readInteger(*row) : 0;
}

double Settings::readFloat(int index) const {
    const SettingRow* row = rowAt(SettingType::Float, index);
    return row != nullptr ? m_impl->readFloat(*row) : 0.0;
}

QString Settings::readString(int index) const {
    const SettingRow* row = rowAt(SettingType::String, index);
    return row != nullptr ? m_impl->readString(*row) : QString();
}

void Settings::writeBool(int index, bool value) {
    if (const SettingRow* row = rowAt(SettingType::Boolean, index)) {
        m_impl->writeBool(*row, value);
    }
}

void Settings::writeInteger(int index, int value) {
    if (const SettingRow* row = rowAt(SettingType::Integer, index)) {
        m_impl->writeInteger(*row, value);
    }
}

void Settings::writeFloat(int index, double value) {
    if (const SettingRow* row = rowAt(SettingType::Float, index)) {
        m_impl->writeFloat(*row, value);
    }
}

void Settings::writeString(int index, const QString& value) {
    if (const SettingRow* row = rowAt(SettingType::String, index)) {
        m_impl->writeString(*row, value);
    }
}

// Throws ConfigError for an unknown key or a key of another type.
bool Settings::boolValue(SettingKey key) const {
    return m_impl->readBool(rowFor(key.name(), SettingType::Boolean));
}

int Settings::intValue(SettingKey key) const {
    return m_impl->readInteger(rowFor(key.name(), SettingType::Integer));
}

double Settings::floatValue(SettingKey key) const {
    return m_impl->readFloat(rowFor(key.name(), SettingType::Float));
}

// Shows the value in effect in display form: "true"/"false", and numbers with '.'.
QString Settings::text(SettingKey key) const {
    const SettingRow& row = rowFor(key.name());
    switch (row.info.type) {
        case SettingType::Boolean:
            return boolText(m_impl->readBool(row));
        case SettingType::Integer:
            return QString::number(m_impl->readInteger(row));
        case SettingType::Float:
            return formatFloat(m_impl->readFloat(row));
        case SettingType::String:
            break;
    }
    return m_impl->readString(row);
}

void Settings::setText(SettingKey key, const QString& value) {
    const SettingRow& row = rowFor(key.name());
    // Bad input throws here, before anything is stored. The parses below cannot fail, because
    // normalised returned text in that very form: for a boolean, "yes" becomes "true", then
    // writeBool(true).
    const QString text = Impl::normalised(row, value);
    switch (row.info.type) {
        case SettingType::Boolean:
            m_impl->writeBool(row, *parseBool(text));
            return;
        case SettingType::Integer:
            m_impl->writeInteger(row, *parseNumber<int>(text));
            return;
        case SettingType::Float:
            m_impl->writeFloat(row, *parseNumber<double>(text));
            return;
        case SettingType::String:
            m_impl->writeString(row, text);
            return;
    }
}

void Settings::setOverride(SettingKey key, const QString& value) {
    const SettingRow& row = rowFor(key.name());
    // Checked like setText but kept only in memory. storedText prefers it over the ini and secret
    // values.
    const QString text = Impl::normalised(row, value);
    const std::lock_guard lock(m_impl->mutex);
    m_impl->overrides[row.info.key] = text;
}

// Compares the parsed value in effect, so an unreadable stored value, or an override equal to the
// default, counts as default.
bool Settings::isDefault(SettingKey key) const {
    const SettingRow& row = rowFor(key.name());
    switch (row.info.type) {
        case SettingType::Boolean:
            return m_impl->readBool(row) == m_impl->defaultBool(row);
        case SettingType::Integer:
            return m_impl->readInteger(row) == m_impl->defaultInteger(row);
        case SettingType::Float:
            return m_impl->readFloat(row) == m_impl->defaultFloat(row);
        case SettingType::String:
            break;
    }
    return m_impl->readString(row) == m_impl->defaultText(row);
}

bool Settings::secretsPersistent() const {
    return m_impl->secrets->persistent();
}

bool Settings::secretsInKeyring() const {
    return m_impl->secrets->usesKeyring();
}

}  // namespace korvane
