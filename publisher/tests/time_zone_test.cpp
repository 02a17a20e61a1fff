// The instants of local times read from the log around the changes of
// daylight saving, with the rules of Europe/Rome written out here (so the
// test does not depend on the computer's zone data).

#include "publisher/time_zone.hpp"

#include <gtest/gtest.h>

#include "repeated_hour_scenarios.hpp"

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

// Summer time of 2026: from 29 March 01:00 UTC to 25 October 01:00 UTC.
class RomeRules final : public TimeZone {
 public:
  bool local_fields(std::int64_t t, values::CivilTime& out) override {
    const bool summer = t >= scenarios::kSpring && t < scenarios::kAutumn;
    out = civil_from_seconds(t + (summer ? 7200 : 3600));
    return true;
  }
  std::int64_t now_utc_seconds() override { return scenarios::kAutumn; }
};

TEST(OffsetFinder, AroundTheChangesOfDaylightSaving) {
  RomeRules rules;
  scenarios::run_all(rules);
}

TEST(OffsetFinder, ARecordOfAnotherSeasonThanNow) {
  RomeRules rules;
  scenarios::SteeredZone zone(rules);
  zone.now = scenarios::utc(2026, 7, 1, 12);
  OffsetFinder finder(zone);
  EXPECT_EQ(finder.offset_of(values::CivilTime{2026, 1, 15, 8, 0, 0, 0}), 3600);
  EXPECT_EQ(finder.offset_of(values::CivilTime{2026, 6, 15, 8, 0, 0, 0}), 7200);
}

TEST(OffsetFinder, OffsetsToTheMinute) {
  struct Case {
    std::int64_t seconds;
    std::int32_t rounded;
  };
  for (const Case c : {Case{3599, 3600}, Case{3600, 3600}, Case{3629, 3600}, Case{3631, 3660},
                       Case{-12601, -12600}, Case{-12599, -12600}, Case{29, 0}, Case{-29, 0}}) {
    EXPECT_EQ(rounded_offset(c.seconds), c.rounded) << c.seconds;
  }
}

}  // namespace
}  // namespace publisher
