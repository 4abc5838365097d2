#pragma once

namespace korvane {

// The application title, with its trailing blank: the main window's caption starts with it
// and boxes without a caption of their own show it.
inline constexpr char kApplicationTitle[] = "Korvane电子地图下载器 ";

}  // namespace korvane
