/*
 * Checks the date style's state and the texts made from it. The style tests cover the starting
 * pattern and how setting a pattern also sets the century switch; the text tests then feed fixed
 * clock readings through date_text and time_text and compare whole strings.
 */
#include "values/date_time_text.hpp"

#include <gtest/gtest.h>

namespace {

values::CivilTime at(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return values::CivilTime{y, mo, d, h, mi, s, ms};
}

// The pattern is set first, as setting it also changes the century switch.
values::DateStyle program_style() {
  values::DateStyle style;
  style.set_date_pattern("yyyy-mm-dd");
  style.set_century(true);
  return style;
}

TEST(DateStyle, StartsAsMonthDayShortYear) {
  const values::DateStyle style;
  EXPECT_EQ(style.pattern(), "mm/dd/yy");
  EXPECT_FALSE(style.century());
}

TEST(DateStyle, TheFirstRunOfYSetsTheCentury) {
  struct Case {
    const char* pattern;
    bool century;
  };
  // In "yy-yyyy" the later, longer run changes nothing, and a pattern without y leaves the century
  // off.
  for (const Case& c : {Case{"yyyy-mm-dd", true}, Case{"YYYY/MM/DD", true}, Case{"yYyYy", true},
                        Case{"dd.mm.yy", false}, Case{"yy-yyyy", false}, Case{"mm/dd", false}}) {
    values::DateStyle style;
    style.set_date_pattern(c.pattern);
    EXPECT_EQ(style.pattern(), c.pattern);
    EXPECT_EQ(style.century(), c.century) << c.pattern;
  }
}

TEST(DateStyle, TheProgramsTwoCallsLeaveYyyyMmDdWithCentury) {
  const values::DateStyle style = program_style();
  EXPECT_EQ(style.pattern(), "yyyy-mm-dd");
  EXPECT_TRUE(style.century());
}

TEST(DateText, WritesTheProgramsStyleWithLeadingZeros) {
  const values::DateStyle style = program_style();
  EXPECT_EQ(values::date_text(style, at(2020, 2, 12, 14, 26, 6)), "2020-02-12");
  EXPECT_EQ(values::date_text(style, at(2021, 1, 5, 7, 3, 9)), "2021-01-05");
  // A three-digit year still fills four places.
  EXPECT_EQ(values::date_text(style, at(999, 12, 31, 0, 0, 0)), "0999-12-31");
}

TEST(DateText, TheStartingStyleWritesMonthDayAndTwoDigitYear) {
  // With the century off only the last two digits of 2020 remain.
  EXPECT_EQ(values::date_text(values::DateStyle{}, at(2020, 2, 12, 0, 0, 0)), "02/12/20");
}

TEST(TimeText, IsCutToTheSecondOnThe24HourClock) {
  struct Case {
    values::CivilTime time;
    const char* text;
  };
  // The 999 milliseconds must not round up: 23:59:59 would otherwise become the next day's
  // midnight.
  for (const Case& c :
       {Case{at(2020, 2, 12, 14, 26, 6, 999), "14:26:06"},
        Case{at(2021, 1, 5, 7, 3, 9), "07:03:09"}, Case{at(2020, 2, 13, 0, 0, 0), "00:00:00"},
        Case{at(2020, 2, 12, 23, 59, 59, 999), "23:59:59"}}) {
    EXPECT_EQ(values::time_text(c.time), c.text);
  }
}

}  // namespace
