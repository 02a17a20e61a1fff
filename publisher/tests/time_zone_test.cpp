// The UTC offset of local times read from the log, around the changes of
// daylight saving, with rules of a test zone (+01:00, +02:00 in summer).

#include "publisher/time_zone.hpp"

#include <gtest/gtest.h>

namespace publisher {
namespace {

values::CivilTime civil_from_seconds(std::int64_t seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  return values::CivilTime{year,
                           month,
                           day,
                           static_cast<int>(rest / 3600),
                           static_cast<int>(rest / 60 % 60),
                           static_cast<int>(rest % 60),
                           0};
}

values::CivilTime local(int y, int mo, int d, int h, int mi, int s) {
  return values::CivilTime{y, mo, d, h, mi, s, 0};
}

// Summer time of 2021: from 2021-03-28 01:00 UTC to 2021-10-31 01:00 UTC.
class TestZone final : public TimeZone {
 public:
  static std::int64_t utc(int y, int mo, int d, int h) {
    return seconds_as_if_utc(local(y, mo, d, h, 0, 0));
  }
  bool local_fields(std::int64_t t, values::CivilTime& out) override {
    const bool summer = t >= utc(2021, 3, 28, 1) && t < utc(2021, 10, 31, 1);
    out = civil_from_seconds(t + (summer ? 7200 : 3600));
    return true;
  }
  std::int64_t now_utc_seconds() override { return utc(2021, 6, 1, 12); }
};

struct Step {
  values::CivilTime time;
  std::int32_t offset;
};

void expect_offsets(OffsetFinder& finder, std::initializer_list<Step> steps) {
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.time.hour) + ":" + std::to_string(step.time.minute));
    EXPECT_EQ(finder.offset_of(step.time), step.offset);
  }
}

TEST(OffsetFinder, TheRepeatedHourInAutumnFollowsTheLogsOrder) {
  TestZone zone;
  OffsetFinder finder(zone);
  expect_offsets(finder, {
                             {local(2021, 10, 31, 1, 59, 59), 7200},
                             {local(2021, 10, 31, 2, 30, 0), 7200},  // first time round
                             {local(2021, 10, 31, 2, 59, 59), 7200},
                             {local(2021, 10, 31, 2, 0, 0), 3600},   // the clocks went back
                             {local(2021, 10, 31, 2, 30, 0), 3600},  // second time round
                             {local(2021, 10, 31, 3, 0, 0), 3600},
                         });
  // A new log: its first time in the repeated hour is taken as the earlier.
  finder.restart();
  expect_offsets(finder, {{local(2021, 10, 31, 2, 15, 0), 7200}});
}

TEST(OffsetFinder, SpringAndTheSkippedHour) {
  TestZone zone;
  OffsetFinder finder(zone);
  expect_offsets(finder, {
                             {local(2021, 1, 15, 8, 0, 0), 3600},
                             {local(2021, 3, 28, 1, 59, 59), 3600},
                             {local(2021, 3, 28, 2, 30, 0), 3600},  // no such time: the last offset
                             {local(2021, 3, 28, 3, 0, 0), 7200},
                             {local(2021, 7, 1, 12, 0, 0), 7200},
                         });
}

}  // namespace
}  // namespace publisher
