#include "cli/command_line.hpp"

namespace logger {

// The bytes as the shell gave them: names on POSIX are bytes, UTF-8 by
// convention.
std::vector<std::string> program_arguments(int argc, char** argv) {
  if (argc <= 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace logger
