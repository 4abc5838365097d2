#pragma once

// The texts of a download: the status line under the map and the final report. The small
// helpers they share (formatDuration, formatByteSize, tooManyTilesMessage) are declared in
// download/download_job.h.

#include <cstdint>
#include <string>

#include "download/download_job.h"

namespace korvane {

// "已用时间:%s 剩余时间:%s 总数:%d 成功:%d 失败:%d 大小:%s 速度:%s/s,%d张/s" for the counters and
// the stopwatch's milliseconds. The remaining time is the remaining tiles over Speed2; while
// Speed2 is 0 no estimate exists and it reads "--:--".
std::string downloadStatusLine(const DownloadInfo& info, std::int64_t elapsedMs);

// The report of a download that ended by itself: the counts (tiles the server refuses apart
// from those another run may get, tiles already in the cache apart from those downloaded
// now, tiles that could not be stored here), the size and duration, the average speeds and,
// when hasTilesToMerge(), the offer to merge. Lines end in "\r\n".
std::string downloadReport(const DownloadInfo& info, std::int64_t elapsedMs);

// Whether the download left tiles a merge could use.
bool hasTilesToMerge(const DownloadInfo& info);

}  // namespace korvane
