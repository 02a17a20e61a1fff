// The instants of local times read from the log around the changes of
// daylight saving, with the rules of Europe/Rome written out here (so the
// test does not depend on the computer's zone data).

#include "publisher/time_zone.hpp"

#include <gtest/gtest.h>

#include "repeated_hour_scenarios.hpp"
#include "utc_calendar.hpp"

namespace publisher {
namespace {
// Summer time of 2026: from 29 March 01:00 UTC to 25 October 01:00 UTC.
class RomeRules final : public TimeZone {
 public:
  bool local_fields(std::int64_t t, values::CivilTime& out) override {
    const bool summer = t >= scenarios::kSpring && t < scenarios::kAutumn;
    out = fake::civil_from_seconds(t + (summer ? 7200 : 3600));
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
