#include <gtest/gtest.h>

#include "values/date_style.hpp"
#include "values/log_line_format.hpp"

namespace {

values::DateStyle program_style() {
  values::DateStyle style;
  style.set_date_pattern("yyyy-mm-dd");
  style.set_century(true);
  return style;
}

TEST(RecordText, HasDateTimeAndReadingInTheirPlaces) {
  const values::CivilTime at{2020, 2, 12, 14, 26, 6, 999};
  EXPECT_EQ(values::log_line::record_text(program_style(), at, 123.0),
            "2020-02-12 14:26:06 , 123.00");
  EXPECT_EQ(values::log_line::record_text(program_style(), at, -5.0),
            "2020-02-12 14:26:06 , -5.00");
  EXPECT_EQ(values::log_line::record_text(program_style(), at, 1e20),
            "2020-02-12 14:26:06 , ***********************");
}

// A clock that steps over midnight between any two readings of it.
class MidnightClock final : public values::Clock {
 public:
  values::CivilTime local_now() override {
    ++reads;
    return reads == 1 ? values::CivilTime{2020, 2, 12, 23, 59, 59, 999}
                      : values::CivilTime{2020, 2, 13, 0, 0, 0, 1};
  }
  std::uint32_t milliseconds() override { return 0; }
  void sleep_ms(std::uint32_t) override {}
  int reads = 0;
};

TEST(RecordText, TakesDateAndTimeFromOneClockReadingAtMidnight) {
  MidnightClock clock;
  // Two readings would give "2020-02-12 00:00:00", a whole day early.
  EXPECT_EQ(values::log_line::record_text(program_style(), clock, 42.0),
            "2020-02-12 23:59:59 , 42.00");
  EXPECT_EQ(clock.reads, 1);
  EXPECT_EQ(values::log_line::record_text(program_style(), clock, 42.0),
            "2020-02-13 00:00:00 , 42.00");
}

// The one writer and the one reader agree: every record the program writes
// reads back as the instant and the reading it was made from.
TEST(RecordText, ReadsBackThroughTheLineParser) {
  const values::CivilTime at{2024, 2, 29, 23, 59, 59, 0};
  const double readings[] = {0.0, 42.0, -5.0, 123456789.0, 1e20};
  for (const double reading : readings) {
    const std::string text = values::log_line::record_text(program_style(), at, reading);
    const auto fields = values::log_line::parse(text);
    ASSERT_TRUE(fields.has_value()) << text;
    const values::CivilTime& t = fields->time;
    EXPECT_TRUE(t.year == at.year && t.month == at.month && t.day == at.day && t.hour == at.hour &&
                t.minute == at.minute && t.second == at.second)
        << text;
    EXPECT_EQ(fields->too_wide, reading == 1e20) << text;
    if (!fields->too_wide) {
      EXPECT_EQ(fields->value, reading) << text;
    }
  }
}

}  // namespace
