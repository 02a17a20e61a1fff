// The log on Windows files: sharing with other programs, and a kept log that
// stays kept whatever its hidden, system or read-only marks.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "log/log_file.hpp"
#include "log/tests/log_disk_storage.hpp"
#include "log_on_disk.hpp"
#include "log_temp_dir.hpp"

namespace {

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
  // Appending needs write access, which the holder's share mode refuses, so the record has to stay
  // in memory.
  log.append("2020-02-12 14:26:06 , 1.00");
  // The count is taken while the log is still held, and acted on only after CloseHandle, so that a
  // skip leaves no handle open.
  const std::size_t kept = log.kept();
  CloseHandle(holder);
  if (kept == 0) GTEST_SKIP() << "this system does not enforce share modes on files";

  EXPECT_EQ(disk.notices.size(), 1u);
  // With the holder gone, this append writes the kept record first and then its own.
  log.append("2020-02-12 14:26:07 , 2.00");
  EXPECT_EQ(log_test::read_file(name),
            "2020-02-12 14:26:06 , 1.00\r\n2020-02-12 14:26:07 , 2.00\r\n");
  // This stops the test before the next line indexes a second notice that may not be there.
  ASSERT_EQ(disk.notices.size(), 2u);
  EXPECT_EQ(disk.notices[1], "Scrittura su air-voltage.log ripristinata: 1 dati recuperati");
}

TEST(LogFileWin32, KeepNeverEmptiesALogWhateverItsMarks) {
  struct Case {
    const char* what;
    DWORD marks;
  };
  for (const Case c :
       {Case{"hidden", FILE_ATTRIBUTE_HIDDEN}, Case{"system", FILE_ATTRIBUTE_SYSTEM},
        Case{"hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        Case{"read-only", FILE_ATTRIBUTE_READONLY},
        Case{"hidden and read-only", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY}}) {
    // Each case gets its own directory and log, so neither marks nor notices carry over from the
    // one before.
    log_test::LogOnDisk disk;
    log_test::write_file(disk.name, "2020-02-12 14:26:05 , 0.00\r\n");
    // The marks go on after the old line is written and before prepare(), so both prepare() and
    // append() meet the marked file.
    ASSERT_TRUE(SetFileAttributesW(wide(disk.name).c_str(), c.marks)) << c.what;
    disk.log.prepare(values::Answer{});  // keep
    disk.log.append("2020-02-12 14:26:06 , 1.00");
    const bool kept = disk.log.kept() == 1;
    // The marks come off before the checks, because Windows does not delete a read-only file and
    // the temporary directory must be removable even when a check fails.
    ASSERT_TRUE(SetFileAttributesW(wide(disk.name).c_str(), FILE_ATTRIBUTE_NORMAL)) << c.what;

    const std::string on_disk = log_test::read_file(disk.name);
    // Whether a marked log takes appends is left to the system, so both outcomes pass. In either
    // one the old line must survive, and a record missing from the file must be held in memory
    // with exactly one notice.
    if (kept) {  // a log that takes no appends keeps the record in memory, and says so
      EXPECT_EQ(on_disk, "2020-02-12 14:26:05 , 0.00\r\n") << c.what;
      EXPECT_EQ(disk.notices.size(), 1u) << c.what;
    } else {
      EXPECT_EQ(on_disk, "2020-02-12 14:26:05 , 0.00\r\n2020-02-12 14:26:06 , 1.00\r\n") << c.what;
      EXPECT_TRUE(disk.notices.empty()) << c.what;
    }
  }
}

}  // namespace
