#pragma once
// The program's name and version, in one place: --version prints them.

#include <string_view>

namespace logger {

inline constexpr std::string_view kProgramName = "Crea_log_PM10";
inline constexpr std::string_view kProgramVersion = "1.1.0";

}  // namespace logger
