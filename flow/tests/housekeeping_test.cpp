// The chores beside the port on their deadlines, on a clock that moves only
// when told: nothing is done while nothing is due, and each chore is done
// once its deadline passed, whichever wait ends then.

#include "flow/housekeeping.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "line_reader_fake_clock.hpp"
#include "log_fake_storage.hpp"

namespace logger {
namespace {

struct TitleDisplay final : Display {
  void clear() override {}
  void screen_line(std::string_view) override {}
  void screen_text(std::string_view) override {}
  void record(std::string_view) override {}
  void notice(std::string_view line) override { notices.emplace_back(line); }
  void title(std::string_view text) override { titles.emplace_back(text); }
  std::vector<std::string> notices, titles;
};

struct ChoresBench {
  ChoresBench() {
    storage.present = true;
    log.prepare(values::Number::of_whole(0));
    state.set_port("COM3", "");
  }
  testing::FakeClock clock;
  log_test::FakeLogStorage storage;
  LogFile log{storage, [](std::string_view) {}};
  station::StationState state;
  TitleDisplay display;
  TitleKeeper title{state, display};
  int written = 0;
  Housekeeping chores{clock, log, state, display, title, [this] { ++written; }};
};

TEST(Housekeeping, NothingIsDueOnceTheTitleIsShownAndNoRecordIsKept) {
  ChoresBench bench;
  ASSERT_EQ(bench.chores.due_in_ms(), 0u + Housekeeping::kSlackMs);  // the first title
  bench.chores.run_due();
  ASSERT_EQ(bench.display.titles.size(), 1u);

  EXPECT_EQ(bench.chores.due_in_ms(), std::nullopt);
  const int opens = bench.storage.opens;
  bench.clock.advance(5'000);
  bench.chores.run_due();
  EXPECT_EQ(bench.storage.opens, opens);  // no retry of an empty memory
  EXPECT_EQ(bench.written, 0);
  EXPECT_EQ(bench.display.titles.size(), 1u);
  EXPECT_EQ(bench.chores.due_in_ms(), std::nullopt);
}

TEST(Housekeeping, KeptRecordsAreTriedOnceASecondAndTheTitleFollowsAtMostAsOften) {
  ChoresBench bench;
  bench.chores.run_due();  // the first title
  bench.storage.refuse_open = true;
  bench.log.append("1970-01-01 00:00:00 , 1.00");
  ASSERT_EQ(bench.log.kept(), 1u);
  bench.state.set_log(bench.log.writable(), bench.log.kept());  // a change: the title is due too

  bench.clock.advance(400);
  EXPECT_EQ(bench.chores.due_in_ms(), 600u + Housekeeping::kSlackMs);
  bench.chores.run_due();  // neither is due yet
  EXPECT_EQ(bench.written, 0);
  EXPECT_EQ(bench.display.titles.size(), 1u);

  bench.clock.advance(600);
  bench.chores.run_due();  // both due: a retry the log still refuses, then the title
  EXPECT_EQ(bench.written, 1);
  EXPECT_EQ(bench.log.kept(), 1u);
  ASSERT_EQ(bench.display.titles.size(), 2u);
  EXPECT_NE(bench.display.titles[1].find("1 dato in memoria"), std::string::npos);
  EXPECT_EQ(bench.chores.due_in_ms(), 1'000u + Housekeeping::kSlackMs);

  bench.storage.refuse_open = false;
  bench.clock.advance(999);
  bench.chores.run_due();
  EXPECT_EQ(bench.written, 1);  // not a second early
  bench.clock.advance(1);
  bench.chores.run_due();
  EXPECT_EQ(bench.written, 2);
  EXPECT_EQ(bench.log.kept(), 0u);
  EXPECT_EQ(bench.storage.content, "1970-01-01 00:00:00 , 1.00\r\n");
  // The retry changed the state, a second after the last title: it follows.
  ASSERT_EQ(bench.display.titles.size(), 3u);
  EXPECT_EQ(bench.display.titles[2].find("in memoria"), std::string::npos);
  EXPECT_EQ(bench.chores.due_in_ms(), std::nullopt);
}

// While a line comes, a due title waits for the record's write, but never
// longer than the slack; the first title never waits.
TEST(Housekeeping, ATitleWaitsForTheLinesRecordAtMostTheSlack) {
  ChoresBench bench;
  bench.chores.run_due(/*title_can_wait=*/true);
  ASSERT_EQ(bench.display.titles.size(), 1u);  // the first

  bench.state.set_port_up(true);  // a change
  bench.clock.advance(1'000 + Housekeeping::kSlackMs - 1);
  bench.chores.run_due(true);
  EXPECT_EQ(bench.display.titles.size(), 1u);
  bench.chores.run_due();  // the pause's end: the title goes with the record
  EXPECT_EQ(bench.display.titles.size(), 2u);

  bench.state.set_port_up(false);
  bench.clock.advance(1'000 + Housekeeping::kSlackMs);
  bench.chores.run_due(true);  // due for the whole slack: now
  EXPECT_EQ(bench.display.titles.size(), 3u);
}

TEST(Housekeeping, NoticesOfOtherThreadsAreShownAtTheNextWaitsEnd) {
  ChoresBench bench;
  bench.chores.run_due();
  bench.state.post_notice("Attenzione: avviso di prova");
  bench.chores.run_due();
  EXPECT_EQ(bench.display.notices, (std::vector<std::string>{"Attenzione: avviso di prova"}));
}

}  // namespace
}  // namespace logger
