// How an append copes with writes that do not go through whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Crea_log_PM10/log_file.hpp"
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

}  // namespace
