/*
 * Checks a pause that sleeps in steps of 20 ms until enough time has passed on a millisecond
 * count. The count itself comes from a 32-bit clock and is widened to 64 bits, so that a wrap does
 * not look like time running backwards.
 */
#include "values/pause.hpp"

#include <gtest/gtest.h>

#include "fake_clock.hpp"

namespace {

using values_test::FakeClock;

TEST(MillisecondClock, ExtendsTheCountAcrossWraps) {
  FakeClock clock;
  values::MillisecondClock ms(clock);
  clock.ms = 0xFFFFFFF0u;
  EXPECT_EQ(ms.now(), 0xFFFFFFF0u);
  clock.ms = 5;
  // A reading below the previous one counts as a wrap and adds 2^32.
  EXPECT_EQ(ms.now(), (1ull << 32) + 5);
  EXPECT_EQ(ms.now(), (1ull << 32) + 5);  // the same value is not a wrap
  clock.ms = 0xFFFFFFFFu;
  EXPECT_EQ(ms.now(), (1ull << 32) + 0xFFFFFFFFu);
  clock.ms = 0;
  EXPECT_EQ(ms.now(), 2ull << 32);
}

TEST(Pause, TenMillisecondsTakeExactlyOneYieldOfTwenty) {
  FakeClock clock;
  values::MillisecondClock ms(clock);
  values::pause(10, clock, ms, [] { return false; });
  EXPECT_EQ(clock.sleeps, std::vector<std::uint32_t>{20});
}

TEST(Pause, SpanningTheWrapStillEndsAfterOneYield) {
  FakeClock clock;
  clock.ms = 0xFFFFFFF6u;  // 10 ms before the wrap
  values::MillisecondClock ms(clock);
  // Takes a reading before the wrap; one sleep of 20 then lands 10 past it.
  ms.now();
  values::pause(10, clock, ms, [] { return false; });
  EXPECT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(ms.now(), (1ull << 32) + 10);
}

TEST(Pause, LongerPausesYieldUntilTheTimeHasPassed) {
  FakeClock clock;
  values::MillisecondClock ms(clock);
  values::pause(50, clock, ms, [] { return false; });
  // Sleeps bring the elapsed time to 20, 40 and 60 ms, and 60 is the first to reach 50.
  EXPECT_EQ(clock.sleeps.size(), 3u);
}

// The end request is asked for after a sleep, so even an immediate yes costs one.
TEST(Pause, AnEndRequestStopsFurtherYieldsButNotTheFirst) {
  FakeClock clock;
  values::MillisecondClock ms(clock);
  int asked = 0;
  values::pause(1000, clock, ms, [&] {
    ++asked;
    return true;
  });
  EXPECT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(asked, 1);
}

TEST(Pause, AClockThatDoesNotMoveSubtractsNothing) {
  // The yield returns but the count stands still (or steps back): the pause
  // keeps waiting until the count moves on.
  static FakeClock* current = nullptr;
  FakeClock clock;
  current = &clock;
  values::MillisecondClock ms(clock);
  int yields = 0;
  // Cancels the 20 ms that a sleep adds. The third question removes this hook, so the fourth sleep
  // moves the count and ends the pause.
  clock.on_sleep = [] { current->ms -= 20; };
  values::pause(10, clock, ms, [&] {
    if (++yields == 3) current->on_sleep = nullptr;
    return false;
  });
  EXPECT_EQ(clock.sleeps.size(), 4u);
}

}  // namespace
