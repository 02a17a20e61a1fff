// The computer's zone as the publisher reads it agrees with the clock the
// records are stamped with (on Windows: GetLocalTime's system zone).

#include <gtest/gtest.h>

#include "clocks/system_clock.hpp"
#include "publisher/time_zone.hpp"

namespace publisher {
namespace {

TEST(SystemTimeZone, AgreesWithTheClockThatStampsTheRecords) {
  const std::unique_ptr<TimeZone> zone = make_system_time_zone();
  const std::unique_ptr<values::Clock> clock = clocks::make_system_clock();
  // The two clocks are read a moment apart: a try that straddles a second
  // is taken again (a few times at most).
  bool agreed = false;
  for (int attempt = 0; attempt < 5 && !agreed; ++attempt) {
    const std::int64_t before = zone->now_utc_seconds();
    const values::CivilTime stamp = clock->local_now();
    const std::int64_t after = zone->now_utc_seconds();
    if (before != after) continue;
    values::CivilTime fields;
    ASSERT_TRUE(zone->local_fields(before, fields));
    agreed = fields.year == stamp.year && fields.month == stamp.month && fields.day == stamp.day &&
             fields.hour == stamp.hour && fields.minute == stamp.minute &&
             fields.second == stamp.second;
    EXPECT_TRUE(agreed) << fields.hour << ":" << fields.minute << ":" << fields.second << " vs "
                        << stamp.hour << ":" << stamp.minute << ":" << stamp.second;
    break;
  }
  EXPECT_TRUE(agreed);
  // The instant's offset found from the stamp is the zone's.
  values::CivilTime fields;
  const std::int64_t now = zone->now_utc_seconds();
  ASSERT_TRUE(zone->local_fields(now, fields));
  EXPECT_EQ(instant_near(*zone, fields, now), now);
}

}  // namespace
}  // namespace publisher
