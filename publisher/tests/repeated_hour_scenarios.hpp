#pragma once
// The records of a station around the changes of daylight saving of
// 2026 in Europe/Rome (+01:00, +02:00 from 29 March 01:00 UTC to 25 October
// 01:00 UTC), for any zone that has those rules: each record's true
// instant is known, its local time is what the log shows, and the finder
// must give the instant back.

#include <gtest/gtest.h>

#include <string>

#include "publisher/recent_stamps.hpp"
#include "publisher/time_zone.hpp"

namespace publisher::scenarios {

inline std::int64_t utc(int y, int mo, int d, int h, int mi = 0, int s = 0) {
  return seconds_as_if_utc(values::CivilTime{y, mo, d, h, mi, s, 0});
}

inline const std::int64_t kAutumn = utc(2026, 10, 25, 1);  // 03:00+02:00 = 02:00+01:00
inline const std::int64_t kSpring = utc(2026, 3, 29, 1);   // 02:00+01:00 = 03:00+02:00
inline constexpr std::int64_t kMinute = 60;

// The rules of a zone, with a "now" the test moves.
class SteeredZone final : public TimeZone {
 public:
  explicit SteeredZone(TimeZone& rules) : rules_(rules) {}
  bool local_fields(std::int64_t t, values::CivilTime& out) override {
    return rules_.local_fields(t, out);
  }
  std::int64_t now_utc_seconds() override { return now; }
  values::CivilTime local(std::int64_t t) {
    values::CivilTime fields;
    EXPECT_TRUE(rules_.local_fields(t, fields));
    return fields;
  }
  std::int64_t now = 0;

 private:
  TimeZone& rules_;
};

// The instants of a run of records, every `step` seconds from `from` to `to`.
inline std::vector<std::int64_t> every(std::int64_t from, std::int64_t to, std::int64_t step) {
  std::vector<std::int64_t> out;
  for (std::int64_t t = from; t <= to; t += step) out.push_back(t);
  return out;
}

inline std::string shown(SteeredZone& zone, std::int64_t t) {
  const values::CivilTime l = zone.local(t);
  return std::to_string(l.hour) + ":" + std::to_string(l.minute) + ":" + std::to_string(l.second) +
         " (" + std::to_string(t - kAutumn) + " s from the autumn change)";
}

// Records read from the log (made by this run or not), each expected to
// come back as its true instant.
inline void expect_instants(OffsetFinder& finder, SteeredZone& zone,
                            const std::vector<std::int64_t>& instants, bool own) {
  for (const std::int64_t t : instants) {
    SCOPED_TRACE(shown(zone, t));
    EXPECT_EQ(finder.instant_of(zone.local(t), own), t);
  }
}

// Records published as they are made: the acquisition stamps, then the
// publisher reads.
inline void made_and_sent(OffsetFinder& finder, SteeredZone& zone, RecentStamps& stamps,
                          const std::vector<std::int64_t>& instants) {
  for (const std::int64_t t : instants) {
    zone.now = t;
    stamps.stamped(t);
    SCOPED_TRACE(shown(zone, t));
    EXPECT_EQ(finder.instant_of(zone.local(t), true), t);
  }
}

inline void run_all(TimeZone& rules) {
  SteeredZone zone(rules);
  {
    SCOPED_TRACE("started inside the repeated hour, no past");
    RecentStamps stamps;
    OffsetFinder finder(zone, &stamps);
    const std::int64_t start = kAutumn + 10 * kMinute;
    finder.run_began(start);
    made_and_sent(finder, zone, stamps, every(start + 2, start + 30 * kMinute, 7 * kMinute));
    // A log of an earlier run read with no cursor: the latest not after now.
    OffsetFinder fresh(zone);
    zone.now = kAutumn + 40 * kMinute;
    expect_instants(fresh, zone, {kAutumn + 35 * kMinute}, false);
    // The health: the stamp and the clock read a moment after it.
    EXPECT_EQ(instant_near(zone, zone.local(start + 2), start + 3), start + 2);
    EXPECT_EQ(instant_near(zone, zone.local(kAutumn - 1), kAutumn), kAutumn - 1);
  }
  {
    SCOPED_TRACE("crossed while running");
    RecentStamps stamps;
    OffsetFinder finder(zone, &stamps);
    finder.run_began(kAutumn - 2 * 3600);
    made_and_sent(finder, zone, stamps, every(kAutumn - 3600 - 1, kAutumn + 3600, 5 * kMinute));
    made_and_sent(finder, zone, stamps, {kAutumn + 3600 + 299, kAutumn + 3600 + 300});
  }
  {
    SCOPED_TRACE("crossed with the connection lost inside it");
    RecentStamps stamps;
    OffsetFinder finder(zone, &stamps);
    finder.run_began(kAutumn - 2 * 3600);
    made_and_sent(finder, zone, stamps, every(kAutumn - 3600, kAutumn - 15 * kMinute, 5 * kMinute));
    // Lost at 02:50+02:00 with 02:45 acknowledged; the acquisition goes on.
    for (const std::int64_t t : every(kAutumn - 10 * kMinute, kAutumn + 45 * kMinute, kMinute)) {
      stamps.stamped(t);
    }
    zone.now = kAutumn + 45 * kMinute;
    finder.continue_from(kAutumn - 15 * kMinute);
    expect_instants(finder, zone, every(kAutumn - 10 * kMinute, kAutumn + 45 * kMinute, kMinute),
                    true);
  }
  {
    SCOPED_TRACE("a restart inside it, the cursor in the first pass");
    // The run before sent up to 02:10+02:00 and wrote up to 02:40+02:00;
    // this one began at 02:25+01:00.
    RecentStamps stamps;
    OffsetFinder finder(zone, &stamps);
    const std::int64_t start = kAutumn + 25 * kMinute;
    zone.now = start;
    finder.run_began(start);
    finder.continue_from(kAutumn - 50 * kMinute);
    expect_instants(finder, zone, every(kAutumn - 45 * kMinute, kAutumn - 20 * kMinute, kMinute),
                    false);
    made_and_sent(finder, zone, stamps, every(start + 1, start + 30 * kMinute, kMinute));
  }
  {
    SCOPED_TRACE("a restart inside it, the cursor in the second pass");
    OffsetFinder finder(zone);
    zone.now = kAutumn + 50 * kMinute;
    finder.continue_from(kAutumn + 20 * kMinute);
    expect_instants(finder, zone, every(kAutumn + 21 * kMinute, kAutumn + 49 * kMinute, kMinute),
                    false);
  }
  {
    SCOPED_TRACE("a backlog spanning the change");
    OffsetFinder finder(zone);
    zone.now = kAutumn + 3 * 3600;
    finder.continue_from(kAutumn - 4 * 3600);
    expect_instants(finder, zone, every(kAutumn - 4 * 3600 + 1, kAutumn + 3 * 3600, 15 * kMinute),
                    false);
  }
  {
    SCOPED_TRACE("the spring gap");
    RecentStamps stamps;
    OffsetFinder finder(zone, &stamps);
    finder.run_began(kSpring - 3600);
    made_and_sent(finder, zone, stamps,
                  every(kSpring - 2 * kMinute - 1, kSpring + 2 * kMinute, 30));
    // 02:30 is no time of that night (a clock set by hand): the last
    // offset stands.
    EXPECT_EQ(finder.offset_of(values::CivilTime{2026, 3, 29, 2, 30, 0, 0}), 7200);
    OffsetFinder winter(zone);
    zone.now = kSpring - 3600;
    expect_instants(winter, zone, {kSpring - 2 * 3600, kSpring - 1}, false);
    EXPECT_EQ(winter.offset_of(values::CivilTime{2026, 3, 29, 2, 30, 0, 0}), 3600);
  }
}

}  // namespace publisher::scenarios
