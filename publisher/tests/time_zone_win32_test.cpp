// The records around the changes of daylight saving with the system's own
// zone as the Windows back end reads it (Wine takes it from TZ, which the
// build gives this test as Europe/Rome).

#include <gtest/gtest.h>

#include "publisher/time_zone.hpp"
#include "repeated_hour_scenarios.hpp"

namespace publisher {
namespace {

TEST(SystemTimeZone, EuropeRomeAroundTheChangesOfDaylightSaving) {
  const std::unique_ptr<TimeZone> rules = make_system_time_zone();
  values::CivilTime before, after;
  ASSERT_TRUE(rules->local_fields(scenarios::kAutumn - 1, before));
  ASSERT_TRUE(rules->local_fields(scenarios::kAutumn, after));
  if (before.hour * 100 + before.minute != 259 || after.hour * 100 + after.minute != 200) {
    GTEST_SKIP() << "the system zone is not Europe/Rome's";
  }
  scenarios::run_all(*rules);
}

}  // namespace
}  // namespace publisher
