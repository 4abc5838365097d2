/*
 * Builds the progress texts of a tile download from a DownloadInfo: durations, byte sizes, the
 * live status line and the closing report. downloadStatusLine and downloadReport both use
 * formatDuration and formatByteSize. The remaining-time estimate uses the tile rate speed2, and
 * the report's "download again" count comes from tilesToDownloadAgain. No function keeps state.
 */
#include "download/download_format.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace korvane {
namespace {

constexpr std::int64_t kMsPerSecond = 1000;
constexpr std::int64_t kMsPerHour = 3600 * kMsPerSecond;
constexpr std::int64_t kMsPerDay = 24 * kMsPerHour;

std::string twoDigits(std::int64_t value) {
    std::array<char, 24> buffer{};
    // %02lld only pads to two digits, so a larger value such as 125 prints in full.
    std::snprintf(buffer.data(), buffer.size(), "%02lld", static_cast<long long>(value));
    return buffer.data();
}

// "hh:nn:ss" or "nn:ss" of the time of day within the last started day.
std::string clockText(std::int64_t msOfDay, bool withHours) {
    // Truncates to whole seconds. Hours are not taken modulo 24, because callers pass a time
    // already below one day.
    const std::int64_t seconds = msOfDay / kMsPerSecond;
    const std::string minutesAndSeconds = twoDigits(seconds / 60 % 60) + ":" + twoDigits(seconds % 60);
    return withHours ? twoDigits(seconds / 3600) + ":" + minutesAndSeconds : minutesAndSeconds;
}

struct ByteUnit {
    int shift;       // the unit is 2^shift bytes
    int limitShift;  // it serves counts below 2^limitShift bytes
    const char* name;
};
// Units are tried in order, and the first whose limit exceeds the count is used. For 1536 bytes,
// which is below 2^20, the first unit applies and 1536 / 1024 prints as 1.5KB.
constexpr ByteUnit kByteUnits[] = {
    {10, 20, "KB"}, {20, 30, "MB"}, {30, 40, "GB"}, {40, 50, "TB"}, {50, 60, "PB"},
};

// Indexed by DownloadStatus.
constexpr std::string_view kStatusNames[] = {"下载中", "暂停", "完毕"};

std::string remainingTime(const DownloadInfo& info) {
    // Without a positive tile rate there is no estimate, and a zero rate would divide by zero.
    if (info.speed2 <= 0) {
        return "--:--";
    }
    const std::int64_t remaining = info.total - info.failed - info.succeed;
    // Tiles left divided by tiles per second, in milliseconds: 300 tiles at 20 per second gives
    // 15000 ms, printed as 00:15.
    const double ms = static_cast<double>(remaining) / static_cast<double>(info.speed2) * 1000.0;
    return formatDuration(static_cast<std::int64_t>(ms));
}

}  // namespace

std::string_view downloadStatusName(DownloadStatus status) {
    // The enum value indexes the array directly, so the names must stay in DownloadStatus order.
    return kStatusNames[static_cast<std::size_t>(status)];
}

std::string formatDuration(std::int64_t ms) {
    // A negative span (a clock that went back) reads as none.
    ms = std::max<std::int64_t>(ms, 0);
    // For 90061000 ms there is 1 day, with 3661000 ms of that day left, so the text is the day
    // count followed by 01:01:01. Below a day, hours only decides whether the hh field appears, so
    // 59 minutes prints as nn:ss.
    const std::int64_t days = ms / kMsPerDay;
    const std::int64_t hours = ms / kMsPerHour;
    const std::int64_t msOfDay = ms % kMsPerDay;
    if (days <= 0) {
        return clockText(msOfDay, hours > 0);
    }
    return std::to_string(days) + "天" + clockText(msOfDay, true);
}

std::string formatByteSize(std::int64_t bytes) {
    if (bytes < (std::int64_t{1} << 10)) {
        return std::to_string(bytes) + "B";
    }
    for (const ByteUnit& unit : kByteUnits) {
        if (bytes < (std::int64_t{1} << unit.limitShift)) {
            std::array<char, 64> buffer{};
            std::snprintf(buffer.data(), buffer.size(), "%0.1f%s",
                          static_cast<double>(bytes) / static_cast<double>(std::int64_t{1} << unit.shift),
                          unit.name);
            return buffer.data();
        }
    }
    // Counts of 2^60 bytes and above have no unit.
    return "big";
}

std::string tooManyTilesMessage(std::int64_t count) {
    return "一共 " + std::to_string(count) +
           " 张瓦片。 \r\n\r\n额的婶啊，下载这么多片片，您的爱机受得了吗？\r\n为了保护您的爱机不受伤害，\r\n"
           "每次最多只能下载 " +
           std::to_string(kMaxDownloadTiles) + " 张片片，多出部分将被忽略。";
}

std::string downloadStatusLine(const DownloadInfo& info, std::int64_t elapsedMs) {
    return "已用时间:" + formatDuration(elapsedMs) + " 剩余时间:" + remainingTime(info) +
           " 总数:" + std::to_string(info.total) + " 成功:" + std::to_string(info.succeed) +
           " 失败:" + std::to_string(info.failed) + " 大小:" + formatByteSize(info.fileSize) +
           " 速度:" + formatByteSize(info.speed1) + "/s," + std::to_string(info.speed2) + "张/s";
}

std::string downloadReport(const DownloadInfo& info, std::int64_t elapsedMs) {
    const std::string tail =
        "文件大小为 " + formatByteSize(info.fileSize) + "，下载共耗时 " + formatDuration(elapsedMs) + " 。";
    const std::int64_t missing = tilesToDownloadAgain(info);
    const auto again = [](std::int64_t count) {
        return "还有 " + std::to_string(count) + " 张需要下载，请重新下载一次。";
    };
    const std::string refused = info.refused == 0
                                    ? std::string()
                                    : "服务器拒绝提供 " + std::to_string(info.refused) + " 张瓦片（HTTP " +
                                          std::to_string(info.refusedStatus) +
                                          (info.refusedStatusesDiffer ? " 等" : "") +
                                          "），重新下载也无法获得，请检查地图源或稍后再试。";
    std::string text;
    // A run stopped by local errors leads with that error, and the later localFailed line is
    // skipped so the error is not reported twice.
    if (info.stoppedByLocalErrors) {
        text = "瓦片无法保存到本地，下载已提前停止：" + info.localError + "\r\n";
    }
    // One branch is chosen in order: no failures, then some tiles missing on the server, then
    // tiles still to fetch, and otherwise only refused tiles.
    if (info.failed == 0) {
        text += "已成功下载 " + std::to_string(info.succeed) + " 张瓦片。\r\n\r\n" + tail;
    } else if (info.failed404 > 0) {
        text += "已成功下载 " + std::to_string(info.succeed) + " 张切片，其中 " +
                std::to_string(info.failed404) + " 张瓦片服务器上不存在。\r\n" + tail;
        if (missing > 0) {
            text += again(missing);
        }
        text += refused;
    } else if (missing > 0) {
        text += "已成功下载 " + std::to_string(info.succeed) + " 张瓦片，" + again(missing) + refused +
                "\r\n" + tail;
    } else {
        text += "已成功下载 " + std::to_string(info.succeed) + " 张瓦片，" + refused + "\r\n" + tail;
    }
    if (info.localFailed > 0 && !info.stoppedByLocalErrors) {
        text += "\r\n其中 " + std::to_string(info.localFailed) + " 张无法保存到本地：" + info.localError;
    }
    // The count for this run is succeed minus the tiles already present locally.
    if (info.cached > 0) {
        text += "\r\n其中 " + std::to_string(info.cached) + " 张瓦片本地已有，本次下载 " +
                std::to_string(info.succeed - info.cached) + " 张。";
    }
    text += "\r\n\r\n平均下载速度 " + formatByteSize(info.speed1) + "/s，" + std::to_string(info.speed2) +
            " 张/s ";
    // With nothing stored there is nothing to merge.
    if (hasTilesToMerge(info)) {
        text += kMergeQuestion;
    }
    return text;
}

std::int64_t tilesToDownloadAgain(const DownloadInfo& info) {
    // A download that gave up early (the disk full) never tried the rest: they are as missing
    // as the failed ones.
    const std::int64_t notStored = std::max(info.total, info.succeed + info.failed) - info.succeed;
    // Tiles missing on the server or refused are left out, since fetching them again cannot
    // succeed, and the result never drops below zero.
    return std::max<std::int64_t>(notStored - info.failed404 - info.refused, 0);
}

bool hasTilesToMerge(const DownloadInfo& info) {
    return info.succeed > 0;
}

}  // namespace korvane
