// The log's line read back: what the writer's pieces make parses to the same
// time and reading, and every near miss of the format is refused.

#include "values/log_line_format.hpp"

#include <gtest/gtest.h>

#include <string>

#include "values/date_style.hpp"
#include "values/date_time_text.hpp"
#include "values/number.hpp"

namespace values {
namespace {

TEST(LogLine, WhatTheWriterMakesReadsBack) {
  DateStyle style;
  style.set_date_pattern("yyyy-mm-dd");
  style.set_century(true);
  const CivilTime time{2020, 2, 29, 23, 59, 58, 0};
  for (const double reading : {42.0, -7.0, 0.0, 123456789.0, 1e30}) {
    SCOPED_TRACE(reading);
    const std::string line =
        date_text(style, time) + ' ' + time_text(time) + " , " + text_form(reading);
    const auto fields = log_line::parse(line);
    ASSERT_TRUE(fields.has_value()) << line;
    EXPECT_EQ(fields->time.year, 2020);
    EXPECT_EQ(fields->time.month, 2);
    EXPECT_EQ(fields->time.day, 29);
    EXPECT_EQ(fields->time.hour, 23);
    EXPECT_EQ(fields->time.minute, 59);
    EXPECT_EQ(fields->time.second, 58);
    EXPECT_EQ(fields->too_wide, reading == 1e30);  // wider than the field: the asterisks
    if (!fields->too_wide) {
      EXPECT_EQ(fields->value, reading);
    }
  }
}

TEST(LogLine, NearMissesAreNoRecord) {
  for (const char* line : {
           "2020-02-12 14:26:06 , 42.00\r",  // the line end is not the line's
           "2020-02-30 14:26:06 , 42.00",    // no such day
           "2019-02-29 14:26:06 , 42.00",
           "2020-13-01 14:26:06 , 42.00",
           "2020-02-12 24:00:00 , 42.00",
           "2020-02-12 14:60:00 , 42.00",
           "2020-02-12 14:26:60 , 42.00",
           "2020-02-12 14:26:06 ,42.00",
           "2020-02-12 14:26:06 , 42.0",
           "2020-02-12 14:26:06 , 42",
           "2020-02-12 14:26:06 , ",
           "2020-02-12 14:26:06 , **********************",  // 22 asterisks
           "2020-2-12 14:26:06 , 42.00",
           "20a0-02-12 14:26:06 , 42.00",
           "",
       }) {
    EXPECT_FALSE(log_line::parse(line).has_value()) << line;
  }
  EXPECT_TRUE(log_line::parse("1900-02-28 00:00:00 , -1.50").has_value());
  EXPECT_TRUE(log_line::parse("2000-02-29 00:00:00 , 0.00").has_value());
  EXPECT_FALSE(log_line::parse("1900-02-29 00:00:00 , 0.00").has_value());
}

}  // namespace
}  // namespace values
