#pragma once
// The log's name, in one place: the acquisition appends to it, the report
// reads it unless told another.

#include <string_view>

namespace logger {

inline constexpr std::string_view kLogFileName = "air-voltage.log";

}  // namespace logger
