// How an append copes with writes that do not go through whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "log/log_file.hpp"
#include "log_fake_storage.hpp"

namespace {

class LogWriteTest : public testing::Test {
 protected:
  LogWriteTest() : log_(storage_, [this](std::string_view l) { notices_.emplace_back(l); }) {}

  log_test::FakeLogStorage storage_;
  std::vector<std::string> notices_;
  logger::LogFile log_;
};

TEST_F(LogWriteTest, AShortWriteIsCompleted) {
  storage_.most_per_write = 7;
  log_.append("2020-02-12 14:26:06 , 1.00");
  log_.append("2020-02-12 14:26:07 , 2.00");
  EXPECT_EQ(storage_.content, "2020-02-12 14:26:06 , 1.00\r\n2020-02-12 14:26:07 , 2.00\r\n");
  EXPECT_EQ(log_.kept(), 0u);
  EXPECT_TRUE(notices_.empty());
}

TEST_F(LogWriteTest, AWriteThatCannotFinishIsCutOffAndTheRecordKept) {
  storage_.size_limit = 40;  // room for one record and a piece of the next
  log_.append("2020-02-12 14:26:06 , 1.00");
  log_.append("2020-02-12 14:26:07 , 2.00");
  EXPECT_EQ(storage_.content, "2020-02-12 14:26:06 , 1.00\r\n");
  EXPECT_EQ(log_.kept(), 1u);
  ASSERT_EQ(notices_.size(), 1u);

  storage_.size_limit = std::string::npos;  // room made on the medium
  log_.append("2020-02-12 14:26:08 , 3.00");
  EXPECT_EQ(storage_.content,
            "2020-02-12 14:26:06 , 1.00\r\n2020-02-12 14:26:07 , 2.00\r\n"
            "2020-02-12 14:26:08 , 3.00\r\n");
  EXPECT_EQ(notices_.back(), "Scrittura su air-voltage.log ripristinata: 1 dati recuperati");
}

// The notice of each outage ends with the reason of the failure that began
// it, never with the one of an earlier outage.
TEST_F(LogWriteTest, AnOutagesNoticeEndsWithTheReasonOfItsOwnFailure) {
  storage_.size_limit = 0;
  storage_.error = 4242;  // a code neither platform words: its number is the reason
  log_.append("1");
  storage_.size_limit = std::string::npos;
  storage_.error = 0;
  log_.append("2");
  storage_.refuse_open = true;
  storage_.error = 4343;
  log_.append("3");
  const std::string warning =
      "Attenzione: impossibile scrivere su air-voltage.log, i dati restano in memoria";
  EXPECT_EQ(notices_, (std::vector<std::string>{
                          warning + " (errore di sistema 4242)",
                          "Scrittura su air-voltage.log ripristinata: 1 dati recuperati",
                          warning + " (errore di sistema 4343)"}));
}

TEST_F(LogWriteTest, APieceFollowedByAnotherWritersBytesIsLeftButTheRecordStartsAfresh) {
  storage_.size_limit = 40;
  log_.append("2020-02-12 14:26:06 , 1.00");
  // Another program appends right after our piece: cutting would destroy
  // its line, so the piece stays and the kept record gets a line of its own.
  storage_.after_write = [](log_test::FakeLogStorage& s) {
    if (s.content.size() == 40) {
      s.content += "X";
      s.after_write = nullptr;
    }
  };
  log_.append("2020-02-12 14:26:07 , 2.00");
  EXPECT_EQ(storage_.cuts, 0);
  EXPECT_EQ(log_.kept(), 1u);

  storage_.size_limit = std::string::npos;
  log_.append("2020-02-12 14:26:08 , 3.00");
  EXPECT_EQ(storage_.content,
            "2020-02-12 14:26:06 , 1.00\r\n2020-02-12 1X\r\n2020-02-12 14:26:07 , 2.00\r\n"
            "2020-02-12 14:26:08 , 3.00\r\n");
}

TEST_F(LogWriteTest, TheLineEndBeforeAKeptRecordIsWrittenOnlyOnce) {
  storage_.content = "cut short";
  storage_.refuse_open = true;
  log_.append("2020-02-12 14:26:06 , 1.00");
  storage_.refuse_open = false;
  log_.append("2020-02-12 14:26:07 , 2.00");
  EXPECT_EQ(storage_.content,
            "cut short\r\n2020-02-12 14:26:06 , 1.00\r\n2020-02-12 14:26:07 , 2.00\r\n");
}

TEST_F(LogWriteTest, EveryAppendOpensTheLogAgain) {
  log_.prepare(values::Answer{});
  for (int n = 0; n < 3; ++n) log_.append("r");
  EXPECT_EQ(storage_.opens, 3);
}

// Renew (the answer 1) of a log that cannot be emptied yet: nothing goes
// after the old contents, the records wait, and the first append or retry
// that can empty the log writes them into the new one.
TEST_F(LogWriteTest, ARenewThatCannotBeDoneKeepsTheRecordsOffTheOldLog) {
  storage_.present = true;
  storage_.content = "old\r\n";
  storage_.refuse_create = true;
  log_.prepare(values::Number::of_whole(1));
  ASSERT_EQ(notices_, (std::vector<std::string>{"Attenzione: impossibile creare un nuovo "
                                                "air-voltage.log, i dati restano in memoria"}));
  log_.append("1");
  log_.retry_kept();
  log_.append("2");
  EXPECT_EQ(storage_.content, "old\r\n");
  EXPECT_EQ(log_.kept(), 2u);
  EXPECT_EQ(notices_.size(), 1u);  // no second notice for the same outage

  storage_.refuse_create = false;
  log_.append("3");
  EXPECT_EQ(storage_.content, "1\r\n2\r\n3\r\n");
  EXPECT_EQ(log_.kept(), 0u);
  ASSERT_EQ(notices_.size(), 2u);
  EXPECT_EQ(notices_[1], "Scrittura su air-voltage.log ripristinata: 2 dati recuperati");

  log_.append("4");  // renewed once only
  EXPECT_EQ(storage_.content, "1\r\n2\r\n3\r\n4\r\n");
}

TEST_F(LogWriteTest, ARetryOnASilentLineCanDoTheOwedRenew) {
  storage_.present = true;
  storage_.content = "old\r\n";
  storage_.refuse_create = true;
  log_.prepare(values::Number::of_whole(1));
  log_.append("1");
  storage_.refuse_create = false;
  log_.retry_kept();
  EXPECT_EQ(storage_.content, "1\r\n");
  EXPECT_EQ(notices_.back(), "Scrittura su air-voltage.log ripristinata: 1 dati recuperati");
}

TEST_F(LogWriteTest, AMissingLogThatCannotBeMadeAtStartIsMadeByTheFirstAppend) {
  storage_.refuse_create = true;
  log_.prepare(values::Answer{});
  EXPECT_TRUE(notices_.empty());
  log_.append("1");
  EXPECT_EQ(storage_.content, "1\r\n");
}

// Counts the appends the log makes, as the system calls of a catch-up.
class CatchUpTest : public LogWriteTest {
 protected:
  static std::string record(int i) {
    std::string text = "2020-02-12 14:26:06 , " + std::to_string(i) + ".00";
    return text;
  }
  void keep_records(int count) {
    storage_.refuse_open = true;
    for (int i = 0; i < count; ++i) log_.append(record(i));
    storage_.refuse_open = false;
    storage_.after_write = [this](log_test::FakeLogStorage& s) {
      ++writes_;
      longest_ = std::max(longest_, s.content.size() - before_);
      before_ = s.content.size();
    };
  }
  std::string expected(int count) const {
    std::string all;
    for (int i = 0; i < count; ++i) all += record(i) + "\r\n";
    return all;
  }
  int writes_ = 0;
  std::size_t longest_ = 0;
  std::size_t before_ = 0;
};

TEST_F(CatchUpTest, KeptRecordsGoBackInBatchesOfWholeRecords) {
  keep_records(10000);  // about 300 KB
  log_.retry_kept();
  EXPECT_EQ(storage_.content, expected(10000));
  EXPECT_EQ(log_.kept(), 0u);
  EXPECT_LE(longest_, logger::kCatchUpBatchBytes);
  EXPECT_LE(writes_, 6);  // instead of one write per record
  EXPECT_EQ(notices_.back(), "Scrittura su air-voltage.log ripristinata: 10000 dati recuperati");
}

TEST_F(CatchUpTest, ABatchCutByAFullMediumKeepsTheRecordsThatDidNotGoWhole) {
  keep_records(5000);
  // Room for a batch and a half; another writer's byte right after the
  // piece makes cutting it off impossible.
  storage_.size_limit = logger::kCatchUpBatchBytes + logger::kCatchUpBatchBytes / 2;
  storage_.after_write = [](log_test::FakeLogStorage& s) {
    if (s.content.size() == s.size_limit) {
      s.content += "X";
      s.size_limit = s.content.size();
    }
  };
  log_.retry_kept();
  EXPECT_GT(log_.kept(), 0u);
  storage_.size_limit = std::string::npos;
  storage_.after_write = nullptr;
  log_.retry_kept();
  EXPECT_EQ(log_.kept(), 0u);
  // Every record is in the log once, whole and in order; the only other
  // line is the cut piece with the other writer's byte.
  std::string whole_lines;
  int other_lines = 0;
  for (std::size_t at = 0, end; (end = storage_.content.find("\r\n", at)) != std::string::npos;
       at = end + 2) {
    const std::string line = storage_.content.substr(at, end - at);
    if (line.size() >= 26 && line.back() == '0' && line.find('X') == std::string::npos) {
      whole_lines += line + "\r\n";
    } else {
      ++other_lines;
    }
  }
  EXPECT_EQ(whole_lines, expected(5000));
  EXPECT_EQ(other_lines, 1);
}

TEST_F(CatchUpTest, TakeKeptHandsOverTheRecordsInOrderAndForgetsThem) {
  keep_records(3);
  EXPECT_EQ(log_.take_kept(), expected(3));
  EXPECT_EQ(log_.kept(), 0u);
  log_.retry_kept();
  EXPECT_EQ(storage_.content, "");
}

}  // namespace
