/*
 * Builds the notice's text around a directory already given in screen bytes.
 */
#include "process/working_directory.hpp"

#include "log/log_file.hpp"

namespace logger {

std::string system_directory_notice(const std::string& directory) {
  return "Attenzione: il log " + std::string(kLogFileName) + " viene scritto in " + directory;
}

}  // namespace logger
