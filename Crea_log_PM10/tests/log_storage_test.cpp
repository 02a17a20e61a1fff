// What the log's logic relies on from the platform's storage, checked on
// real files.

#include "Crea_log_PM10/log_storage.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "Crea_log_PM10/tests/log_disk_storage.hpp"
#include "log_temp_dir.hpp"

namespace {

using Storage = logger::LogStorage;

// Follows one log through its life: missing, made empty, reopened with old content, appended to,
// cut back and appended to again.
TEST(LogStorage, AppendsAtTheEndAndKnowsWhereItsAppendEnded) {
  log_test::TempDir dir;
  const std::string name = dir.file("air-voltage.log");
  Storage& storage = log_test::disk_storage();
  EXPECT_FALSE(storage.exists(name));

  const Storage::Handle made = storage.open_append(name);  // a missing log is made
  ASSERT_NE(made, Storage::kInvalid);
  // An empty file has no last byte, and -1 cannot be mistaken for a byte value.
  EXPECT_EQ(storage.last_byte(made), -1);
  EXPECT_TRUE(storage.close(made));
  EXPECT_TRUE(storage.exists(name));

  // Rewritten while no handle is open, so the next open finds 8 bytes without a line end.
  log_test::write_file(name, "old line");
  const Storage::Handle log = storage.open_append(name);
  ASSERT_NE(log, Storage::kInvalid);
  EXPECT_EQ(storage.last_byte(log), 'e');
  EXPECT_EQ(storage.append(log, "new\r\n"), 5);
  // The 8 old bytes and the 5 appended ones end at offset 13, which is also the file's size, as
  // nobody else wrote.
  EXPECT_EQ(storage.end_of_last_append(log), 13);
  EXPECT_EQ(storage.size(log), 13);
  EXPECT_EQ(storage.last_byte(log), '\n');
  // Cutting at 8 removes exactly "new\r\n"; the next append must land at the new end, giving "old
  // line!".
  EXPECT_TRUE(storage.cut_back(log, 8));
  EXPECT_EQ(storage.append(log, "!"), 1);
  EXPECT_TRUE(storage.close(log));
  EXPECT_EQ(log_test::read_file(name), "old line!");
}

TEST(LogStorage, CreateEmptiesTheFile) {
  log_test::TempDir dir;
  const std::string name = dir.file("air-voltage.log");
  log_test::write_file(name, "old\r\n");
  Storage& storage = log_test::disk_storage();
  // close answers false for the invalid handle, so a true here also shows that create succeeded.
  EXPECT_TRUE(storage.close(storage.create(name)));
  EXPECT_EQ(std::filesystem::file_size(name), 0u);
}

// A directory is neither reported as an existing log nor opened as one.
TEST(LogStorage, ADirectoryOfThatNameIsNoLog) {
  log_test::TempDir dir;
  const std::string name = dir.file("air-voltage.log");
  std::filesystem::create_directory(name);
  Storage& storage = log_test::disk_storage();
  EXPECT_FALSE(storage.exists(name));
  EXPECT_EQ(storage.create(name), Storage::kInvalid);
  EXPECT_EQ(storage.open_append(name), Storage::kInvalid);
}

// Sizes and offsets answer -1 because 0 would be a valid result for an empty file.
TEST(LogStorage, TheInvalidHandleActsOnNoFile) {
  Storage& storage = log_test::disk_storage();
  EXPECT_EQ(storage.append(Storage::kInvalid, "x"), -1);
  EXPECT_EQ(storage.last_byte(Storage::kInvalid), -1);
  EXPECT_EQ(storage.size(Storage::kInvalid), -1);
  EXPECT_EQ(storage.end_of_last_append(Storage::kInvalid), -1);
  EXPECT_FALSE(storage.cut_back(Storage::kInvalid, 0));
  EXPECT_FALSE(storage.close(Storage::kInvalid));
}

}  // namespace
