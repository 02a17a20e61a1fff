#include "process/working_directory.hpp"

namespace logger {

// No POSIX directory is where a program lands without being asked.
std::optional<std::string> working_directory_notice() { return std::nullopt; }

}  // namespace logger
