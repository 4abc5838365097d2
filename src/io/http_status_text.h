#pragma once

#include <string>

namespace korvane {

// Text of an HTTP status for log lines; "<code> 未知错误。" for codes not in the table.
std::string httpStatusText(int code);

}  // namespace korvane
