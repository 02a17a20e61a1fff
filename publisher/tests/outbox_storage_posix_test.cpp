// The cursor's new file is never written through a link planted beside it:
// whoever can write in the log's folder must not get another file
// overwritten with the cursor's text. The log kept open between looks
// follows its growth, and a full look notices another file under its name.
// The publisher's reading leaves the log's access time alone.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "publisher/outbox_storage.hpp"

namespace publisher {
namespace {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "crea-cursor-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

TEST(OutboxStoragePosix, APlantedLinkIsNotFollowed) {
  TempDir dir;
  const std::string victim = dir.file("victim");
  std::ofstream(victim) << "secret\n";
  const std::string cursor = dir.file("air-voltage.log.cursor");
  // The names an attacker would guess: the old fixed one and the cursor's own.
  ASSERT_EQ(::symlink(victim.c_str(), (cursor + ".new").c_str()), 0);
  ASSERT_EQ(::symlink(victim.c_str(), cursor.c_str()), 0);
  const auto storage = make_system_outbox_storage();
  const errors::Result<void> replaced = storage->replace(cursor, "offset 2\n", true);
  ASSERT_TRUE(replaced) << errors::notice_tail(replaced.error());
  EXPECT_EQ(storage->read_small(victim, 64).value_or("none"), "secret\n");
  struct stat facts {};
  ASSERT_EQ(::lstat(cursor.c_str(), &facts), 0);
  EXPECT_TRUE(S_ISREG(facts.st_mode));  // the link itself replaced, its target untouched
  EXPECT_EQ(storage->read_small(cursor, 64).value_or("none"), "offset 2\n");
}

TEST(OutboxStoragePosix, AKeptOpeningSeesGrowthUntilAFullLookFindsAnotherFile) {
  TempDir dir;
  const std::string log = dir.file("air-voltage.log");
  std::ofstream(log, std::ios::binary) << "a\r\n";
  const auto storage = make_system_outbox_storage();
  LogExcerpt look;
  ASSERT_TRUE(storage->read_log_kept(log, 0, 100, look));
  const FileIdentity first = look.identity;
  EXPECT_EQ(look.head, "a\r\n");
  std::ofstream(log, std::ios::binary | std::ios::app) << "b\r\n";
  ASSERT_TRUE(storage->read_log_kept(log, 3, 100, look));
  EXPECT_EQ(look.size, 6);
  EXPECT_EQ(look.bytes, "b\r\n");

  // Another file renamed over the log: the kept opening still reads the
  // old one, as it says; a full look reads the new one and keeps it.
  const std::string other = dir.file("other.log");
  std::ofstream(other, std::ios::binary) << "new\r\n";
  ASSERT_EQ(std::rename(other.c_str(), log.c_str()), 0);
  ASSERT_TRUE(storage->read_log_kept(log, 0, 100, look));
  EXPECT_EQ(look.identity, first);
  EXPECT_EQ(look.bytes, "a\r\nb\r\n");
  ASSERT_TRUE(storage->read_log(log, 0, 100, look));
  EXPECT_NE(look.identity, first);
  EXPECT_EQ(look.bytes, "new\r\n");
  ASSERT_TRUE(storage->read_log_kept(log, 0, 100, look));
  EXPECT_EQ(look.head, "new\r\n");
  EXPECT_EQ(look.bytes, "new\r\n");

  // Deleted: a full look says it is missing (and lets the opening go).
  ASSERT_EQ(::unlink(log.c_str()), 0);
  const errors::Result<void> gone = storage->read_log(log, 0, 100, look);
  ASSERT_FALSE(gone);
  EXPECT_TRUE(errors::is_missing(gone.error()));
}

// The logger changes the log every record: a read that moved the access
// time (the relatime rule: it is older than the last change) would write
// the inode, and its journal, once a record.
TEST(OutboxStoragePosix, LooksLeaveTheLogsAccessTimeAlone) {
  TempDir dir;
  const std::string log = dir.file("air-voltage.log");
  std::ofstream(log, std::ios::binary) << "a\r\n";
  const timespec times[2] = {{1000000000, 0}, {0, UTIME_OMIT}};  // access time in 2001
  ASSERT_EQ(::utimensat(AT_FDCWD, log.c_str(), times, 0), 0);
  const auto storage = make_system_outbox_storage();
  LogExcerpt look;
  ASSERT_TRUE(storage->read_log(log, 0, 100, look));
  ASSERT_TRUE(storage->read_log_kept(log, 0, 100, look));
  EXPECT_EQ(look.bytes, "a\r\n");
  struct stat facts {};
  ASSERT_EQ(::stat(log.c_str(), &facts), 0);
  EXPECT_EQ(facts.st_atim.tv_sec, 1000000000);
}

}  // namespace
}  // namespace publisher
