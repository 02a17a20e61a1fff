/*
 * Checks how one log line becomes a verdict: its kind and, for a record, its day, second and
 * reading. One table of lines drives two parameterized tests, the first through the free function
 * classify_line, the second through a LineClassifier that has already taken a record, with
 * classify_line as the reference. Two plain tests then check the time stamp and the day numbers
 * that records rest on.
 */
#include "report/log_line.hpp"

#include <gtest/gtest.h>

#include <string>

#include "report/calendar_day.hpp"

namespace {

using report::LineKind;

// One row of the table. The line keeps its CR where it has one, because the classifier is given
// the text up to the LF, and ended tells whether that LF was there.
struct LineCase {
  const char* line;  // without the LF
  bool ended;
  LineKind kind;
  double reading;  // for records
};

// Gives the kind as a word, so that a failed comparison names both kinds. The return after the
// switch covers a value that matches no case.
std::string kind_name(LineKind kind) {
  switch (kind) {
    case LineKind::record:
      return "record";
    case LineKind::cut:
      return "cut";
    case LineKind::too_wide:
      return "too_wide";
    case LineKind::empty:
      return "empty";
    case LineKind::unrecognized:
      return "unrecognized";
  }
  return "?";
}

// Shows a case as its line in test names and failures.
void PrintTo(const LineCase& c, std::ostream* out) {
  *out << '"';
  for (const char* p = c.line; *p != 0; ++p) {
    // A raw CR would send a terminal back to the start of the line and hide part of the case, so
    // it is shown as a backslash and an r.
    if (*p == '\r') {
      *out << "\\r";
    } else {
      *out << *p;
    }
  }
  *out << '"' << (c.ended ? "" : " (no LF)");
}

// Ties the rows to the tests: each TEST_P of this name runs once per row.
class ClassifyLine : public testing::TestWithParam<LineCase> {};

TEST_P(ClassifyLine, GivesTheKindAndReading) {
  const LineCase& c = GetParam();
  const report::LineVerdict verdict = report::classify_line(c.line, c.ended);
  ASSERT_EQ(kind_name(verdict.kind), kind_name(c.kind)) << "line: " << c.line;
  // Rows of the other kinds hold a 0 that means nothing, so the reading is compared for records
  // only.
  if (c.kind == LineKind::record) {
    EXPECT_EQ(verdict.record.reading, c.reading) << c.line;
  }
}

// The same lines in the middle of a log: after a record of their date the
// classifier takes its short way, and must come to the same verdict.
TEST_P(ClassifyLine, GivesTheSameVerdictAfterARecordOfTheSameDate) {
  const LineCase& c = GetParam();
  // One classifier serves all three rounds, so it also meets a change of date from one round to
  // the next.
  report::LineClassifier classifier;
  // The dates sit close to those of the table: 2020-02-12 is its usual date, 2024-02-29 returns in
  // the leap day row, and 2023-02-28 comes just before the invalid 2023-02-29.
  for (const char* before : {"2020-02-12 00:00:00 , 1.00\r", "2024-02-29 00:00:00 , 1.00\r",
                             "2023-02-28 00:00:00 , 1.00\r"}) {
    ASSERT_EQ(classifier.classify(before, true).kind, LineKind::record);
    const report::LineVerdict alone = report::classify_line(c.line, c.ended);
    const report::LineVerdict within = classifier.classify(c.line, c.ended);
    ASSERT_EQ(kind_name(within.kind), kind_name(alone.kind)) << "after " << before;
    if (alone.kind == LineKind::record) {
      // Compared with the verdict of classify_line and not with the table, so that the day and
      // second, which the table does not hold, are checked as well.
      EXPECT_EQ(within.record.reading, alone.record.reading);
      EXPECT_EQ(within.record.day, alone.record.day);
      EXPECT_EQ(within.record.second, alone.record.second);
    }
  }
}

// Runs both tests above on every row. Many rows sit just beside a rule: 23 asterisks are too_wide
// but a shorter run is unrecognized; 42.00 without its LF is cut although it looks complete; one
// CR at the end is accepted but two are not. In ASCII '/' stands just before '0' and ':' just
// after '9', so rows such as 1/:26:06 and 42:00 catch a digit check that is off by one at either
// end.
INSTANTIATE_TEST_SUITE_P(
    Lines, ClassifyLine,
    testing::Values(
        LineCase{"2020-02-12 14:26:06 , 42.00\r", true, LineKind::record, 42.0},
        LineCase{"2020-02-12 14:26:07 , -5.00\r", true, LineKind::record, -5.0},
        LineCase{"2020-02-12 14:26:07 , 0.00\r", true, LineKind::record, 0.0},
        LineCase{"2020-02-12 14:26:07 , 12.34", true, LineKind::record, 12.34},  // LF alone
        LineCase{"2020-02-12 14:26:07 , 9999999999999.99\r", true, LineKind::record,
                 9999999999999.99},
        LineCase{"2020-02-12 14:26:07 , 100000000000000000000.00\r", true, LineKind::record, 1e20},
        LineCase{"2020-02-12 14:26:07 , -1000000000000000000.00\r", true, LineKind::record, -1e18},
        LineCase{"2020-02-12 14:26:07 , 12345678901234567.00\r", true, LineKind::record,
                 12345678901234567.0},
        LineCase{"2024-02-29 23:59:59 , 1.00\r", true, LineKind::record, 1.0},
        LineCase{"2020-02-12 14:26:06 , ***********************\r", true, LineKind::too_wide, 0},
        LineCase{"2020-02-12 14:26:06 , **********************\r", true, LineKind::unrecognized, 0},
        LineCase{"2020-02-12 14:26:06 , 42.00", false, LineKind::cut, 0},
        LineCase{"2020-02-12 14:2", false, LineKind::cut, 0},
        LineCase{"\r", true, LineKind::empty, 0}, LineCase{"", true, LineKind::empty, 0},
        LineCase{"2020-02-12 14:26:06 , 42.0\r", true, LineKind::unrecognized, 0},
        LineCase{"2020-02-12 14:26:06 , 42\r", true, LineKind::unrecognized, 0},
        LineCase{"2020-02-12 14:26:06 , .00\r", true, LineKind::unrecognized, 0},
        LineCase{"2020-02-12 14:26:06 , --5.00\r", true, LineKind::unrecognized, 0},
        LineCase{"2020-02-12 14:26:06 , 4 2.00\r", true, LineKind::unrecognized, 0},
        LineCase{"2020-02-12 14:26:06 , 42.00 \r", true, LineKind::unrecognized, 0},
        LineCase{"2020-02-12 14:26:06 , 42.00\r\r", true, LineKind::unrecognized, 0},
        LineCase{"2020-02-12 14:26:06, 42.00\r", true, LineKind::unrecognized, 0},
        LineCase{"2020-02-30 14:26:06 , 42.00\r", true, LineKind::unrecognized, 0},
        LineCase{"2023-02-29 14:26:06 , 42.00\r", true, LineKind::unrecognized, 0},
        LineCase{"2020-13-01 14:26:06 , 42.00\r", true, LineKind::unrecognized, 0},
        LineCase{"2020-02-12 24:00:00 , 42.00\r", true, LineKind::unrecognized, 0},
        LineCase{"2020-02-12 14:60:06 , 42.00\r", true, LineKind::unrecognized, 0},
        LineCase{"2020-02-12 14:26:6x , 42.00\r", true, LineKind::unrecognized, 0},
        LineCase{"2020-02-12 14:2::06 , 42.00\r", true, LineKind::unrecognized, 0},
        LineCase{"2020-02-12 1/:26:06 , 42.00\r", true, LineKind::unrecognized, 0},
        LineCase{"2020-02-12 14-26:06 , 42.00\r", true, LineKind::unrecognized, 0},
        LineCase{"2020-02-12 23:59:59 , 1.00\r", true, LineKind::record, 1.0},
        LineCase{"2020-02-12 23:59:59 , 99999.99\r", true, LineKind::record, 99999.99},
        LineCase{"2020-02-12 23:59:59 , -12345.67\r", true, LineKind::record, -12345.67},
        LineCase{"2020-02-12 23:59:59 , 123456.78\r", true, LineKind::record, 123456.78},
        LineCase{"2020-02-12 23:59:59 , -0.05\r", true, LineKind::record, -0.05},
        LineCase{"2020-02-12 23:59:59 , 07.10\r", true, LineKind::record, 7.1},
        LineCase{"2020-02-12 23:59:59 , -.00\r", true, LineKind::unrecognized, 0},
        LineCase{"2020-02-12 23:59:59 , 4.2.00\r", true, LineKind::unrecognized, 0},
        LineCase{"2020-02-12 23:59:59 , 42:00\r", true, LineKind::unrecognized, 0},
        LineCase{"2020-02-12 23:59:59 , 4/.00\r", true, LineKind::unrecognized, 0},
        LineCase{"2020-02-12 23:59:59 , 42.0a\r", true, LineKind::unrecognized, 0},
        LineCase{"2020-02-12 23:59:59 , +42.00\r", true, LineKind::unrecognized, 0},
        LineCase{"12/02/20 14:26:06 , 42.00\r", true, LineKind::unrecognized, 0},
        LineCase{"<script>alert(1)</script>\r", true, LineKind::unrecognized, 0}));

TEST(ClassifyLine, GivesTheDayAndSecondOfTheStamp) {
  const report::LineVerdict verdict = report::classify_line("2020-02-12 14:26:06 , 42.00\r", true);
  ASSERT_EQ(verdict.kind, LineKind::record);
  EXPECT_EQ(report::date_text(verdict.record.day), "2020-02-12");
  // 50400 + 1560 + 6 = 51966 seconds after midnight.
  EXPECT_EQ(verdict.record.second, 14 * 3600 + 26 * 60 + 6);
}

TEST(CalendarDay, NumbersDaysWithoutGapsAcrossMonthsYearsAndLeapDays) {
  EXPECT_EQ(report::day_number({1970, 1, 1}), 0);
  // 2000 has a 29 February, so 1 March comes two days after the 28th; 1900 is a century year not
  // divisible by 400 and has none, so there it is one day.
  EXPECT_EQ(report::day_number({2000, 3, 1}) - report::day_number({2000, 2, 28}), 2);
  EXPECT_EQ(report::day_number({1900, 3, 1}) - report::day_number({1900, 2, 28}), 1);
  std::int32_t previous = report::day_number({1899, 12, 31});
  for (int year = 1900; year <= 2401; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        const report::CivilDate date{year, month, day};
        // The loops try 31 days in every month. A date such as 30 February is skipped without
        // moving previous, so the next valid date must still be exactly one higher.
        if (!report::valid_date(date)) continue;
        const std::int32_t number = report::day_number(date);
        ASSERT_EQ(number, previous + 1) << year << '-' << month << '-' << day;
        // The way back must give the same date, so the two conversions are held to be inverses
        // over the whole range.
        const report::CivilDate back = report::civil_date(number);
        ASSERT_TRUE(back.year == year && back.month == month && back.day == day) << number;
        previous = number;
      }
    }
  }
}

}  // namespace
