#pragma once
// A log on the platform's real storage, in a fresh directory, with the
// notices it gives collected for the test to look at.

#include <string>
#include <string_view>
#include <vector>

#include "log/log_file.hpp"
#include "log/log_storage.hpp"
#include "log/tests/log_disk_storage.hpp"
#include "log_temp_dir.hpp"

namespace log_test {

struct LogOnDisk {
  TempDir dir;
  std::string name = dir.file("air-voltage.log");
  std::vector<std::string> notices;
  logger::LogFile log{log_test::disk_storage(),
                      [this](std::string_view line) { notices.emplace_back(line); }, name};
};

}  // namespace log_test
