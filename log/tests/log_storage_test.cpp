// What the log's logic relies on from the platform's storage, checked on
// real files.

#include "log/log_storage.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "log/tests/log_disk_storage.hpp"
#include "log_temp_dir.hpp"

namespace {

using Storage = logger::LogStorage;

// The positions follow from the text: "old line" is 8 bytes and "new\r\n" is 5, so the log ends at
// 13. Cut back to 8 and given "!", it ends as 9 bytes.
TEST(LogStorage, AppendsAtTheEndAndKnowsWhereItsAppendEnded) {
  log_test::TempDir dir;
  const std::string name = dir.file("air-voltage.log");
  Storage& storage = log_test::disk_storage();
  EXPECT_FALSE(storage.exists(name));

  const auto made = storage.open_append(name);  // a missing log is made
  ASSERT_TRUE(made);
  // An empty file answers -1, which is a result and not a failure: no byte has that value.
  EXPECT_EQ(*storage.last_byte(*made), -1);
  EXPECT_TRUE(storage.close(*made));
  EXPECT_TRUE(storage.exists(name));

  log_test::write_file(name, "old line");
  const auto opened = storage.open_append(name);
  ASSERT_TRUE(opened);
  const Storage::Handle log = *opened;
  // The fallback is -2 here because -1 already means an empty file. For the counts and positions
  // below, -1 cannot be a real result.
  EXPECT_EQ(storage.last_byte(log).value_or(-2), 'e');
  // append() gives the number of bytes written by this call, not the new length.
  EXPECT_EQ(storage.append(log, "new\r\n").value_or(-1), 5);
  // This is a position in the file, 8 + 5 = 13. It equals the size here because nobody else has
  // written since.
  EXPECT_EQ(storage.end_of_last_append(log).value_or(-1), 13);
  EXPECT_EQ(storage.size(log).value_or(-1), 13);
  EXPECT_EQ(storage.last_byte(log).value_or(-2), '\n');
  EXPECT_TRUE(storage.cut_back(log, 8));
  // After the cut the next append must land at 8, the new end, and not at 13 where the last one
  // stopped, which would leave a gap.
  EXPECT_EQ(storage.append(log, "!").value_or(-1), 1);
  EXPECT_TRUE(storage.close(log));
  EXPECT_EQ(log_test::read_file(name), "old line!");
}

TEST(LogStorage, CreateEmptiesTheFile) {
  log_test::TempDir dir;
  const std::string name = dir.file("air-voltage.log");
  log_test::write_file(name, "old\r\n");
  Storage& storage = log_test::disk_storage();
  const auto log = storage.create(name);
  ASSERT_TRUE(log);
  EXPECT_TRUE(storage.close(*log));
  // The size is read by name after the close, so it is the file on disk that is checked and not
  // the handle's view of it.
  EXPECT_EQ(std::filesystem::file_size(name), 0u);
}

TEST(LogStorage, ADirectoryOfThatNameIsNoLog) {
  log_test::TempDir dir;
  const std::string name = dir.file("air-voltage.log");
  std::filesystem::create_directory(name);
  Storage& storage = log_test::disk_storage();
  EXPECT_FALSE(storage.exists(name));
  // The system's reason comes back with the name, for the operator.
  for (const auto& refused : {storage.create(name), storage.open_append(name)}) {
    // Both ways of opening must refuse, and this check has to stop the test, as error() may be
    // read only when there is no value.
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().what, name);
    EXPECT_NE(refused.error().code, 0u);
  }
}

// A caller may therefore pass on the invalid handle after a failed open: each operation reports a
// failure of its own.
TEST(LogStorage, TheInvalidHandleActsOnNoFile) {
  Storage& storage = log_test::disk_storage();
  EXPECT_FALSE(storage.append(Storage::kInvalid, "x"));
  EXPECT_FALSE(storage.last_byte(Storage::kInvalid));
  EXPECT_FALSE(storage.size(Storage::kInvalid));
  EXPECT_FALSE(storage.end_of_last_append(Storage::kInvalid));
  EXPECT_FALSE(storage.cut_back(Storage::kInvalid, 0));
  EXPECT_FALSE(storage.close(Storage::kInvalid));
}

}  // namespace
