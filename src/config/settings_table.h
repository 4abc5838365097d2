#pragma once

// The table of every setting with its default, shared by Settings and its tests.

#include <string_view>
#include <vector>

#include "config/settings.h"

namespace korvane::detail {

// Defaults that depend on the user's folders, computed when the settings are opened.
enum class FolderDefault { None, Output, CombineOutput, Cache, CefCache };

struct SettingRow {
    SettingInfo info;
    // Boolean "true"/"false", Integer in decimal, Float with a '.' decimal point, String as is.
    std::string_view defaultText;
    FolderDefault folder = FolderDefault::None;
};

// Every setting, in the order the settings list shows them.
const std::vector<SettingRow>& settingRows();

}  // namespace korvane::detail
