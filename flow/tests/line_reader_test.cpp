// The line reader against a scripted serial line and a fake clock.

#include "flow/line_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/port_notices.hpp"
#include "line_reader_fake_clock.hpp"
#include "serial_fake.hpp"

namespace logger {
namespace {

using testing::FakeClock;
using testing::FakeSerialLine;

constexpr std::int32_t kPort = 3;

// Records what the reader tells its caller; stops it after a bounded amount
// of (fake) time, so that no test can hang.
class RecordingEvents final : public ReaderEvents {
 public:
  explicit RecordingEvents(FakeClock& clock, std::uint64_t stop_after_ms = 60'000)
      : stop_after_ms(stop_after_ms), clock_(clock) {}

  bool should_stop() override {
    ++stop_checks;
    return clock_.elapsed >= stop_after_ms;
  }
  void notice(std::string_view line) override { notices.emplace_back(line); }
  void statement(int number) override { statements.push_back(number); }
  void port_state(bool up) override { port_states.push_back(up); }

  std::uint64_t stop_after_ms;
  std::vector<bool> port_states;
  int stop_checks = 0;
  std::vector<std::string> notices;
  std::vector<int> statements;

 private:
  FakeClock& clock_;
};

class LineReaderTest : public ::testing::Test {
 protected:
  // The port as the program flow leaves it after a good start-up.
  void start_port() {
    ASSERT_TRUE(ports.open(kPort));
    ASSERT_TRUE(ports.init(kPort, setup.settings));
    ASSERT_TRUE(ports.flush(kPort));
  }
  std::optional<values::Number> read() {
    return LEGGEDASERIALE(ports, clock, kPort, setup, events);
  }
  void expect_value(std::int64_t expected) {
    const auto value = read();
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(values::equal(*value, values::Number::of_whole(expected)))
        << value->as_double() << " instead of " << expected;
  }

  FakeClock clock;
  FakeSerialLine line{clock};
  serial::PortTable ports{line};
  ReaderSetup setup;
  RecordingEvents events{clock};
};

TEST_F(LineReaderTest, KeepsOnlyDigitsMinusAndLineEnds) {
  struct Case {
    std::string bytes;
    std::int64_t value;
  };
  const Case cases[] = {
      {"123\r\n", 123},
      {"-45\r\n", -45},
      {"\r\n", 0},
      {"1.5\r\n", 15},
      {"AB 7\r\n", 7},
      {"\rx\n", 0},
      {"1\r2\r\n", 1},
      {"\n\r5\r\n", 5},
      {"+7\r\n", 7},
      {"1 2\r\n", 12},
      {"12.5\r\n", 125},
      {std::string("4\0"
                   "2\r\n",
                   5),
       42},
  };
  start_port();
  for (const Case& c : cases) line.send(c.bytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    expect_value(c.value);
  }
}

TEST_F(LineReaderTest, StopsRightAfterTheLineEnd) {
  start_port();
  line.send("12\r\n34\r\n");
  expect_value(12);
  EXPECT_EQ(line.reads, 1);  // everything waiting in one read; the next line is held
  expect_value(34);
  EXPECT_EQ(line.reads, 1);
}

TEST_F(LineReaderTest, ReportsItsStatementsAsItPassesThem) {
  start_port();
  line.send("x\r\n");
  expect_value(0);
  EXPECT_EQ(events.statements,
            (std::vector<int>{74, 75, 77, 78, 81, 77, 78, 79, 81, 77, 78, 79, 81, 85}));
}

TEST_F(LineReaderTest, ReceiveThatBringsNothingDoesNotRepeatTheLastByte) {
  start_port();
  line.send("4").pause(1500).send("2\r\n").pause(2500).send("-").pause(999).send("7\r\n");
  expect_value(42);
  expect_value(-7);
}

TEST_F(LineReaderTest, OverlongLineIsDroppedButAFinalCarriageReturnSurvives) {
  start_port();
  line.send(std::string(kLineTextBound, '9')).send("12\r\n");
  expect_value(12);

  line.send(std::string(kLineTextBound - 1, '9')).send("\r").send("\n");
  expect_value(0);  // the CR at the bound still pairs with the LF after it
}

TEST_F(LineReaderTest, ABacklogReadInOneGoIsLookedAtOncePerLine) {
  start_port();
  line.send("1\r\n2\r\n3\r\n");
  expect_value(1);
  expect_value(2);
  EXPECT_EQ(line.reads, 1);  // the later lines came with the first read
  EXPECT_EQ(events.stop_checks, 2);
  // A stop asked for between two held lines: the line already received
  // whole still comes, without a wait, and then the reader stops.
  events.stop_after_ms = 0;
  expect_value(3);
  EXPECT_FALSE(read().has_value());
}

TEST_F(LineReaderTest, InstrumentWithTheWrongLineEndNeverEndsALine) {
  start_port();
  for (int i = 0; i < 2000; ++i) line.send("7\n");  // far beyond the bound
  events.stop_after_ms = 10'000;
  EXPECT_FALSE(read().has_value());  // only the stop ends it
  // The keyboard is seen before every read of the port (a silence is a read
  // too), not again for the bytes a read brought along; the last read, after
  // the stop, takes what the port holds without a look.
  EXPECT_EQ(events.stop_checks, line.reads);
}

TEST_F(LineReaderTest, KeysTakenWhileTheReceiveWaitsStopItOrLetItGoOn) {
  // The keys: the first is any key, the second Esc.
  class Keys final : public serial::WaitSource {
   public:
    std::intptr_t handle() override { return -1; }
    bool stop_requested() override { return false; }
    std::optional<std::uint32_t> due_in_ms() override { return std::nullopt; }
    bool take() override { return ++taken == 2; }
    int taken = 0;
  } keys;
  class KeyEvents final : public ReaderEvents {
   public:
    explicit KeyEvents(Keys& keys) : keys_(keys) {}
    bool should_stop() override { return keys_.taken >= 2; }
    void notice(std::string_view) override {}
    serial::WaitSource* wait_source() override { return &keys_; }

   private:
    Keys& keys_;
  } key_events(keys);
  start_port();
  line.send("1").key().send("2\r\n").pause(300).key().pause(5000).send("3\r\n");
  const auto value = LEGGEDASERIALE(ports, clock, kPort, setup, key_events);
  ASSERT_TRUE(value.has_value());
  EXPECT_TRUE(values::equal(*value, values::Number::of_whole(12)));
  const std::uint64_t before = clock.elapsed;
  EXPECT_FALSE(LEGGEDASERIALE(ports, clock, kPort, setup, key_events).has_value());
  EXPECT_EQ(clock.elapsed - before, 300u);  // at the key, not after the limit
  EXPECT_TRUE(clock.sleeps.empty());        // an ended wait is no failure to wait out
}

TEST_F(LineReaderTest, ALossDropsTheLinesOfItsReadAndTheLineAfter) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> values;
  };
  const auto reads = [&](std::initializer_list<const char*> parts, int lost_before) {
    int i = 0;
    for (const char* part : parts) {
      if (i++ == lost_before) line.lose();
      line.send(part).pause(10);
    }
  };
  start_port();
  // "12" was in progress; the read of "34..." reported the loss.
  reads({"12", "34\r\n", "56\r\n", "78\r\n"}, 1);
  expect_value(78);
  reads({"1\r\n", "2", "3\r\n", "4\r\n"}, 1);
  expect_value(1);
  expect_value(4);
  reads({"5\r\n6", "7\r\n", "8\r\n"}, 0);  // the loss can be after the read's last byte
  expect_value(8);
}

// Asked to stop, it still reads what the port holds, without a wait: the
// lines there, one a call, the first ending the line in progress; what comes
// after a pause is not waited for.
TEST_F(LineReaderTest, AskedToStopItReadsOnlyWhatThePortHolds) {
  start_port();
  // "5" comes with a read of its own; the stop comes after it.
  line.send("5").key().send("\r\n6\r\n7").pause(100).send("\r\n");
  events.stop_after_ms = 1;
  expect_value(5);
  expect_value(6);
  EXPECT_FALSE(read().has_value());  // "7" never ended
  EXPECT_LT(clock.elapsed, 100u);
  EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(LineReaderTest, SilentLineCostsOneReceivePerSecond) {
  start_port();
  events.stop_after_ms = 10'000;
  EXPECT_FALSE(read().has_value());
  EXPECT_EQ(line.reads, 10 + 1);      // and one look at the end at what the port holds
  EXPECT_TRUE(clock.sleeps.empty());  // time-outs took their full second already
}

// The system's code the fake line gives for a read of a device gone away;
// the notice of the loss carries it.
const errors::SystemError kLost{"", 22};

TEST_F(LineReaderTest, LostDeviceIsReopenedOnceASecondAndThePartialLineDropped) {
  start_port();
  line.send("12").go_away(3500).send("34\r\n");
  expect_value(34);
  EXPECT_EQ(events.notices, (std::vector<std::string>{port_unavailable_notice(kPort, kLost),
                                                      port_available_notice(kPort)}));
  EXPECT_EQ(events.port_states, (std::vector<bool>{false, true}));
  EXPECT_EQ(line.open_failures, 3);  // at 1 s, 2 s and 3 s after the loss; back at 4 s
  EXPECT_EQ(line.opens, 2);
  EXPECT_EQ(line.closes, 1);
  EXPECT_EQ(line.purges, 2);
  ASSERT_TRUE(line.applied);
  EXPECT_EQ(line.applied->baud, 9600);
  EXPECT_EQ(line.applied->data_bits, 8);
  EXPECT_EQ(line.applied->parity, serial::Parity::none);
  EXPECT_EQ(line.applied->stop_bits, serial::StopBits::one);
  for (std::uint32_t sleep : clock.sleeps) EXPECT_LE(sleep, 1000u);
  EXPECT_GE(clock.elapsed, 4000u);
  EXPECT_LT(clock.elapsed, 5000u);
}

TEST_F(LineReaderTest, PortThatFailedAtStartUpIsRetriedWithoutRepeatingTheNotice) {
  struct Case {
    bool open_fails;  // otherwise init fails
    bool notice_shown;
  };
  for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(std::to_string(c.open_fails) + std::to_string(c.notice_shown));
    FakeClock clock;
    FakeSerialLine line(clock);
    serial::PortTable ports(line);
    RecordingEvents events(clock);
    ReaderSetup setup;
    setup.unavailable_notice_shown = c.notice_shown;
    setup.device = "/dev/serial/by-id/usb-x";  // a port given by its path is named by it
    if (c.open_fails) {
      line.unplug(2500);
      EXPECT_FALSE(ports.open(kPort));
    } else {
      line.fail_init = true;
      ASSERT_TRUE(ports.open(kPort));
      EXPECT_FALSE(ports.init(kPort, setup.settings));
      line.fail_init = false;
    }
    line.send("8\r\n");

    const auto value = LEGGEDASERIALE(ports, clock, kPort, setup, events);
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(values::equal(*value, values::Number::of_whole(8)));
    std::vector<std::string> expected;
    // The fake's failed open gives the system's code 2 (no such device).
    if (!c.notice_shown) expected.push_back(port_unavailable_notice(kPort, {setup.device, 2}));
    expected.push_back(port_available_notice(kPort));
    EXPECT_EQ(events.notices, expected);
    EXPECT_TRUE(ports.entry(kPort)->open);
    for (std::uint32_t sleep : clock.sleeps) EXPECT_LE(sleep, 1000u);
  }
}

TEST_F(LineReaderTest, DeviceThatNeverComesBackIsTriedOnceASecondUntilStopped) {
  start_port();
  line.go_away();
  events.stop_after_ms = 10'000;
  EXPECT_FALSE(read().has_value());
  EXPECT_EQ(events.notices, std::vector<std::string>{port_unavailable_notice(kPort, kLost)});
  EXPECT_GE(line.open_failures, 9);
  EXPECT_LE(line.open_failures, 10);
  EXPECT_LE(events.stop_checks, 12);  // no spinning: about one look per second
}

TEST_F(LineReaderTest, NumberThatNamesNoPortIsAnnouncedOnceAndNeverTried) {
  for (std::int32_t port : {0, -1, 257}) {
    for (bool shown : {false, true}) {
      FakeClock clock;
      RecordingEvents events(clock, 5'000);
      ReaderSetup setup;
      setup.unavailable_notice_shown = shown;
      EXPECT_FALSE(LEGGEDASERIALE(ports, clock, port, setup, events).has_value());
      EXPECT_EQ(events.notices.size(), shown ? 0u : 1u);
      if (!shown) {
        EXPECT_EQ(events.notices.at(0), port_unavailable_notice(port));
      }
      EXPECT_EQ(events.stop_checks, 6);
      EXPECT_EQ(clock.sleeps, std::vector<std::uint32_t>(5, 1000));
    }
  }
  EXPECT_EQ(line.opens + line.open_failures, 0);
}

TEST_F(LineReaderTest, AfterAMinuteWithoutThePortThePortsPresentAreNamedOnce) {
  class PresentEvents final : public ReaderEvents {
   public:
    explicit PresentEvents(FakeClock& clock) : clock_(clock) {}
    bool should_stop() override { return clock_.elapsed >= 150'000; }
    void notice(std::string_view line) override {
      notices.emplace_back(line);
      at.push_back(clock_.elapsed);
    }
    std::optional<std::vector<serial::PresentPort>> ports_present_now() override {
      ++asked;
      return std::vector<serial::PresentPort>{{3, "COM3", {}, false}, {7, "COM7", {}, true}};
    }
    std::vector<std::string> notices;
    std::vector<std::uint64_t> at;
    int asked = 0;

   private:
    FakeClock& clock_;
  } present(clock);
  start_port();
  line.send("1").go_away(90'000).send("2\r\n");
  const auto value = LEGGEDASERIALE(ports, clock, kPort, setup, present);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(present.notices, (std::vector<std::string>{port_unavailable_notice(kPort, kLost),
                                                       "Porte seriali presenti ora: COM3, COM7",
                                                       port_available_notice(kPort)}));
  EXPECT_EQ(present.asked, 1);
  ASSERT_EQ(present.at.size(), 3u);
  EXPECT_GE(present.at[1] - present.at[0], 60'000u);
  EXPECT_LT(present.at[1] - present.at[0], 62'000u);
}

TEST(PortNotices, NameThePort) {
  EXPECT_EQ(port_unavailable_notice(0),
            "Attenzione: porta seriale COM0 non disponibile, nuovo tentativo ogni secondo");
  // The device and the reason go at the end, the text before them unchanged.
  EXPECT_EQ(port_unavailable_notice(97, {"/dev/serial/by-id/usb-x", 0}),
            "Attenzione: porta seriale COM97 non disponibile, nuovo tentativo ogni secondo "
            "(/dev/serial/by-id/usb-x)");
  EXPECT_EQ(port_available_notice(12), "Porta seriale COM12 di nuovo disponibile");
  EXPECT_EQ(present_ports_notice({}), "Porte seriali presenti ora: nessuna");
}

}  // namespace
}  // namespace logger
