// A device or a pipe named as the password's or the CA's file is refused at
// once on Windows too, and a regular file is read up to the bound.

#include <gtest/gtest.h>

#include <fstream>

#include "cli/settings_file.hpp"
#include "log_temp_dir.hpp"

namespace logger {
namespace {

TEST(SettingsFileWin32, OnlyARegularFileIsRead) {
  log_test::TempDir dir;
  const std::string file = dir.file("password");
  std::ofstream(file, std::ios::binary) << "segreto\r\n";
  const SettingsFileRead read = read_settings_file(file, 4);
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(read.bytes, "segr");
  for (const char* device : {"NUL", "CONIN$"}) {
    SCOPED_TRACE(device);
    const SettingsFileRead refused = read_settings_file(device, 4096);
    EXPECT_FALSE(refused.problem.empty());
    EXPECT_EQ(refused.bytes, "");
  }
  EXPECT_FALSE(read_settings_file(dir.file(""), 4096).problem.empty());  // a folder
}

}  // namespace
}  // namespace logger
