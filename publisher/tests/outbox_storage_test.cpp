// The system's outbox storage on real files: a file renamed over the log or
// made again is another file; a log emptied in place is the same one (the
// outbox then tells by its first line); the cursor file is replaced whole.

#include "publisher/outbox_storage.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "publisher/outbox.hpp"

namespace publisher {
namespace {

namespace fs = std::filesystem;

class Scratch {
 public:
  Scratch() {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = fs::temp_directory_path() /
            ("crea-outbox-" + std::to_string(stamp) + "-" + std::to_string(std::random_device()()));
    fs::create_directory(path_);
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

void write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(OutboxStorage, IdentitySizeHeadAndBytesFromAnOffset) {
  Scratch dir;
  const auto storage = make_system_outbox_storage();
  const std::string log = dir.file("air-voltage.log");
  LogExcerpt first;
  const errors::Result<void> absent = storage->read_log(log, 0, 100, first);
  ASSERT_FALSE(absent);
  EXPECT_TRUE(errors::is_missing(absent.error()));

  write(log, "2021-05-01 10:00:00 , 1.00\r\n2021-05-01 10:00:01 , 2.00\r\n");
  ASSERT_TRUE(storage->read_log(log, 28, 100, first));
  EXPECT_EQ(first.size, 56);
  EXPECT_EQ(first.head, "2021-05-01 10:00:00 , 1.00\r\n2021-05-01 10:00:01 , 2.00\r\n");
  EXPECT_EQ(first.bytes, "2021-05-01 10:00:01 , 2.00\r\n");

  LogExcerpt again;
  write(log, "x\r\n");  // emptied and written again in place
  ASSERT_TRUE(storage->read_log(log, 0, 100, again));
  EXPECT_EQ(again.identity, first.identity);

  const std::string other = dir.file("other.log");
  write(other, "y\r\n");
  fs::rename(other, log);  // another file under the log's name
  ASSERT_TRUE(storage->read_log(log, 0, 100, again));
  EXPECT_NE(again.identity, first.identity);
  EXPECT_EQ(again.bytes, "y\r\n");
}

TEST(OutboxStorage, TheCursorFileIsReplacedWhole) {
  Scratch dir;
  const auto storage = make_system_outbox_storage();
  const std::string cursor = dir.file("air-voltage.log.cursor");
  EXPECT_FALSE(storage->read_small(cursor, 256));
  ASSERT_TRUE(storage->replace(cursor, "offset 10\n", true));
  ASSERT_TRUE(storage->replace(cursor, "offset 2\n", false));
  EXPECT_EQ(storage->read_small(cursor, 256).value_or("none"), "offset 2\n");
  // No new file left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("")), fs::directory_iterator()), 1);
  // A place that cannot take the file leaves nothing behind, and says why.
  fs::create_directory(dir.file("a-folder"));
  for (const std::string& place : {dir.file("missing-folder/c"), dir.file("a-folder")}) {
    const errors::Result<void> refused = storage->replace(place, "x", true);
    ASSERT_FALSE(refused) << place;
    EXPECT_EQ(refused.error().what, place);
    EXPECT_NE(refused.error().code, 0u) << place;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("")), fs::directory_iterator()), 2);
}

// The outbox on a real file cut back in place while records waited (the
// same file, the same first line), then grown past the cursor again: what
// the file holds after the proven start is sent, nothing passed over.
TEST(OutboxStorage, ALogCutBackInPlaceIsSentAgainNotSkipped) {
  Scratch dir;
  const auto storage = make_system_outbox_storage();
  const std::string log = dir.file("air-voltage.log");
  const auto record = [](int n) {
    return "2021-05-01 10:00:" + std::to_string(n) + " , " + std::to_string(n) + ".00\r\n";
  };
  std::string bytes;
  for (int n = 10; n < 20; ++n) bytes += record(n);
  write(log, bytes);
  Outbox outbox(*storage, log);
  outbox.load();
  std::string line;
  std::int64_t end = 0;
  while (outbox.next(line, end)) {
  }
  outbox.acknowledged(end);
  ASSERT_TRUE(outbox.save(true));

  fs::resize_file(log, 3 * record(10).size());
  std::ofstream(log, std::ios::binary | std::ios::app) << record(30) + record(31) + record(32) +
                                                              record(33) + record(34) + record(35) +
                                                              record(36) + record(37) + record(38);
  Outbox restarted(*storage, log);
  restarted.load();
  std::vector<std::string> sent;
  while (restarted.next(line, end)) sent.push_back(line.substr(17, 2));
  EXPECT_EQ(sent, (std::vector<std::string>{"10", "11", "12", "30", "31", "32", "33", "34", "35",
                                            "36", "37", "38"}));
  EXPECT_EQ(restarted.take_notices().size(), 1u);
}

// One outbox over a real log while it runs: between the checks of the log's
// name the looks read through the opening kept from the last one, yet a log
// cut back in place is seen at once, and a log replaced by another file is
// seen at the next check, its records sent from its beginning.
TEST(OutboxStorage, LooksBetweenChecksStillSeeALogCutBackOrReplaced) {
  Scratch dir;
  const auto storage = make_system_outbox_storage();
  const std::string log = dir.file("air-voltage.log");
  const auto record = [](int n) {
    return "2021-05-01 10:00:" + std::to_string(n) + " , " + std::to_string(n) + ".00\r\n";
  };
  const auto append = [&](int first, int last) {
    std::ofstream out(log, std::ios::binary | std::ios::app);
    for (int n = first; n <= last; ++n) out << record(n);
  };
  const auto drain = [](Outbox& outbox) {
    std::vector<std::string> sent;
    std::string line;
    std::int64_t end = 0;
    while (outbox.next(line, end)) sent.push_back(line.substr(17, 2));
    return sent;
  };
  append(10, 12);
  Outbox outbox(*storage, log);
  outbox.load();
  EXPECT_EQ(drain(outbox), (std::vector<std::string>{"10", "11", "12"}));
  append(13, 14);
  EXPECT_EQ(drain(outbox), (std::vector<std::string>{"13", "14"}));

  // Cut back to two records and grown again: not a record passed over.
  fs::resize_file(log, 2 * record(10).size());
  append(40, 44);
  EXPECT_EQ(drain(outbox), (std::vector<std::string>{"10", "11", "40", "41", "42", "43", "44"}));
  EXPECT_TRUE(outbox.take_restart());

  const std::string other = dir.file("other.log");
  {
    std::ofstream out(other, std::ios::binary);
    out << record(50) << record(51);
  }
  fs::rename(other, log);
  outbox.recheck_log();
  EXPECT_EQ(drain(outbox), (std::vector<std::string>{"50", "51"}));
  EXPECT_TRUE(outbox.take_restart());
}

}  // namespace
}  // namespace publisher
