// The log as the outbox, over files in memory: complete records only, the
// cursor moved by acknowledgements alone, and a log renewed, replaced,
// deleted or cut short started again from its beginning; a log changed
// under the cursor sent again from the last point it proves; the records a
// renewed or rotated log still held told.

#include "publisher/outbox.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace publisher {
namespace {

// The tests play the logger and the file system through this class: they edit `files` directly
// between two calls of the outbox, and its next look must notice. Bytes and identity change
// separately, so a log emptied in place and one replaced by another file are told apart without a
// real disk.
class MemoryStorage final : public OutboxStorage {
 public:
  struct File {
    std::string bytes;
    FileIdentity identity;
  };
  std::map<std::string, File> files;
  int reads = 0;
  bool fail_replace = false;
  bool last_durable = false;

  errors::Result<void> read_log(const std::string& name, std::int64_t offset, std::size_t max,
                                LogExcerpt& out) override {
    // Counted before the lookup, so a look at a missing log counts as a read too.
    ++reads;
    const auto found = files.find(name);
    if (found == files.end()) return errors::missing(name);
    const std::string& bytes = found->second.bytes;
    out.identity = found->second.identity;
    // The size is that of the whole file, not of the part returned, so the caller can see that
    // more follows when `max` cuts `bytes` short.
    out.size = static_cast<std::int64_t>(bytes.size());
    out.head = bytes.substr(0, kHeadBytes);
    // A cursor can point past the end of a log cut short, and substr throws when its start lies
    // beyond the size. With offset 140 and 56 bytes left the excerpt is empty, while size and head
    // still describe the file.
    out.bytes = offset < out.size ? bytes.substr(static_cast<std::size_t>(offset), max) : "";
    return {};
  }
  errors::Result<std::string> read_small(const std::string& name, std::size_t max) override {
    const auto found = files.find(name);
    if (found == files.end()) return errors::missing(name);
    return found->second.bytes.substr(0, max);
  }
  errors::Result<void> replace(const std::string& name, std::string_view bytes,
                               bool durable) override {
    // Refused before anything is touched: the old cursor text stays, and so does `last_durable`,
    // which therefore speaks of the last replace that succeeded.
    if (fail_replace) return errors::SystemError{name, kReplaceError};
    files[name].bytes = std::string(bytes);
    last_durable = durable;
    return {};
  }
  // A code no table words: the notice shows it by number.
  static constexpr std::uint32_t kReplaceError = 987654;
};

constexpr const char* kLog = "air-voltage.log";
// Must stay the log's name with ".cursor" added: the outbox is given only kLog and finds its
// cursor file by itself.
constexpr const char* kCursor = "air-voltage.log.cursor";

// One line without its line end, the form in which next() hands it out, so the same text builds
// the log and the expected result. Numbers below 10 give 26 characters and those from 10 to 99
// give 27, because only the seconds are padded, not the value.
std::string record(int n) {
  return "2021-05-01 10:00:" + std::string(n < 10 ? "0" : "") + std::to_string(n) + " , " +
         std::to_string(n) + ".00";
}

// Both ends are included, and the CRLF added here is what makes each record complete.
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
    // Written only when a line came out: with nothing new the caller's value stays as it was.
    // Nothing is acknowledged here, so a rewind() after a drain can hand the same lines out again.
    if (last_end) *last_end = end;
  }
  return lines;
}

// GoogleTest builds a new fixture, and so an empty storage, for each test. Tests that loop over
// several cases share one and must clear it themselves.
class OutboxTest : public ::testing::Test {
 protected:
  MemoryStorage storage;
  // The default identity stands for the same file written again; a test passes another one to put
  // a different file under the log's name.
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
  // Three records of 28 bytes are handed out and `end` becomes 84, the start of the unfinished
  // fourth. Had the partial line been taken, the value 4.00 would have gone out cut to "4.".
  EXPECT_EQ(drain(outbox, &end), expected(1, 3));
  EXPECT_EQ(outbox.cursor().offset, 0);  // nothing acknowledged yet
  outbox.acknowledged(end);
  ASSERT_TRUE(outbox.save());
  EXPECT_EQ(parse_cursor(storage.files[kCursor].bytes)->offset, end);

  // The missing bytes complete record 4, and the same outbox picks it up whole from offset 84.
  storage.files[kLog].bytes += "00\r\n";
  EXPECT_EQ(drain(outbox), expected(4, 4));

  // A restart of the program: from the cursor on, the unacknowledged again.
  Outbox again(storage, kLog);
  again.load();
  EXPECT_EQ(drain(again), expected(4, 4));
  EXPECT_FALSE(again.take_restart());
}

// Handing out runs ahead of the cursor: after record 1 is acknowledged at byte 28, the drain goes
// on to 140, and rewind() takes the reading back to 28, not to 0.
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
    // Asked once after each next(), since the number belongs to the line just handed out.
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
  // next_sequence() is read after the record was numbered, so the cursor keeps the number the
  // following record will get: 1 here, after record 0.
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
  // Lines numbered 4 and 5 were handed out and never acknowledged. The new log's lines get 6 and
  // 7, so a number already used is not given to a different record.
  storage.files[kLog] = {records(1, 2), FileIdentity{1, 200}};
  EXPECT_EQ(number_all(again, &end), (Numbers{6, 7}));
  EXPECT_TRUE(again.take_restart());
  again.acknowledged(end, again.next_sequence(), std::nullopt);
  ASSERT_TRUE(again.save());
  const std::optional<Cursor> saved = parse_cursor(storage.files[kCursor].bytes);
  ASSERT_TRUE(saved.has_value());
  // One more than 7, the last number given.
  EXPECT_EQ(saved->sequence, 8u);
  EXPECT_EQ(saved->instant, 1'800'000'003);  // none newer was told
}

TEST_F(OutboxTest, ANewLogStartsFromItsBeginning) {
  struct Change {
    const char* what;
    // A plain function pointer, so the lambdas below can capture nothing and get the storage as
    // their argument.
    void (*apply)(MemoryStorage&);
  };
  // Each case leaves a different clue, with the cursor at 140. The first keeps the identity and
  // grows to 145 bytes, so only its first record differs; the second keeps the first five records
  // and changes the identity; the third keeps both and has 56 bytes, fewer than the cursor's
  // offset.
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
    // Drops the cursor file as well, or the case would load the one saved by the case before it.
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
    // The old offset is given up, and the new log's lines, though handed out, are not acknowledged
    // yet.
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
  // A missing log is no failure to the caller: next() just has nothing to give, and the restart is
  // already noted before a successor appears.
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
  // Makes sure that `lines.end() - 2` below is valid. Only the last two lines are compared, so the
  // test leaves open whether a piece of the long line comes out before them.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), expected(1, 2));
}

TEST_F(OutboxTest, ADamagedCursorFileRepeatsNeverLoses) {
  write_log(records(1, 3));
  // The offset lies far beyond the 84 bytes of the log and the text breaks off after "file".
  // Trusting the number would pass over all three records.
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

// Records 10..99 are all 29 bytes long: "2021-05-01 10:00:10 , 10.00\r\n".
constexpr std::int64_t kRecordBytes = 29;

// Hands out and acknowledges records up to the one whose end is `through`
// records in, saving the cursor there (a checkpoint).
void acknowledge_through(Outbox& outbox, int through) {
  std::string line;
  std::int64_t end = 0;
  // sent() is tested first, so that no record beyond the target is taken. For `through` 4 the loop
  // stops at byte 116 with 10..13 handed out; a later call with 8 goes on from there to 232.
  while (outbox.sent() < through * kRecordBytes && outbox.next(line, end)) {
  }
  // The offset is computed, not taken from `end`, so the log must hold at least `through` records
  // of 29 bytes.
  outbox.acknowledged(through * kRecordBytes);
  // In a helper a failed ASSERT leaves only the helper; the calling test runs on.
  ASSERT_TRUE(outbox.save(false));
}

TEST_F(OutboxTest, ALogChangedUnderTheCursorIsSentAgainFromWhatItStillProves) {
  struct Change {
    const char* what;
    std::string log;  // the same file, its first record kept
    std::vector<std::string> sent;
    std::string notice;
  };
  // Each pair is a run with both ends included, so {{14, 14}, {30, 40}} means record 14 and then
  // 30 to 40.
  const auto lines = [this](std::initializer_list<std::pair<int, int>> runs) {
    std::vector<std::string> all;
    for (const auto& [first, last] : runs) {
      for (const std::string& line : expected(first, last)) all.push_back(line);
    }
    return all;
  };
  // The checkpoints lie at 116 and 232 bytes, and 290 were sent. In the first case 10..13 still
  // fill the first 116 bytes, so sending resumes there and (232 - 116) / 29 = 4 acknowledged
  // records repeat. In the second and third the bytes before 116 changed too, so it falls back to
  // 0 and 232 / 29 = 8 repeat. In the last all bytes before 232 hold, and no acknowledged record
  // repeats.
  const Change changes[] = {
      {"cut back past two checkpoints, then grown past the cursor again",
       records(10, 14) + records(30, 40), lines({{14, 14}, {30, 40}}),
       "MQTT: il log e' cambiato prima del cursore: 4 record inviati di nuovo"},
      {"an older copy copied over it, then grown past the cursor again",
       records(10, 12) + records(30, 40), lines({{10, 12}, {30, 40}}),
       "MQTT: il log e' cambiato prima del cursore: 8 record inviati di nuovo dall'inizio del log"},
      {"an early line deleted in place", records(10, 10) + records(12, 19),
       lines({{10, 10}, {12, 19}}),
       "MQTT: il log e' cambiato prima del cursore: 8 record inviati di nuovo dall'inizio del log"},
      {"the records in flight rewritten", records(10, 17) + records(50, 53), lines({{50, 53}}),
       "MQTT: il log e' cambiato dopo l'ultimo record confermato: invio ripreso da li'"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    storage.files.clear();
    write_log(records(10, 19));
    Outbox outbox(storage, kLog);
    outbox.load();
    acknowledge_through(outbox, 4);
    acknowledge_through(outbox, 8);
    drain(outbox);  // 18 and 19 in flight

    storage.files[kLog].bytes = change.log;
    // The same outbox goes on without load() or rewind(), so the next look alone has to find the
    // change.
    EXPECT_EQ(drain(outbox), change.sent);
    EXPECT_TRUE(outbox.take_restart());
    EXPECT_EQ(outbox.take_notices(), std::vector<std::string>{change.notice});
  }
}

TEST_F(OutboxTest, AfterARestartAChangedLogIsSentAgainFromItsBeginning) {
  // Only the saved cursor's own bytes are known then: nothing later than the
  // beginning is proved, and nothing in the log is passed over.
  write_log(records(10, 19));
  Outbox outbox(storage, kLog);
  outbox.load();
  acknowledge_through(outbox, 8);
  storage.files[kLog].bytes = records(10, 14) + records(30, 40);
  Outbox restarted(storage, kLog);
  restarted.load();
  std::vector<std::string> sent = expected(10, 14);
  for (const std::string& line : expected(30, 40)) sent.push_back(line);
  EXPECT_EQ(drain(restarted), sent);
  // The notice counts the acknowledged records that go out again, 232 / 29 = 8, not the 16 lines
  // sent in all.
  EXPECT_EQ(restarted.take_notices(),
            std::vector<std::string>{"MQTT: il log e' cambiato prima del cursore: 8 record "
                                     "inviati di nuovo dall'inizio del log"});
}

TEST_F(OutboxTest, AnOlderCursorFileWithoutItsTailStillWorks) {
  write_log(records(10, 14));
  // What such a program wrote: no tail line.
  const Cursor older{2 * kRecordBytes, FileIdentity{1, 100}, head_digest(records(10, 10)), {}, 0,
                     std::nullopt};
  storage.files[kCursor] = {cursor_text(older), {}};
  // Guards the test itself: if cursor_text() wrote a tail for an empty one, the older form would
  // no longer be tested.
  ASSERT_EQ(storage.files[kCursor].bytes.find("tail"), std::string::npos);
  Outbox outbox(storage, kLog);
  outbox.load();
  std::int64_t end = 0;
  // Offset 58 is two records of 29 bytes, so the cursor is accepted without a tail and sending
  // goes on at 12.
  EXPECT_EQ(drain(outbox, &end), expected(12, 14));
  outbox.acknowledged(end);
  ASSERT_TRUE(outbox.save());
  // The next save adds the tail, so the older form lasts only until then.
  EXPECT_TRUE(parse_cursor(storage.files[kCursor].bytes)->tail.has_value());
  EXPECT_TRUE(outbox.take_notices().empty());
}

TEST_F(OutboxTest, RecordsStillWaitingInALogThatLeftAreTold) {
  struct Change {
    const char* what;
    void (*apply)(MemoryStorage&);
    std::string notice;
  };
  const Change changes[] = {
      {"rotated: renamed beside itself, a new log made",
       [](MemoryStorage& s) {
         // The copy comes first: the next line overwrites the entry. It takes the old identity
         // along, as a renamed file does.
         s.files[std::string(kLog) + ".1"] = s.files[kLog];
         s.files[kLog] = {records(50, 51), FileIdentity{1, 200}};
       },
       "MQTT: il log e' stato spostato: 6 record non inviati restano in \"air-voltage.log.1\""},
      {"copied beside itself and emptied in place",
       [](MemoryStorage& s) {
         // Here the copy has an identity of its own and the log keeps the old one, so identity
         // cannot link the copy to the old log; its contents have to.
         s.files[std::string(kLog) + ".1"] = {s.files[kLog].bytes, FileIdentity{1, 300}};
         s.files[kLog].bytes = records(50, 51);
       },
       "MQTT: il log e' stato spostato: 6 record non inviati restano in \"air-voltage.log.1\""},
      {"renewed in place", [](MemoryStorage& s) { s.files[kLog].bytes = records(50, 51); },
       "MQTT: log rinnovato, sostituito o cancellato: circa 6 record registrati e non inviati "
       "non sono piu' nel log"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    storage.files.clear();
    write_log(records(10, 19));
    Outbox outbox(storage, kLog);
    outbox.load();
    acknowledge_through(outbox, 4);
    outbox.rewind();  // the broker went away with 14..19 unsent

    // Of 290 bytes 116 were acknowledged, which leaves 174, or 6 records. In the last case the old
    // bytes are gone from the storage, so the count must come from what the outbox learned in
    // earlier looks.
    change.apply(storage);
    EXPECT_EQ(drain(outbox), expected(50, 51));
    EXPECT_TRUE(outbox.take_restart());
    EXPECT_EQ(outbox.take_notices(), std::vector<std::string>{change.notice});
  }
}

TEST_F(OutboxTest, ALogRenewedBeforeTheFirstConnectionOfARunIsCountedToo) {
  write_log(records(10, 19));
  Outbox before(storage, kLog);
  before.load();
  acknowledge_through(before, 4);
  // The program starts again; the log is renewed before any record is sent.
  Outbox outbox(storage, kLog);
  outbox.load();
  // Known before the first next(): without it, the renewal just below would leave nothing to count
  // from.
  EXPECT_EQ(outbox.backlog_bytes(), 6 * kRecordBytes);
  storage.files[kLog].bytes = records(50, 50);
  EXPECT_EQ(drain(outbox), expected(50, 50));
  EXPECT_EQ(outbox.take_notices(),
            std::vector<std::string>{"MQTT: log rinnovato, sostituito o cancellato: circa 6 record "
                                     "registrati e non inviati non sono piu' nel log"});
}

TEST_F(OutboxTest, ACursorThatCannotBeSavedIsToldOnceAndOnceMoreWhenItIs) {
  write_log(records(10, 13));
  Outbox outbox(storage, kLog);
  outbox.load();
  drain(outbox);
  storage.fail_replace = true;
  outbox.acknowledged(kRecordBytes);
  EXPECT_FALSE(outbox.save());
  outbox.acknowledged(2 * kRecordBytes);
  EXPECT_FALSE(outbox.save());
  // Two saves failed but one notice came, while the cursor in memory kept moving to the second
  // record.
  EXPECT_EQ(outbox.take_notices(),
            std::vector<std::string>{
                "MQTT: cursore non salvato: errore di sistema 987654 (air-voltage.log.cursor)"});
  storage.fail_replace = false;
  EXPECT_TRUE(outbox.save(false));
  EXPECT_FALSE(storage.last_durable);
  EXPECT_TRUE(outbox.save(true));  // the same cursor, now flushed to the disk
  // `last_durable` changes only inside replace(), so this proves that the unchanged cursor was
  // written once more and not skipped as already saved.
  EXPECT_TRUE(storage.last_durable);
  EXPECT_EQ(outbox.take_notices(),
            std::vector<std::string>{"MQTT: cursore di nuovo salvato (air-voltage.log.cursor)"});
  EXPECT_EQ(parse_cursor(storage.files[kCursor].bytes)->offset, 2 * kRecordBytes);
}

}  // namespace
}  // namespace publisher
