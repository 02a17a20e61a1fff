/*
 * Checks a record's exact text for fixed times, and that its date and time come from a single
 * clock reading. A fake clock that moves to the next day after its first reading makes a second
 * reading visible in the text.
 */
#include "Crea_log_PM10/record.hpp"

#include <gtest/gtest.h>

#include "values/date_style.hpp"

namespace {

// The same pattern and century setting that the program's banner step applies.
values::DateStyle program_style() {
  values::DateStyle style;
  style.set_date_pattern("yyyy-mm-dd");
  style.set_century(true);
  return style;
}

TEST(RecordText, HasDateTimeAndReadingInTheirPlaces) {
  // The 999 milliseconds are dropped, not rounded up to second 7.
  const values::CivilTime at{2020, 2, 12, 14, 26, 6, 999};
  EXPECT_EQ(logger::record_text(program_style(), at, 123.0), "2020-02-12 14:26:06 , 123.00");
  EXPECT_EQ(logger::record_text(program_style(), at, -5.0), "2020-02-12 14:26:06 , -5.00");
  // With two decimals 1e20 would need 24 characters, so asterisks take its place.
  EXPECT_EQ(logger::record_text(program_style(), at, 1e20),
            "2020-02-12 14:26:06 , ***********************");
}

// A clock that steps over midnight between any two readings of it.
class MidnightClock final : public values::Clock {
 public:
  values::CivilTime local_now() override {
    ++reads;
    // reads is already raised here, so 1 means the first call.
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
  EXPECT_EQ(logger::record_text(program_style(), clock, 42.0), "2020-02-12 23:59:59 , 42.00");
  EXPECT_EQ(clock.reads, 1);
  EXPECT_EQ(logger::record_text(program_style(), clock, 42.0), "2020-02-13 00:00:00 , 42.00");
}

}  // namespace
