// The log on Windows files: sharing with other programs, hidden and system
// marks.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "Crea_log_PM10/log_file.hpp"
#include "Crea_log_PM10/tests/log_disk_storage.hpp"
#include "log_on_disk.hpp"
#include "log_temp_dir.hpp"

namespace {

// Widens byte by byte, which fits the ASCII paths used here.
std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

TEST(LogFileWin32, ALogHeldWithoutWriteSharingKeepsRecordsUntilReleased) {
  log_test::LogOnDisk disk;
  const std::string& name = disk.name;
  logger::LogFile& log = disk.log;
  log.prepare(values::Answer{});

  // Another program reads the log and shares reading only.
  const HANDLE holder = CreateFileW(wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // The append needs write access, which the holder's share mode refuses, so the record stays in
  // memory and the operator gets one notice.
  log.append("2020-02-12 14:26:06 , 1.00");
  // Read while the file is still held, but judged after CloseHandle, so that a skipped test leaves
  // no open handle behind.
  const std::size_t kept = log.kept();
  CloseHandle(holder);
  if (kept == 0) GTEST_SKIP() << "this system does not enforce share modes on files";

  EXPECT_EQ(disk.notices.size(), 1u);
  // With the holder gone, this append first writes the kept record and then its own, so the file
  // keeps the order of time.
  log.append("2020-02-12 14:26:07 , 2.00");
  EXPECT_EQ(log_test::read_file(name),
            "2020-02-12 14:26:06 , 1.00\r\n2020-02-12 14:26:07 , 2.00\r\n");
  // The second notice counts only the record that had been kept, not the one just appended: 1, not
  // 2.
  ASSERT_EQ(disk.notices.size(), 2u);
  EXPECT_EQ(disk.notices[1], "Scrittura su air-voltage.log ripristinata: 1 dati recuperati");
}

TEST(LogFileWin32, HiddenOrSystemFilesDoNotCountAsTheLog) {
  log_test::TempDir dir;
  const std::string name = dir.file("air-voltage.log");
  log_test::write_file(name, "old\r\n");
  logger::LogStorage& storage = log_test::disk_storage();
  EXPECT_TRUE(storage.exists(name));
  // SetFileAttributesW replaces the whole set of marks, so each pass tests one mark alone.
  for (const DWORD mark : {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM}) {
    ASSERT_TRUE(SetFileAttributesW(wide(name).c_str(), mark));
    EXPECT_FALSE(storage.exists(name)) << mark;
  }
  // Clearing the marks brings the log back, which shows that the marks and not the file's content
  // decided.
  ASSERT_TRUE(SetFileAttributesW(wide(name).c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(storage.exists(name));
}

}  // namespace
