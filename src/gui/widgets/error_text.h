#pragma once
// How an engine error reads in a window. The engine words its errors for logs and the command
// line ("cannot write /data/x.tif: No space left on device"); a person using the windows gets a
// Chinese sentence that names the file or folder, with the system's own reason in parentheses:
// "无法写入文件“/data/x.tif”：磁盘空间不足（No space left on device）。"

#include <exception>

#include <QString>

namespace korvane {

// The sentence for an engine error (its kind picks the wording when the text has no file in
// it). Text that already speaks Chinese is kept as it is. Any thread.
QString errorSentence(const std::exception& error);
// The same for an error's text alone.
QString errorSentence(const QString& engineText);

}  // namespace korvane
