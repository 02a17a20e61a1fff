#include "report/block_lines.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scratch_dir.hpp"

namespace {

struct SeenLine {
  std::string text;
  bool ended;
  bool shortened;
  std::uint64_t number;
};

class Collect : public report::LineSink {
 public:
  void line(std::string_view text, bool ended, bool shortened, std::uint64_t number) override {
    lines.push_back(SeenLine{std::string(text), ended, shortened, number});
  }
  std::vector<SeenLine> lines;
};

std::vector<SeenLine> lines_of(const std::string& contents) {
  report_test::ScratchDir dir;
  dir.write("log", contents);
  std::FILE* file = std::fopen(dir.file("log").c_str(), "rb");
  EXPECT_NE(file, nullptr);
  Collect collect;
  EXPECT_TRUE(report::read_lines(file, collect));
  std::fclose(file);
  return collect.lines;
}

TEST(ReadLines, LinesAcrossBlockEndsArriveWholeAndLongLinesShortened) {
  // Lines of 29 bytes do not divide the blocks (a power of two, 1 MiB at
  // most), so some straddle their ends; a long line starts just before the
  // end of a block and runs past it.
  const std::string record = "2020-02-12 14:26:06 , 42.00\r\n";
  std::string contents;
  while (contents.size() + record.size() < (std::size_t{1} << 20) - 10) contents += record;
  const std::size_t before_long = contents.size() / record.size();
  contents += std::string(300, 'x') + "\r\n";
  for (int i = 0; i < 40000; ++i) contents += record;
  contents += "2020-02";  // cut

  const std::vector<SeenLine> lines = lines_of(contents);
  ASSERT_EQ(lines.size(), before_long + 1 + 40000 + 1);
  for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i].number, i + 1);
  const SeenLine& long_line = lines[before_long];
  EXPECT_TRUE(long_line.shortened);
  EXPECT_EQ(long_line.text, std::string(report::kKeptLineBytes, 'x'));
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (i == before_long) continue;
    ASSERT_EQ(lines[i].text, "2020-02-12 14:26:06 , 42.00\r") << "line " << i + 1;
    ASSERT_TRUE(lines[i].ended && !lines[i].shortened);
  }
  EXPECT_EQ(lines.back().text, "2020-02");
  EXPECT_FALSE(lines.back().ended);
}

// Every length of line from 0 to 40 bytes, in turn and at every offset from
// the last line end: the search for the next one (several bytes at a time)
// finds each where it is.
TEST(ReadLines, LinesOfEveryShortLengthArriveExactly) {
  std::string contents;
  std::vector<std::string> expected;
  for (int round = 0; round < 3; ++round) {
    for (int length = 0; length <= 40; ++length) {
      std::string text;
      for (int i = 0; i < length; ++i) text += static_cast<char>('a' + (i + round) % 26);
      contents += text + "\n";
      expected.push_back(text);
    }
  }
  const std::vector<SeenLine> lines = lines_of(contents);
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].text, expected[i]) << "line " << i + 1;
    EXPECT_TRUE(lines[i].ended);
  }
}

TEST(ReadLines, EmptyFileAndFileEndingWithItsLineEnd) {
  EXPECT_TRUE(lines_of("").empty());
  const std::vector<SeenLine> lines = lines_of("a\r\n\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].text, "\r");
  EXPECT_TRUE(lines[1].ended);
}

}  // namespace
