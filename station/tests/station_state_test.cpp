// The station's state: changes counted only when something is new, and
// snapshots that a reader on another thread always sees whole.

#include "station/station_state.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace station {
namespace {

TEST(StationState, CountsAChangeOnlyWhenAValueIsNew) {
  StationState state;
  const values::CivilTime noon{2026, 12, 20, 12, 0, 0, 0};
  EXPECT_EQ(state.changes(), 0u);

  state.set_port("COM33", "/dev/ttyUSB0");
  state.set_port_up(true);
  state.set_log(true, 0);  // as it starts: nothing new
  EXPECT_EQ(state.changes(), 2u);
  state.set_port("COM33", "/dev/ttyUSB0");
  state.set_port_up(true);
  state.add_rescued(0);
  EXPECT_EQ(state.changes(), 2u);

  state.record_made(1'800'000'000, noon);
  state.record_made(1'800'000'001, noon);  // every record is news
  state.set_log(false, 1);
  state.add_rescued(3);
  state.add_rescued(2);
  EXPECT_EQ(state.changes(), 7u);

  const Snapshot s = state.snapshot();
  EXPECT_EQ(s.change, 7u);
  EXPECT_EQ(s.port, "COM33");
  EXPECT_EQ(s.device, "/dev/ttyUSB0");
  EXPECT_EQ(s.records_total, 2u);
  EXPECT_EQ(s.last_record_seconds, 1'800'000'001);
  EXPECT_TRUE(s.port_up);
  EXPECT_FALSE(s.log_writable);
  EXPECT_EQ(s.kept_records, 1u);
  EXPECT_EQ(s.rescued_records_total, 5u);
}

TEST(StationState, AReaderOnAnotherThreadSeesEveryRecordWithItsTime) {
  StationState state;
  constexpr std::uint64_t kRecords = 20'000;
  std::thread writer([&] {
    for (std::uint64_t i = 1; i <= kRecords; ++i) {
      state.record_made(static_cast<std::int64_t>(i), values::CivilTime{});
    }
  });
  std::uint64_t last_seen = 0;
  while (last_seen < kRecords) {
    if (!state.wait_for_change(last_seen, std::chrono::seconds(5))) break;
    const Snapshot s = state.snapshot();
    ASSERT_TRUE(s.last_record_seconds.has_value());
    // The count and the time were written together: never one without the other.
    ASSERT_EQ(static_cast<std::uint64_t>(*s.last_record_seconds), s.records_total);
    ASSERT_EQ(s.change, s.records_total);
    ASSERT_GE(s.change, last_seen);
    last_seen = s.change;
  }
  writer.join();
  EXPECT_EQ(last_seen, kRecords);
}

TEST(StationState, WaitForChangeEndsWhenDueWithoutAChange) {
  StationState state;
  state.set_port_up(true);
  EXPECT_FALSE(state.wait_for_change(state.changes(), std::chrono::milliseconds(1)));
  EXPECT_TRUE(state.wait_for_change(0, std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace station
