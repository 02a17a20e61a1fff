// The same records with the computer's own zone data for Europe/Rome.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include "publisher/time_zone.hpp"
#include "repeated_hour_scenarios.hpp"

namespace publisher {
namespace {

// Runs the shared daylight saving scenarios on the system's zone, once two instants show that
// Europe/Rome's rules are loaded.
TEST(SystemTimeZone, EuropeRomeAroundTheChangesOfDaylightSaving) {
  // Set before the zone is made; it holds for the whole process.
  ASSERT_EQ(::setenv("TZ", "Europe/Rome", 1), 0);
  ::tzset();
  const std::unique_ptr<TimeZone> rules = make_system_time_zone();
  values::CivilTime before, after;
  ASSERT_TRUE(rules->local_fields(scenarios::kAutumn - 1, before));
  ASSERT_TRUE(rules->local_fields(scenarios::kAutumn, after));
  // 02:59 becomes 2 * 100 + 59 = 259; in UTC it would be 59.
  ASSERT_EQ(before.hour * 100 + before.minute, 259) << "no zone data for Europe/Rome";
  ASSERT_EQ(after.hour * 100 + after.minute, 200);
  scenarios::run_all(*rules);
}

}  // namespace
}  // namespace publisher
