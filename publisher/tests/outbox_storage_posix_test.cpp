// The cursor's new file is never written through a link planted beside it:
// whoever can write in the log's folder must not get another file
// overwritten with the cursor's text.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace
}  // namespace publisher
