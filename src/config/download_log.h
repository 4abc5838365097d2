#pragma once

// The download log: plain UTF-8 lines "[yyyy.MM.dd hh:mm:ss.zzz] message" recording what
// went wrong where nobody is watching (failed tiles, merge and raster writer errors, GPS
// port errors). Each download task has its own log file; everything else goes to a daily
// log. Any thread may write.

#include <QString>

namespace korvane {

// <data>/log: the folder of every log file. Not created here.
QString logFolder();

// The daily log <log folder>/yyyyMMdd.log of the current local date. Creates the log folder
// when missing; throws IoError when it cannot.
QString dailyLogFileName();

// The log of one download task: <log folder>/<task name>.log; an empty name stands for
// "DefaultProfile" like the task's profile. Throws TaskNameError for a name that would
// leave the log folder (see checkTaskName).
QString taskLogFileName(const QString& taskName);

// The current local time as "yyyy.MM.dd hh:mm:ss.zzz".
QString logTimeStamp();

// Appends "[time stamp] message" and a line break to `fileName`, or to the daily log when
// `fileName` is empty. An empty message writes (and creates) nothing. The file's folder is
// created when missing. A message holding line breaks is written as given, the stamp
// prefixing only its first line. Thread-safe: all writers share one process-wide lock, and
// the file is opened, written, flushed and closed for every line, so each line is complete
// on disk when this returns. Throws IoError when the folder or file cannot be created,
// opened or written.
void appendLogLine(const QString& message, const QString& fileName = QString());

}  // namespace korvane
