#pragma once
// A small file the command line names (the broker's password, its CA), read
// at the start without ever waiting: only a regular file is read, so that a
// FIFO, a device such as /dev/zero or a folder is refused at once instead
// of holding the start or filling the memory. One back end per platform.

#include <cstddef>
#include <string>

namespace logger {

struct SettingsFileRead {
  std::string bytes;    // at most `max` bytes from the file's beginning
  std::string problem;  // empty when read; else why not, in Italian
};

SettingsFileRead read_settings_file(const std::string& path, std::size_t max);

}  // namespace logger
