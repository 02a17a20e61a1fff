// The log on real files of the platform's storage, in a temporary directory.

#include "log/log_file.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "log/tests/log_disk_storage.hpp"
#include "log_on_disk.hpp"
#include "log_temp_dir.hpp"
#include "log_test_platform.hpp"
#include "values/log_line_format.hpp"

namespace {

using log_test::read_file;
using log_test::write_file;
using values::Number;

// The tests that cannot write put a directory where the log should be; the
// notice says so.
const std::string kWarning =
    "Attenzione: impossibile scrivere su air-voltage.log, i dati restano in memoria (" +
    std::string(log_test::directory_in_the_way_reason()) + ")";

// The count covers only the records that were waiting in memory, not the one whose append got
// through. With records 2 and 3 kept, a successful append of record 4 is told as 2.
std::string restored(int count) {
  return "Scrittura su air-voltage.log ripristinata: " + std::to_string(count) + " dati recuperati";
}

class LogFileTest : public testing::Test {
 protected:
  // The date and time are fixed, so records differ in their number alone and a test can tell from
  // the text which ones reached the log and in what order. The text has no line end, because
  // append() adds it.
  std::string record(int n) {
    values::DateStyle style;
    style.set_date_pattern("yyyy-mm-dd");
    style.set_century(true);
    return values::log_line::record_text(style, values::CivilTime{2020, 2, 12, 14, 26, 6, 0}, n);
  }
  // A record as it must stand in the file, with the CR LF that append() puts after it.
  std::string line(int n) { return record(n) + "\r\n"; }

  // A directory of the log's name: no open for writing succeeds on it, for
  // root either.
  void block_log() {
    // Any log already there has to go first, as a directory cannot be made over a file. Its
    // contents are lost with it, so tests that block the log later expect none of the earlier
    // records. Removing a name that does not exist is no error.
    std::filesystem::remove(name_);
    std::filesystem::create_directory(name_);
  }
  // This works because the directory is still empty. With nothing left at the name, the next
  // append has to make the log anew.
  void unblock_log() { std::filesystem::remove(name_); }

  log_test::LogOnDisk disk_;
  // These references are short names for parts of disk_, which must stay declared before them so
  // that it exists when they are bound.
  log_test::TempDir& dir_ = disk_.dir;
  std::string& name_ = disk_.name;
  std::vector<std::string>& notices_ = disk_.notices;
  logger::LogFile& log_ = disk_.log;
};

TEST_F(LogFileTest, WorkedExampleWritesTheseExactBytes) {
  log_.prepare(values::Answer{});
  log_.append(record(123));
  // The date and time take 19 characters, the separator 3, "123.00" takes 6 and the line end 2,
  // which makes 30. With "-5.00" the number takes 5, hence 29 below.
  const std::string one("2020-02-12 14:26:06 , 123.00\r\n");
  ASSERT_EQ(one.size(), 30u);
  EXPECT_EQ(read_file(name_), one);

  log_.append(record(-5));
  const std::string two("2020-02-12 14:26:06 , -5.00\r\n");
  ASSERT_EQ(two.size(), 29u);
  EXPECT_EQ(read_file(name_), one + two);
  EXPECT_TRUE(notices_.empty());
}

// One row of the table: the state of the log before prepare(), the operator's answer, and what
// must be left on disk.
struct Preparation {
  const char* label;
  bool log_present;
  // An empty optional stands for a blank answer, which is a case apart from the number 0.
  values::Answer choice;
  bool emptied;  // otherwise the old content stays
};

// GoogleTest finds this by argument-dependent lookup and prints the label in failure messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const Preparation& c, std::ostream* out) { *out << c.label; }

class LogPreparation : public testing::TestWithParam<Preparation> {};

TEST_P(LogPreparation, CreatesOrKeepsTheLog) {
  const Preparation& c = GetParam();
  log_test::TempDir dir;
  const std::string name = dir.file("air-voltage.log");
  const std::string old = "2020-02-11 10:00:00 , 7.00\r\n";
  // The old log has to be in place before prepare() runs, since its presence is part of the case.
  if (c.log_present) write_file(name, old);

  logger::LogFile log(
      log_test::disk_storage(), [](std::string_view) {}, name);
  log.prepare(c.choice);

  ASSERT_TRUE(std::filesystem::is_regular_file(name));
  // An absent log also counts as emptied: prepare() must have made the file, and there is no old
  // content to keep.
  EXPECT_EQ(read_file(name), c.emptied ? "" : old);
}

// An absent log is made empty whatever the answer. One that is present is emptied only by the
// value 1, as a whole number or as floating 1.0; 0, 2, -1, 1.5 and a blank keep it, so 1.5 must
// not be cut down to 1. The labels become test names, which is why they use letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(
    Choices, LogPreparation,
    testing::Values(Preparation{"absent_0", false, Number::of_whole(0), true},
                    Preparation{"absent_1", false, Number::of_whole(1), true},
                    Preparation{"absent_2", false, Number::of_whole(2), true},
                    Preparation{"absent_blank", false, std::nullopt, true},
                    Preparation{"present_1", true, Number::of_whole(1), true},
                    Preparation{"present_1_0", true, Number::of_floating(1.0), true},
                    Preparation{"present_0", true, Number::of_whole(0), false},
                    Preparation{"present_2", true, Number::of_whole(2), false},
                    Preparation{"present_minus_1", true, Number::of_whole(-1), false},
                    Preparation{"present_1_5", true, Number::of_floating(1.5), false},
                    Preparation{"present_blank", true, std::nullopt, false}),
    [](const testing::TestParamInfo<Preparation>& info) { return std::string(info.param.label); });

TEST_F(LogFileTest, PreparationLeavesADirectoryOfThatNameAlone) {
  std::filesystem::create_directory(name_);
  // The answer 1 is the one that renews a log, so it is the one most likely to disturb what stands
  // at the name.
  log_.prepare(Number::of_whole(1));
  EXPECT_TRUE(std::filesystem::is_directory(name_));
}

TEST_F(LogFileTest, ARecordNeverContinuesALineLeftWithoutItsEnd) {
  write_file(name_, "2020-02-11 10:00:00 , 7.0");
  log_.prepare(Number::of_whole(0));
  // The first append has to end the broken line before it writes its own. The second finds a
  // finished line and must add nothing, so exactly one extra CR LF appears.
  log_.append(record(1));
  log_.append(record(2));
  EXPECT_EQ(read_file(name_), "2020-02-11 10:00:00 , 7.0\r\n" + line(1) + line(2));
}

TEST_F(LogFileTest, ALogEndingInALineFeedOrEmptyGetsNoExtraLineEnd) {
  write_file(name_, "");
  // There is no prepare() here: append() works on the log as it finds it.
  log_.append(record(1));
  EXPECT_EQ(read_file(name_), line(1));
  // The file is replaced behind the log's back, so the next append must judge the last byte now on
  // disk and not what it wrote before. A lone line feed counts as a finished line.
  write_file(name_, "unix line\n");
  log_.append(record(2));
  EXPECT_EQ(read_file(name_), "unix line\n" + line(2));
}

TEST_F(LogFileTest, ALogDeletedBetweenRecordsIsMadeAgain) {
  log_.prepare(Number::of_whole(0));
  log_.append(record(1));
  // On POSIX a handle kept open since record 1 would go on writing to the removed file, and
  // nothing would appear under this name.
  std::filesystem::remove(name_);
  log_.append(record(2));
  EXPECT_EQ(read_file(name_), line(2));
  EXPECT_TRUE(notices_.empty());
  EXPECT_EQ(log_.kept(), 0u);
}

TEST_F(LogFileTest, RecordsThatCannotBeWrittenWaitInMemoryUntilTheLogIsBack) {
  log_.prepare(Number::of_whole(0));
  log_.append(record(1));
  // Record 1 goes with the old file, so the restored log below starts at record 2.
  block_log();
  log_.append(record(2));
  log_.append(record(3));
  EXPECT_EQ(log_.kept(), 2u);
  EXPECT_EQ(notices_, std::vector<std::string>{kWarning});  // once, not per record

  unblock_log();
  // The waiting records are written ahead of the new one, which keeps the log in the order of the
  // appends.
  log_.append(record(4));
  EXPECT_EQ(read_file(name_), line(2) + line(3) + line(4));
  EXPECT_EQ(log_.kept(), 0u);
  EXPECT_EQ(notices_, (std::vector<std::string>{kWarning, restored(2)}));

  // A second outage is told again.
  block_log();
  log_.append(record(5));
  EXPECT_EQ(notices_.size(), 3u);
  EXPECT_EQ(notices_.back(), kWarning);
}

TEST_F(LogFileTest, PastTheMemoryBoundTheOldestRecordsAreDroppedAndCounted) {
  // This second log shares the fixture's file and notices but keeps at most 3 records. The
  // fixture's own log is not used here.
  logger::LogFile small(
      log_test::disk_storage(), [this](std::string_view l) { notices_.emplace_back(l); }, name_, 3);
  block_log();
  // Records 1 to 3 fill the memory, record 4 pushes out 1 and record 5 pushes out 2. The first
  // drop is told at once, as 1; the second is only counted.
  for (int n = 1; n <= 5; ++n) small.append(record(n));
  EXPECT_EQ(small.kept(), 3u);
  EXPECT_EQ(small.dropped(), 2u);
  const std::string dropped_1 = "Attenzione: memoria piena, dati meno recenti scartati: 1";
  EXPECT_EQ(notices_, (std::vector<std::string>{kWarning, dropped_1}));

  unblock_log();
  // Record 6 comes while the memory is full, yet record 3 is still written, so the arrival of a
  // record that can be written costs no kept one. The final total of 2 is told after the restored
  // notice.
  small.append(record(6));
  EXPECT_EQ(read_file(name_), line(3) + line(4) + line(5) + line(6));
  EXPECT_EQ(notices_,
            (std::vector<std::string>{kWarning, dropped_1, restored(3),
                                      "Attenzione: memoria piena, dati meno recenti scartati: 2"}));
}

TEST_F(LogFileTest, AnotherWriterAtTheSameTimeCannotSplitARecord) {
  if (log_test::running_under_wine()) {
    GTEST_SKIP() << "Wine lets a concurrent append through another handle land on top of ours";
  }
  log_.prepare(Number::of_whole(0));
  std::atomic<bool> stop{false};
  std::thread other([&] {
    logger::LogStorage& storage = log_test::disk_storage();
    // The upper bound ends the thread even if stop were not set; the inner loop looks at stop too,
    // so that join() does not wait for a full round.
    for (int n = 0; !stop && n < 200000; ++n) {
      // If the open fails, the calls below get the invalid handle, which fails without touching a
      // file, and the next round tries again.
      const logger::LogStorage::Handle handle =
          storage.open_append(name_).value_or(logger::LogStorage::kInvalid);
      // The handle is reopened after every 50 lines, so that opens and closes fall among the
      // records as well as plain appends.
      for (int k = 0; k < 50 && !stop; ++k) {
        (void)storage.append(handle, "line of another program " + std::to_string(n) + "\r\n");
      }
      (void)storage.close(handle);
    }
  });
  for (int n = 0; n < 2000; ++n) log_.append(record(n));
  stop = true;
  // The join comes before the read, so the other writer's last line is complete, and before the
  // thread object ends, which would terminate the program if it were still joinable.
  other.join();

  std::vector<std::string> lines;
  ASSERT_TRUE(log_test::split_crlf_lines(read_file(name_), lines));
  const std::regex ours(R"(2020-02-12 14:26:06 , \d+\.00)");
  const std::regex theirs(R"(line of another program \d+)");
  int records = 0;
  for (const std::string& l : lines) {
    // The whole line must match, so two lines run together or a piece of one fit neither pattern.
    if (std::regex_match(l, ours)) {
      ++records;
    } else {
      ASSERT_TRUE(std::regex_match(l, theirs)) << "broken line: " << l;
    }
  }
  // Only our records have a known number; how many lines the other writer manages depends on
  // timing.
  EXPECT_EQ(records, 2000);
  EXPECT_TRUE(notices_.empty());
}

}  // namespace
