#include <cstdio>

#include "console/lifetime/cancellation.hpp"

namespace console {

namespace {
constexpr std::size_t longest_level_line = 140;
}

std::string cancellation_report(const CallLevels& levels) {
  std::string report = "\r\nCancelled at: ";
  for (const CallLevel& level : levels.innermost_first()) {
    // The statement is shown as an unsigned 16-bit number, as it is kept.
    char statement[16];
    std::snprintf(statement, sizeof statement, " (%hu)",
                  static_cast<unsigned short>(level.statement));
    std::string line = level.name + statement;
    if (!level.module.empty()) line += " in " + level.module;
    if (line.size() > longest_level_line) line.resize(longest_level_line);
    report += line;
    report += "\r\n";
  }
  return report;
}

}  // namespace console
