#pragma once
// The program's name and version: --version prints them. The version is
// project()'s in the top CMakeLists.txt, handed in by the build.

#include <string_view>

namespace logger {

inline constexpr std::string_view kProgramName = "Crea_log_PM10";
#ifndef CREA_PROGRAM_VERSION
#error "CREA_PROGRAM_VERSION comes from the build (project VERSION in CMakeLists.txt)"
#endif
inline constexpr std::string_view kProgramVersion = CREA_PROGRAM_VERSION;

}  // namespace logger
