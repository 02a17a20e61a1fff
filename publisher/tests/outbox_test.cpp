// The log as the outbox, over files in memory: complete records only, the
// cursor moved by acknowledgements alone, and a log renewed, replaced,
// deleted or cut short started again from its beginning.

#include "publisher/outbox.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace publisher {
namespace {

class MemoryStorage final : public OutboxStorage {
 public:
  struct File {
    std::string bytes;
    FileIdentity identity;
  };
  std::map<std::string, File> files;
  int reads = 0;
  bool fail_replace = false;

  ReadStatus read_log(const std::string& name, std::int64_t offset, std::size_t max,
                      LogExcerpt& out) override {
    ++reads;
    const auto found = files.find(name);
    if (found == files.end()) return ReadStatus::missing;
    const std::string& bytes = found->second.bytes;
    out.identity = found->second.identity;
    out.size = static_cast<std::int64_t>(bytes.size());
    out.head = bytes.substr(0, kHeadBytes);
    out.bytes = offset < out.size ? bytes.substr(static_cast<std::size_t>(offset), max) : "";
    return ReadStatus::read;
  }
  std::optional<std::string> read_small(const std::string& name, std::size_t max) override {
    const auto found = files.find(name);
    if (found == files.end()) return std::nullopt;
    return found->second.bytes.substr(0, max);
  }
  bool replace(const std::string& name, std::string_view bytes) override {
    if (fail_replace) return false;
    files[name].bytes = std::string(bytes);
    return true;
  }
};

constexpr const char* kLog = "air-voltage.log";
constexpr const char* kCursor = "air-voltage.log.cursor";

std::string record(int n) {
  return "2021-05-01 10:00:" + std::string(n < 10 ? "0" : "") + std::to_string(n) + " , " +
         std::to_string(n) + ".00";
}

std::string records(int first, int last) {
  std::string bytes;
  for (int n = first; n <= last; ++n) bytes += record(n) + "\r\n";
  return bytes;
}

// Every line the outbox hands out now, with the end of the last one.
std::vector<std::string> drain(Outbox& outbox, std::int64_t* last_end = nullptr) {
  std::vector<std::string> lines;
  std::string line;
  std::int64_t end = 0;
  while (outbox.next(line, end)) {
    lines.push_back(line);
    if (last_end) *last_end = end;
  }
  return lines;
}

class OutboxTest : public ::testing::Test {
 protected:
  MemoryStorage storage;
  void write_log(const std::string& bytes, FileIdentity identity = {1, 100}) {
    storage.files[kLog] = {bytes, identity};
  }
  std::vector<std::string> expected(int first, int last) {
    std::vector<std::string> lines;
    for (int n = first; n <= last; ++n) lines.push_back(record(n));
    return lines;
  }
};

TEST_F(OutboxTest, CompleteRecordsOnlyAndTheCursorMovesByAcknowledgement) {
  write_log(records(1, 3) + "2021-05-01 10:00:04 , 4.");  // the last one still being written
  Outbox outbox(storage, kLog);
  outbox.load();
  std::int64_t end = 0;
  EXPECT_EQ(drain(outbox, &end), expected(1, 3));
  EXPECT_EQ(outbox.cursor().offset, 0);  // nothing acknowledged yet
  outbox.acknowledged(end);
  ASSERT_TRUE(outbox.save());
  EXPECT_EQ(parse_cursor(storage.files[kCursor].bytes)->offset, end);

  storage.files[kLog].bytes += "00\r\n";
  EXPECT_EQ(drain(outbox), expected(4, 4));

  // A restart of the program: from the cursor on, the unacknowledged again.
  Outbox again(storage, kLog);
  again.load();
  EXPECT_EQ(drain(again), expected(4, 4));
  EXPECT_FALSE(again.take_restart());
}

TEST_F(OutboxTest, RewindSendsTheUnacknowledgedAgainInOrder) {
  write_log(records(1, 5));
  Outbox outbox(storage, kLog);
  outbox.load();
  std::string line;
  std::int64_t end = 0;
  ASSERT_TRUE(outbox.next(line, end));
  outbox.acknowledged(end);
  EXPECT_EQ(drain(outbox).size(), 4u);
  outbox.rewind();  // the connection was lost with 2..5 in flight
  EXPECT_EQ(drain(outbox), expected(2, 5));
}

// Hands out every line now as a record, acknowledging none: the numbers.
std::vector<std::uint64_t> number_all(Outbox& outbox, std::int64_t* last_end = nullptr) {
  std::vector<std::uint64_t> numbers;
  std::string line;
  std::int64_t end = 0;
  while (outbox.next(line, end)) {
    numbers.push_back(outbox.number_record());
    if (last_end) *last_end = end;
  }
  return numbers;
}

TEST_F(OutboxTest, RecordNumbersRepeatWithTheRecordAndGoOnAcrossRestartsAndLogs) {
  using Numbers = std::vector<std::uint64_t>;
  write_log(records(1, 4));
  Outbox outbox(storage, kLog);
  outbox.load();
  std::string line;
  std::int64_t end = 0;
  ASSERT_TRUE(outbox.next(line, end));
  EXPECT_EQ(outbox.number_record(), 0u);
  outbox.acknowledged(end, outbox.next_sequence(), 1'800'000'000);
  EXPECT_EQ(number_all(outbox), (Numbers{1, 2, 3}));
  outbox.rewind();  // 2..4 again: the same numbers
  EXPECT_EQ(number_all(outbox, &end), (Numbers{1, 2, 3}));
  outbox.acknowledged(end, outbox.next_sequence(), 1'800'000'003);
  ASSERT_TRUE(outbox.save());

  // A restart, then the log renewed with 1 and 2 in flight: their numbers
  // stay theirs, the new log goes on after them.
  storage.files[kLog].bytes += records(5, 6);
  Outbox again(storage, kLog);
  again.load();
  EXPECT_EQ(again.cursor().instant, 1'800'000'003);
  EXPECT_EQ(number_all(again), (Numbers{4, 5}));
  storage.files[kLog] = {records(1, 2), FileIdentity{1, 200}};
  EXPECT_EQ(number_all(again, &end), (Numbers{6, 7}));
  EXPECT_TRUE(again.take_restart());
  again.acknowledged(end, again.next_sequence(), std::nullopt);
  ASSERT_TRUE(again.save());
  const std::optional<Cursor> saved = parse_cursor(storage.files[kCursor].bytes);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->sequence, 8u);
  EXPECT_EQ(saved->instant, 1'800'000'003);  // none newer was told
}

TEST_F(OutboxTest, ANewLogStartsFromItsBeginning) {
  struct Change {
    const char* what;
    void (*apply)(MemoryStorage&);
  };
  const Change changes[] = {
      {"renewed in place, as long as before",
       [](MemoryStorage& s) { s.files[kLog].bytes = records(11, 15); }},
      {"replaced by another file",
       [](MemoryStorage& s) {
         s.files[kLog] = {records(1, 5) + records(6, 6), FileIdentity{1, 200}};
       }},
      {"cut short", [](MemoryStorage& s) { s.files[kLog].bytes = records(1, 2); }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    storage.files.clear();
    write_log(records(1, 5));
    Outbox outbox(storage, kLog);
    outbox.load();
    std::int64_t end = 0;
    drain(outbox, &end);
    outbox.acknowledged(end);
    ASSERT_TRUE(outbox.save());

    change.apply(storage);
    Outbox restarted(storage, kLog);  // also across a restart of the program
    restarted.load();
    const std::vector<std::string> lines = drain(restarted);
    EXPECT_TRUE(restarted.take_restart());
    ASSERT_FALSE(lines.empty());
    const std::string& log = storage.files[kLog].bytes;
    EXPECT_EQ(lines.front(), log.substr(0, log.find('\r')));
    EXPECT_EQ(restarted.cursor().offset, 0);
  }
}

TEST_F(OutboxTest, ADeletedLogAndItsSuccessor) {
  write_log(records(1, 3));
  Outbox outbox(storage, kLog);
  outbox.load();
  std::int64_t end = 0;
  drain(outbox, &end);
  outbox.acknowledged(end);
  storage.files.erase(kLog);
  EXPECT_TRUE(drain(outbox).empty());
  EXPECT_TRUE(outbox.take_restart());
  write_log(records(7, 8), FileIdentity{1, 300});
  EXPECT_EQ(drain(outbox), expected(7, 8));
}

TEST_F(OutboxTest, ALineLongerThanAReadIsPassedOver) {
  write_log(std::string(300, 'x') + "\r\n" + records(1, 2));
  Outbox outbox(storage, kLog, 128);
  outbox.load();
  const std::vector<std::string> lines = drain(outbox);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), expected(1, 2));
}

TEST_F(OutboxTest, ADamagedCursorFileRepeatsNeverLoses) {
  write_log(records(1, 3));
  storage.files[kCursor] = {"offset 9999\nfile", {}};
  Outbox outbox(storage, kLog);
  outbox.load();
  EXPECT_EQ(drain(outbox), expected(1, 3));
}

TEST_F(OutboxTest, OneReadPerCallWhenNothingIsNew) {
  write_log(records(1, 1));
  Outbox outbox(storage, kLog);
  outbox.load();
  drain(outbox);
  const int before = storage.reads;
  std::string line;
  std::int64_t end = 0;
  EXPECT_FALSE(outbox.next(line, end));
  EXPECT_EQ(storage.reads, before + 1);
}

}  // namespace
}  // namespace publisher
