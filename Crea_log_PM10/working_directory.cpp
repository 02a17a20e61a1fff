/*
 * Builds the Italian line that tells the operator in which directory the log is written.
 */
#include "Crea_log_PM10/working_directory.hpp"

#include "Crea_log_PM10/log_file.hpp"

namespace logger {

std::string system_directory_notice(const std::string& directory) {
  return "Attenzione: il log " + std::string(kLogFileName) + " viene scritto in " + directory;
}

}  // namespace logger
