// The program flow from the banner to the end of the acquisition, on fakes:
// a scripted serial line, a scripted keyboard, a log in memory and a clock
// that moves only when the flow waits. No terminal, no port, no real time.

#include "flow/program_flow.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/keyboard/keyboard.hpp"
#include "console/keyboard/keys.hpp"
#include "console/keyboard/tests/keyboard_fakes.hpp"
#include "console/lifetime/break_flag.hpp"
#include "console/lifetime/call_levels.hpp"
#include "console/lifetime/cancellation.hpp"
#include "console/lifetime/end_request.hpp"
#include "console/screen/console.hpp"
#include "console/screen/tests/screen_fake_device.hpp"
#include "flow/port_notices.hpp"
#include "log/log_file.hpp"
#include "log_fake_storage.hpp"
#include "serial/port_table.hpp"
#include "serial_fake.hpp"

namespace logger {
namespace {

using testing::FakeClock;
using testing::FakeSerialLine;

constexpr std::int32_t kPort = 3;
constexpr int kRows = 200;
constexpr int kCols = 120;
constexpr const char* kEcho = "        ..... <ESC> Per uscire";

std::string record(const std::string& reading) { return "1970-01-01 00:00:00 , " + reading; }

// Everything the flow works on, wired as main wires the real parts. Things
// the test makes happen at a time (a key, the log's medium coming back) are
// noticed at the flow's next look at the keyboard, as a key would be.
struct FlowBench {
  FlowBench()
      : line(clock),
        ports(line),
        screen_device(kRows, kCols),
        screen(screen_device, console::Screen(kRows, kCols)),
        keyboard(input, clock, break_flag, end),
        dialogue{screen, keyboard, levels, end},
        log(storage, [this](std::string_view text) { screen.line_output(text); }),
        parts{dialogue, ports, clock, log, GivenAnswers{kPort, 0}} {
    storage.present = true;  // an old log, kept by the answer 0
    input.on_read = [this] { run_due_events(); };
    // The receive's wait wakes for what the test makes happen, as for a key.
    line.input_ready_at = [this]() -> std::optional<std::uint64_t> {
      if (events.empty()) return std::nullopt;
      std::uint64_t first = events.front().first;
      for (const auto& event : events) first = std::min(first, event.first);
      return first;
    };
    // The pauses while the port is away watch the keys for their time.
    parts.wait_for_keys = [this](serial::WaitSource& keys, std::int64_t limit_ms) {
      if (keys.stop_requested()) return false;
      clock.advance(static_cast<std::uint32_t>(limit_ms));
      const bool ended = keys.take();
      keys.waited();
      return !ended;
    };
  }

  // At clock.elapsed == ms (or the first look at the keys after it).
  void at(std::uint64_t ms, std::function<void()> action) {
    events.push_back({ms, std::move(action)});
  }
  void esc_at(std::uint64_t ms) {
    at(ms, [this] { input.keys({console::keys::escape}); });
  }

  void run_due_events() {
    for (auto it = events.begin(); it != events.end();) {
      if (clock.elapsed >= it->first) {
        auto action = std::move(it->second);
        it = events.erase(it);
        action();
      } else {
        ++it;
      }
    }
  }

  int run() { return MAIN(parts); }

  // The lines on the screen, top to bottom, without the empty ones.
  std::vector<std::string> shown() const {
    std::vector<std::string> lines;
    for (int row = 0; row < kRows; ++row) {
      std::string text = screen_device.row_text(row);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      if (!text.empty()) lines.push_back(text);
    }
    return lines;
  }
  // The shown lines from the first record (or notice) on: what the
  // acquisition showed, after the banner and the two answers.
  std::vector<std::string> shown_after_answers() const {
    std::vector<std::string> lines = shown();
    const auto answers = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.starts_with("Inserire 0 per accodare");
    });
    EXPECT_NE(answers, lines.end());
    return {answers + 1, lines.end()};
  }

  FakeClock clock;
  FakeSerialLine line;
  serial::PortTable ports;
  console::FakeScreenDevice screen_device;
  console::Console screen;
  console::FakeInputDevice input;
  console::BreakFlag break_flag;
  console::EndRequest end;
  console::CallLevels levels;
  console::Keyboard keyboard;
  console::Dialogue dialogue;
  log_test::FakeLogStorage storage;
  LogFile log;
  FlowParts parts;
  std::vector<std::pair<std::uint64_t, std::function<void()>>> events;
};

TEST(ProgramFlow, EachLineBecomesARecordShownThenLoggedInOrder) {
  FlowBench bench;
  bench.storage.content = "old\r\n";
  bench.line.send("42\r\n").pause(200).send("-7\r\n").send("x15\r\n").pause(60'000);
  bench.esc_at(5'000);

  EXPECT_EQ(bench.run(), 0);

  const std::vector<std::string> shown = bench.shown();
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown[0], "Acquisizione da seriale 9600,N,8,1 1800 dati positivi o negativi");
  EXPECT_EQ(shown[1], "Visualizza il dato e accoda il dato sul file air-voltage.log");
  EXPECT_EQ(shown[2], "Inserire il numero della porta seriale: 3");
  EXPECT_EQ(shown[3], "Inserire 0 per accodare al vecchio Log, 1 per crearne uno nuovo: 0");
  EXPECT_EQ(bench.shown_after_answers(),
            (std::vector<std::string>{record("42.00") + kEcho, record("-7.00") + kEcho,
                                      record("15.00") + kEcho}));
  EXPECT_EQ(bench.storage.content, "old\r\n" + record("42.00") + "\r\n" + record("-7.00") + "\r\n" +
                                       record("15.00") + "\r\n");
  // The port was set up as the banner says, and closed at the end.
  ASSERT_TRUE(bench.line.applied.has_value());
  EXPECT_EQ(bench.line.applied->baud, 9600);
  EXPECT_FALSE(bench.ports.entry(kPort)->open);
  // Esc acted within a look at the keys, not at the end of the silence.
  EXPECT_LT(bench.clock.elapsed, 5'000u + 1'000u);
}

// The pause after each line is a wait on the keys, as every other wait of
// the flow, not a sleep of the clock: between the line and its record, and
// 20 ms long.
TEST(ProgramFlow, ThePauseAfterEachLineWaitsOnTheKeysBeforeTheRecord) {
  FlowBench bench;
  bench.line.send("1\r\n").pause(100).send("2\r\n").pause(60'000);
  bench.esc_at(5'000);
  struct Wait {
    std::int64_t limit_ms;
    std::string logged;  // what the log held when the wait began
    bool operator==(const Wait&) const = default;
  };
  std::vector<Wait> waits;
  const auto wait = bench.parts.wait_for_keys;
  bench.parts.wait_for_keys = [&](serial::WaitSource& keys, std::int64_t limit_ms) {
    waits.push_back({limit_ms, bench.storage.content});
    return wait(keys, limit_ms);
  };

  EXPECT_EQ(bench.run(), 0);

  EXPECT_EQ(waits, (std::vector<Wait>{{20, ""}, {20, record("1.00") + "\r\n"}}));
  EXPECT_TRUE(bench.clock.sleeps.empty());
  EXPECT_EQ(bench.storage.content, record("1.00") + "\r\n" + record("2.00") + "\r\n");
}

// A silent line makes no record and does not spin; Esc acts during it, and
// the line begun before the silence makes no record either.
TEST(ProgramFlow, ASilentLineMakesNoRecordAndEscEndsItAtOnce) {
  FlowBench bench;
  bench.line.send("12").pause(600'000);
  bench.esc_at(30'000);

  EXPECT_EQ(bench.run(), 0);

  EXPECT_EQ(bench.storage.content, "");
  EXPECT_TRUE(bench.shown_after_answers().empty());
  EXPECT_GE(bench.clock.elapsed, 30'000u);
  EXPECT_LT(bench.clock.elapsed, 31'000u);
  // About one receive a second while silent: waits, not a busy loop.
  EXPECT_LE(bench.line.reads, 40);
}

// Records the log refuses are kept, shown all the same, and written in
// order once the medium is back: during a silence by the retry once a
// second, without waiting for the next line.
TEST(ProgramFlow, RecordsTheLogRefusesAreWrittenInOrderWhenItComesBack) {
  FlowBench bench;
  bench.storage.refuse_open = true;
  bench.line.send("1\r\n2\r\n").pause(100).send("3\r\n").pause(20'000).send("4\r\n").pause(60'000);
  bench.at(5'000, [&bench] { bench.storage.refuse_open = false; });
  bench.esc_at(30'000);

  EXPECT_EQ(bench.run(), 0);

  EXPECT_EQ(bench.storage.content, record("1.00") + "\r\n" + record("2.00") + "\r\n" +
                                       record("3.00") + "\r\n" + record("4.00") + "\r\n");
  EXPECT_EQ(bench.shown_after_answers(),
            (std::vector<std::string>{record("1.00") + kEcho, cannot_write_notice(kLogFileName),
                                      record("2.00") + kEcho, record("3.00") + kEcho,
                                      restored_notice(kLogFileName, 3), record("4.00") + kEcho}));
  EXPECT_EQ(bench.log.kept(), 0u);
}

// With records still kept, the first Esc only warns: the acquisition goes on
// and a second Esc ends it, the records still kept for the end sequence.
TEST(ProgramFlow, EscWithRecordsKeptWarnsFirstAndASecondEscEnds) {
  FlowBench bench;
  bench.storage.refuse_open = true;
  bench.line.send("1\r\n").pause(3'000).send("2\r\n").pause(60'000);
  bench.esc_at(1'000);
  bench.esc_at(10'000);

  EXPECT_EQ(bench.run(), 0);

  EXPECT_EQ(bench.shown_after_answers(),
            (std::vector<std::string>{record("1.00") + kEcho, cannot_write_notice(kLogFileName),
                                      unwritten_records_notice(1, kLogFileName),
                                      record("2.00") + kEcho}));
  EXPECT_EQ(bench.log.kept(), 2u);
  EXPECT_GE(bench.clock.elapsed, 10'000u);
  EXPECT_LT(bench.clock.elapsed, 11'000u);
}

// The port goes away in the middle of a line: the operator is told, the
// port is tried again once a second, and the part of the line from before
// the loss never joins the first line after it.
TEST(ProgramFlow, APortLostAndBackIsToldAndTheBrokenLineDropped) {
  FlowBench bench;
  bench.line.send("1\r\n4").go_away(3'000);
  bench.line.send("5\r\n").pause(60'000);
  bench.esc_at(10'000);

  EXPECT_EQ(bench.run(), 0);

  const errors::SystemError lost{"", 22};  // the fake's read of a device gone away
  EXPECT_EQ(bench.shown_after_answers(),
            (std::vector<std::string>{record("1.00") + kEcho, port_unavailable_notice(kPort, lost),
                                      port_available_notice(kPort), record("5.00") + kEcho}));
  EXPECT_EQ(bench.storage.content, record("1.00") + "\r\n" + record("5.00") + "\r\n");
  EXPECT_GE(bench.line.open_failures, 1);
  EXPECT_LE(bench.line.open_failures, 4);  // once a second, not in a loop
}

// An interruption key leaves the flow by the program's end, wherever it
// stands, after the records so far were logged.
TEST(ProgramFlow, AnInterruptionKeyEndsTheProgramAfterTheRecordsSoFar) {
  FlowBench bench;
  bench.line.send("8\r\n").pause(60'000);
  bench.at(2'000, [&bench] { bench.input.keys({console::keys::alt_c}); });

  EXPECT_THROW(bench.run(), console::ProgramEnd);

  EXPECT_TRUE(bench.end.requested());
  EXPECT_EQ(bench.storage.content, record("8.00") + "\r\n");
}

// At every end the lines the port already holds become records before the
// flow leaves, the one begun before the end too; what has not come yet is
// not waited for.
TEST(ProgramFlow, TheLinesThePortHoldsAtAnEndBecomeRecords) {
  struct End {
    const char* name;
    std::function<void(FlowBench&)> ask;
    bool by_program_end;  // leaves by console::ProgramEnd, not by returning 0
  };
  const End ends[] = {
      {"Esc", [](FlowBench& b) { b.input.keys({console::keys::escape}); }, false},
      {"Alt+C", [](FlowBench& b) { b.input.keys({console::keys::alt_c}); }, true},
      // An ending signal, a closed window or terminal.
      {"outside", [](FlowBench& b) { b.end.request(); }, true},
  };
  for (const End& end : ends) {
    SCOPED_TRACE(end.name);
    FlowBench bench;
    // "2" has been read when the end comes; the rest of its line and the
    // next one wait in the port.
    bench.line.send("1\r\n").pause(999).send("2").key().send("\r\n3\r\n4").pause(60'000);
    bench.line.input_ready_at = nullptr;  // the end comes with the scripted key
    bench.line.send("5\r\n").pause(60'000);
    bench.at(1'000, [&bench, &end] { end.ask(bench); });

    if (end.by_program_end) {
      EXPECT_THROW(bench.run(), console::ProgramEnd);
    } else {
      EXPECT_EQ(bench.run(), 0);
    }

    EXPECT_EQ(bench.storage.content,
              record("1.00") + "\r\n" + record("2.00") + "\r\n" + record("3.00") + "\r\n");
    // Alt+C's report comes between them, where the key was read.
    std::vector<std::string> shown = bench.shown_after_answers();
    std::erase_if(shown, [](const std::string& l) { return !l.ends_with(kEcho); });
    EXPECT_EQ(shown, (std::vector<std::string>{record("1.00") + kEcho, record("2.00") + kEcho,
                                               record("3.00") + kEcho}));
    EXPECT_LT(bench.clock.elapsed, 2'000u);  // the silence after them was not waited out
  }
}

// An instrument that never pauses cannot hold the end off: past a bound the
// flow leaves with the rest unread.
TEST(ProgramFlow, AnEndlessStreamAtTheEndIsCutAtABound) {
  FlowBench bench;
  bench.line.send("1\r\n").pause(999).key();
  bench.line.input_ready_at = nullptr;  // the end comes with the scripted key
  std::string flood;
  for (int i = 0; i < 6'000; ++i) flood += "7\r\n";
  bench.line.send(flood).pause(60'000);
  bench.at(1'000, [&bench] { bench.end.request(); });

  EXPECT_THROW(bench.run(), console::ProgramEnd);

  const std::size_t records = static_cast<std::size_t>(
      std::count(bench.storage.content.begin(), bench.storage.content.end(), '\n'));
  EXPECT_GT(records, 1u);      // lines were read after the end
  EXPECT_LT(records, 6'001u);  // but not all of them
}

// At ten lines a second the title, due about once a second, is set in the
// pause before a record, joined to the record's showing (one write to a
// terminal), and the join is let go once the record is shown. On a silent
// line the title still follows, on its own.
TEST(ProgramFlow, TheTitleGoesOutWithTheRecordThatFollowsThePause) {
  FlowBench bench;
  for (int i = 0; i < 40; ++i) bench.line.send(std::to_string(i) + "\r\n").pause(80);
  bench.line.pause(60'000);
  bench.esc_at(10'000);

  EXPECT_EQ(bench.run(), 0);

  const std::vector<std::string>& titles = bench.screen_device.titles;
  const std::vector<bool>& joined = bench.screen_device.titles_joined;
  const auto first_record = std::find_if(titles.begin(), titles.end(), [](const std::string& t) {
    return t.find(" dat") != std::string::npos && t.find(": 0 dati") == std::string::npos;
  });
  ASSERT_NE(first_record, titles.end());
  const auto from = static_cast<std::size_t>(first_record - titles.begin());
  ASSERT_GE(titles.size() - from, 4u);  // about one a second over the 4 s of lines
  for (std::size_t i = from; i + 1 < titles.size(); ++i) EXPECT_TRUE(joined[i]) << titles[i];
  // The last record's title comes on the silent line after it, on its own.
  EXPECT_EQ(titles.back(), "Crea_log_PM10 COM3: 40 dati, ultimo alle 00:00:00");
  EXPECT_FALSE(joined.back());
  EXPECT_FALSE(bench.screen_device.joining_titles);
}

// The station's state follows the acquisition: the port and its device, each
// record, the log refusing and coming back, the port away and back. Looked
// at while the flow runs, as the title and the metrics look at it.
TEST(ProgramFlow, TheStationStateFollowsRecordsThePortAndTheLog) {
  FlowBench bench;
  station::StationState state;
  bench.parts.station = &state;
  bench.line.send("1\r\n").pause(2'000).send("2\r\n").pause(3'000).go_away(3'000);
  bench.line.send("3\r\n").pause(60'000);
  std::vector<station::Snapshot> seen;
  const auto look_at = [&](std::uint64_t ms) {
    bench.at(ms, [&] { seen.push_back(state.snapshot()); });
  };
  bench.at(1'500, [&bench] { bench.storage.refuse_open = true; });
  // A notice of a part with a thread of its own, shown by the flow's thread.
  bench.at(1'200, [&state] { state.post_notice("Attenzione: avviso di prova"); });
  look_at(1'000);  // record 1 written
  look_at(2'500);  // record 2 kept
  bench.at(4'000, [&bench] { bench.storage.refuse_open = false; });
  look_at(6'500);  // the port away, the kept record written by a retry
  bench.esc_at(20'000);

  EXPECT_EQ(bench.run(), 0);

  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].port, "COM3");
  EXPECT_EQ(seen[0].records_total, 1u);
  EXPECT_TRUE(seen[0].last_record_local.has_value());
  EXPECT_TRUE(seen[0].port_up);
  EXPECT_TRUE(seen[0].log_writable);
  EXPECT_EQ(seen[1].records_total, 2u);
  EXPECT_FALSE(seen[1].log_writable);
  EXPECT_EQ(seen[1].kept_records, 1u);
  EXPECT_EQ(seen[2].records_total, 2u);
  EXPECT_FALSE(seen[2].port_up);
  EXPECT_TRUE(seen[2].log_writable);
  EXPECT_EQ(seen[2].kept_records, 0u);
  const station::Snapshot end = state.snapshot();
  EXPECT_EQ(end.records_total, 3u);
  EXPECT_TRUE(end.port_up);
  EXPECT_GT(end.change, seen[2].change);
  const std::vector<std::string> shown = bench.shown_after_answers();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Attenzione: avviso di prova"), shown.end());
  EXPECT_FALSE(state.notices_waiting());

  // The window's title followed it, a second apart at most once.
  const std::vector<std::string>& titles = bench.screen_device.titles;
  const auto titled = [&](const std::string& text) {
    return std::find(titles.begin(), titles.end(), text) != titles.end();
  };
  EXPECT_TRUE(titled("Crea_log_PM10 COM3: 1 dato, ultimo alle 00:00:00"));
  EXPECT_TRUE(
      titled("Crea_log_PM10 COM3: 2 dati, ultimo alle 00:00:00 - ATTENZIONE: 1 dato in memoria"));
  EXPECT_TRUE(titled(
      "Crea_log_PM10 COM3: 2 dati, ultimo alle 00:00:00 - ATTENZIONE: porta non disponibile"));
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(titles.back(), "Crea_log_PM10 COM3: 3 dati, ultimo alle 00:00:00");
  EXPECT_LE(titles.size(), 20u);  // about one a second over the run's 20 s, not one per look
}

}  // namespace
}  // namespace logger

namespace logger {
namespace {

// What a display other than the screen (the streams of --no-screen) is told.
struct RecordingDisplay final : Display {
  void clear() override { screen.emplace_back("<clear>"); }
  void screen_line(std::string_view line) override { screen.emplace_back(line); }
  void screen_text(std::string_view text) override { screen.back() += text; }
  void record(std::string_view line) override { records.emplace_back(line); }
  void notice(std::string_view line) override { notices.emplace_back(line); }
  std::vector<std::string> screen, records, notices;
};

// A display main picks gets the records as logged and every notice, each
// told apart from what only a screen shows; the console is left alone.
TEST(ProgramFlow, AnotherDisplayTellsRecordsFromNoticesFromScreenText) {
  FlowBench bench;
  RecordingDisplay display;
  bench.parts.display = &display;
  bench.parts.start_notice = "Attenzione: il log air-voltage.log viene scritto in /";
  bench.line.send("42\r\n4").go_away(3'000);
  bench.line.send("5\r\n").pause(60'000);
  bench.esc_at(10'000);

  EXPECT_EQ(bench.run(), 0);

  EXPECT_EQ(display.records, (std::vector<std::string>{record("42.00"), record("5.00")}));
  EXPECT_EQ(display.notices, (std::vector<std::string>{*bench.parts.start_notice,
                                                       port_unavailable_notice(kPort, {"", 22}),
                                                       port_available_notice(kPort)}));
  ASSERT_EQ(display.screen.size(), 7u);
  EXPECT_EQ(display.screen[0], "<clear>");
  EXPECT_EQ(display.screen[5], "Inserire il numero della porta seriale: 3");
  EXPECT_EQ(display.screen[6],
            "Inserire 0 per accodare al vecchio Log, 1 per crearne uno nuovo: 0");
  EXPECT_TRUE(bench.shown().empty());
  EXPECT_EQ(bench.storage.content, record("42.00") + "\r\n" + record("5.00") + "\r\n");
}

}  // namespace
}  // namespace logger
