/*
 * Builds the error's message and the report around it as plain strings; writing them out is left
 * to the caller.
 */
#include <string>

#include "console/answers/fatal_error.hpp"

namespace console {

std::string FatalError::message() const {
  return "Error BASE/" + std::to_string(code) + "  " + description + ": " + operation;
}

std::string fatal_report(const FatalError& error, const CallLevels& levels) {
  std::string report = "\r\n" + error.message() + "\r\n";
  const CallLevel* caller = levels.innermost();
  report += "Called from ";
  // With no call level the name and statement are left out.
  if (caller != nullptr) report += caller->name + "(" + std::to_string(caller->statement) + ")";
  report += "  ";
  return report;
}

}  // namespace console
