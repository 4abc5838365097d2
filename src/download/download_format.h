#pragma once

// The texts of a download: the status line under the map and the final report. The small
// helpers they share (formatDuration, formatByteSize, tooManyTilesMessage) are declared in
// download/download_job.h.

#include <cstdint>
#include <string>
#include <string_view>

#include "download/download_job.h"

namespace korvane {

// "已用时间:%s 剩余时间:%s 总数:%d 成功:%d 失败:%d 大小:%s 速度:%s/s,%d张/s" for the counters and
// the stopwatch's milliseconds. The remaining time is the remaining tiles over Speed2; while
// Speed2 is 0 no estimate exists and it reads "--:--".
std::string downloadStatusLine(const DownloadInfo& info, std::int64_t elapsedMs);

// The report of a download that ended by itself: the counts (tiles the server refuses apart
// from those another run may get, which are all the tiles not on disk, also those a download
// stopped early never tried; tiles already in the cache apart from those downloaded now,
// tiles that could not be stored here), the size and duration, the average speeds and, when
// hasTilesToMerge(), the window's offer to merge (kMergeQuestion, at the end). Lines end in
// "\r\n".
std::string downloadReport(const DownloadInfo& info, std::int64_t elapsedMs);

// The offer to merge that ends a report: a question for the window's Yes/No box, which a
// front end without one takes off (and says instead how to merge).
inline constexpr std::string_view kMergeQuestion = "\r\n\r\n现在是否需要拼接或者导出地图？";

// The tiles a download left off the disk that another run may still get: every tile neither
// stored, nor missing on the server (404), nor refused by it, also those a download stopped
// early (the disk full) never tried.
std::int64_t tilesToDownloadAgain(const DownloadInfo& info);

// Whether the download left tiles a merge could use.
bool hasTilesToMerge(const DownloadInfo& info);

}  // namespace korvane
