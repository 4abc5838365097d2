/*
 * Checks the text shown for a download: durations, byte sizes, the too-many-tiles warning, the
 * live status line and the final report, plus whether the report offers merging. Every test
 * compares whole strings, so wording, spacing and the "\r\n" breaks must match byte for byte. The
 * status and report tests fill a DownloadInfo by hand instead of running a download, so the text
 * functions are tested apart from any job.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "download/download_format.h"
#include "download/download_job.h"

namespace korvane {
namespace {

// Under an hour the text is mm:ss, from an hour hh:mm:ss, and from a day a day count comes before
// it; milliseconds are cut off and negative times show as zero. For example, 90'061'000 ms is
// 90061 s, which is 1 day plus 3661 s, so the text is 1天01:01:01.
TEST(DownloadFormat, DurationsShowMinutesHoursAndDays) {
    const struct {
        std::int64_t ms;
        const char* text;
    } rows[] = {
        {0, "00:00"},
        {999, "00:00"},
        {65'000, "01:05"},
        {3'599'999, "59:59"},
        {3'600'000, "01:00:00"},
        {3'723'000, "01:02:03"},
        {86'399'999, "23:59:59"},
        {86'400'000, "1天00:00:00"},
        {90'061'000, "1天01:01:01"},
        {12 * 86'400'000LL + 5'000, "12天00:00:05"},
        {-5'000, "00:00"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(formatDuration(row.ms), row.text) << row.ms;
    }
}

// Each unit is 1024 times the one before, with one decimal. A value stays in its unit up to
// 1024.0: k*k-1 is 1048575/1024 = 1023.999 KB, which rounds to 1024.0KB and is not raised to MB.
// From 2^60 bytes the text is "big".
TEST(DownloadFormat, ByteSizesUseBinaryUnitsUpToBig) {
    constexpr std::int64_t k = 1024;
    const struct {
        std::int64_t bytes;
        const char* text;
    } rows[] = {
        {0, "0B"},
        {512, "512B"},
        {1023, "1023B"},
        {1024, "1.0KB"},
        {1536, "1.5KB"},
        {k * k - 1, "1024.0KB"},
        {10'485'760, "10.0MB"},
        {3 * k * k * k / 2, "1.5GB"},
        {k * k * k * k, "1.0TB"},
        {k * k * k * k * k, "1.0PB"},
        {(std::int64_t{1} << 60) - 1, "1024.0PB"},
        {std::int64_t{1} << 60, "big"},
        {std::numeric_limits<std::int64_t>::max(), "big"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(formatByteSize(row.bytes), row.text) << row.bytes;
    }
}

// The count is above the largest int32, and the message gives both that count and the 2147483647
// limit.
TEST(DownloadFormat, TooManyTilesNamesTheCountAndTheLimit) {
    EXPECT_EQ(tooManyTilesMessage(3'000'000'000),
              "一共 3000000000 张瓦片。 \r\n\r\n额的婶啊，下载这么多片片，您的爱机受得了吗？\r\n"
              "为了保护您的爱机不受伤害，\r\n每次最多只能下载 2147483647 张片片，多出部分将被忽略。");
}

TEST(DownloadFormat, StatusLineEstimatesTheRemainingTimeFromTheTileSpeed) {
    DownloadInfo info;
    info.total = 1000;
    info.succeed = 390;
    info.failed = 10;
    info.fileSize = 1536;
    info.speed1 = 2048;
    info.speed2 = 8;
    // 600 tiles left at 8 tiles/s: 75 s.
    EXPECT_EQ(downloadStatusLine(info, 65'000),
              "已用时间:01:05 剩余时间:01:15 总数:1000 成功:390 失败:10 大小:1.5KB 速度:2.0KB/s,8张/s");
    // With no tile speed the remaining time cannot be worked out, so it shows as --:-- and nothing
    // is divided by zero.
    info.speed2 = 0;
    EXPECT_EQ(downloadStatusLine(info, 0),
              "已用时间:00:00 剩余时间:--:-- 总数:1000 成功:390 失败:10 大小:1.5KB 速度:2.0KB/s,0张/s");
}

TEST(DownloadFormat, ReportsNameSuccessesMissingTilesAndRetries) {
    const std::string speed = "\r\n\r\n平均下载速度 1.0KB/s，3 张/s \r\n\r\n现在是否需要拼接或者导出地图？";
    // Nothing stored: nothing to merge, so no offer.
    const std::string speedOnly = "\r\n\r\n平均下载速度 1.0KB/s，3 张/s ";
    const std::string tail = "文件大小为 10.0MB，下载共耗时 01:02:03 。";
    const std::string refused = "重新下载也无法获得，请检查地图源或稍后再试。";
    const std::string diskFull = "无法写入 /t/6/1/2.png: No space left on device";
    // Each row sets only its leading fields, in order, and the rest keep these defaults. So most
    // rows are a plain 120 successes with no refusals, cache hits or local failures.
    const struct {
        std::int64_t failed;
        std::int64_t failed404;
        std::string text;
        std::int64_t succeed = 120;
        std::int64_t refused = 0;
        int refusedStatus = 0;
        bool refusedStatusesDiffer = false;
        std::int64_t cached = 0;
        std::int64_t localFailed = 0;
        bool stoppedByLocalErrors = false;
        std::int64_t total = 0;  // 0: every tile was tried (succeed + failed)
    } rows[] = {
        {0, 0, "已成功下载 120 张瓦片。\r\n\r\n" + tail + speed},
        {5, 5, "已成功下载 120 张切片，其中 5 张瓦片服务器上不存在。\r\n" + tail + speed},
        {7, 5,
         "已成功下载 120 张切片，其中 5 张瓦片服务器上不存在。\r\n" + tail +
             "还有 2 张需要下载，请重新下载一次。" + speed},
        {4, 0, "已成功下载 120 张瓦片，还有 4 张需要下载，请重新下载一次。\r\n" + tail + speed},
        // Refused every time: no request to download again.
        {3, 0,
         "已成功下载 120 张瓦片，服务器拒绝提供 3 张瓦片（HTTP 400），" + refused + "\r\n" + tail + speed,
         120, 3, 400},
        {3, 0,
         "已成功下载 0 张瓦片，服务器拒绝提供 3 张瓦片（HTTP 500 等），" + refused + "\r\n" + tail +
             speedOnly,
         0, 3, 500, true},
        {6, 2,
         "已成功下载 120 张切片，其中 2 张瓦片服务器上不存在。\r\n" + tail +
             "还有 1 张需要下载，请重新下载一次。" + "服务器拒绝提供 3 张瓦片（HTTP 403），" + refused +
             speed,
         120, 3, 403},
        {4, 0,
         "已成功下载 120 张瓦片，还有 1 张需要下载，请重新下载一次。服务器拒绝提供 3 张瓦片（HTTP 500），" +
             refused + "\r\n" + tail + speed,
         120, 3, 500},
        // Tiles already in the cache apart from those downloaded now.
        {0, 0,
         "已成功下载 120 张瓦片。\r\n\r\n" + tail + "\r\n其中 100 张瓦片本地已有，本次下载 20 张。" + speed,
         120, 0, 0, false, 100},
        {0, 0,
         "已成功下载 120 张瓦片。\r\n\r\n" + tail + "\r\n其中 120 张瓦片本地已有，本次下载 0 张。" + speed,
         120, 0, 0, false, 120},
        // Tiles that could not be stored here.
        {2, 0,
         "已成功下载 120 张瓦片，还有 2 张需要下载，请重新下载一次。\r\n" + tail +
             "\r\n其中 2 张无法保存到本地：" + diskFull + speed,
         120, 0, 0, false, 0, 2},
        // Stopped early: the tiles never tried are as missing as the failed ones.
        {16, 0,
         "瓦片无法保存到本地，下载已提前停止：" + diskFull +
             "\r\n已成功下载 0 张瓦片，还有 130 张需要下载，请重新下载一次。\r\n" + tail + speedOnly,
         0, 0, 0, false, 0, 16, true, 130},
        {16, 0,
         "瓦片无法保存到本地，下载已提前停止：" + diskFull +
             "\r\n已成功下载 431 张瓦片，还有 3038 张需要下载，请重新下载一次。\r\n" + tail + speed,
         431, 0, 0, false, 0, 16, true, 3469},
        {18, 2,
         "瓦片无法保存到本地，下载已提前停止：" + diskFull +
             "\r\n已成功下载 431 张切片，其中 2 张瓦片服务器上不存在。\r\n" + tail +
             "还有 3036 张需要下载，请重新下载一次。" + speed,
         431, 0, 0, false, 0, 16, true, 3469},
    };
    for (const auto& row : rows) {
        DownloadInfo info;
        // When total is given, the tiles never tried (total minus succeed minus failed) count as
        // still to download. For example, 130 minus 0 minus 16 leaves 114, plus the 16 failed
        // gives 130.
        info.total = row.total > 0 ? row.total : row.succeed + row.failed;
        info.succeed = row.succeed;
        info.failed = row.failed;
        info.failed404 = row.failed404;
        info.refused = row.refused;
        info.refusedStatus = row.refusedStatus;
        info.refusedStatusesDiffer = row.refusedStatusesDiffer;
        info.cached = row.cached;
        info.localFailed = row.localFailed;
        // A local error text is set only for rows with local failures, so the other rows never get
        // the "无法保存到本地" part.
        info.localError = row.localFailed > 0 ? diskFull : "";
        info.stoppedByLocalErrors = row.stoppedByLocalErrors;
        info.fileSize = 10'485'760;
        info.speed1 = 1024;
        info.speed2 = 3;
        EXPECT_EQ(downloadReport(info, 3'723'000), row.text) << row.text;
        // Merging is offered exactly when some tile succeeded. This matches the rows whose text
        // ends with speedOnly, which have no merge question.
        EXPECT_EQ(hasTilesToMerge(info), row.succeed > 0) << row.text;
    }
}

}  // namespace
}  // namespace korvane
