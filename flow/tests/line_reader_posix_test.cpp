// The line reader on a real pty, through the real port table and clock.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clocks/system_clock.hpp"
#include "flow/line_reader.hpp"
#include "flow/port_notices.hpp"
#include "serial/tests/pty_pair_posix.hpp"

namespace logger {
namespace {

constexpr std::int32_t kPort = 203;

// Plays the instrument between receives: before_receive runs at every look at
// the keyboard, with its count. Stops the reader after 20 s at the latest.
class PtyEvents final : public ReaderEvents {
 public:
  bool should_stop() override {
    ++looks;
    if (before_receive) before_receive(looks);
    return std::chrono::steady_clock::now() > deadline;
  }
  void notice(std::string_view line) override { notices.emplace_back(line); }

  std::function<void(int)> before_receive;
  int looks = 0;
  std::chrono::steady_clock::time_point deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<std::string> notices;
};

class LineReaderPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pty->ok()) GTEST_SKIP() << "no pty on this system";
    ASSERT_TRUE(ports.open(kPort));
    ASSERT_TRUE(ports.init(kPort, setup.settings));
    ASSERT_TRUE(ports.flush(kPort));
  }
  void TearDown() override { ports.close_all(); }

  std::optional<values::Number> read() {
    return LEGGEDASERIALE(ports, *clock, kPort, setup, events);
  }
  void expect_value(std::int64_t expected) {
    const auto value = read();
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(values::equal(*value, values::Number::of_whole(expected)))
        << value->as_double() << " instead of " << expected;
  }

  std::unique_ptr<serial::testing::PtyPair> pty = std::make_unique<serial::testing::PtyPair>(kPort);
  const std::unique_ptr<values::Clock> clock = clocks::make_system_clock();
  serial::PortTable ports{serial::system_device_opener()};
  ReaderSetup setup;
  PtyEvents events;
};

TEST_F(LineReaderPtyTest, ReadsTheLinesAsTheyCome) {
  ASSERT_TRUE(pty->send("123\r\n-45\r\n\r\n1.5\r\nAB 7\r\n\rx\n1\r2\r\n\n\r5\r\n"));
  for (std::int64_t value : {123, -45, 0, 15, 7, 0, 1, 5}) {
    SCOPED_TRACE(value);
    expect_value(value);
  }
}

TEST_F(LineReaderPtyTest, PauseInsideALineDoesNotDoubleADigit) {
  ASSERT_TRUE(pty->send("4"));
  // Look 1 reads the 4, look 2 waits a second in vain, look 3 reads the rest
  // (the bytes one read brings need no look of their own; the pty may hand
  // the three over in more than one read, each with its look).
  events.before_receive = [this](int look) {
    if (look == 3) pty->send("2\r\n");
  };
  expect_value(42);
  EXPECT_GE(events.looks, 3);
  EXPECT_LE(events.looks, 5);
}

TEST_F(LineReaderPtyTest, LostDeviceIsReopenedAndReadingGoesOn) {
  ASSERT_TRUE(pty->send("12"));
  bool replaced = false;
  events.before_receive = [&](int look) {
    if (look == 3) pty->hang_up();  // the adapter is pulled out after "12"
    if (look == 5) {                // and comes back (COM203 names the new one)
      pty.reset();
      pty = std::make_unique<serial::testing::PtyPair>(kPort);
      replaced = true;
    }
    if (replaced && events.notices.size() == 2) pty->send("34\r\n", false);
  };
  expect_value(34);
  // A pty hung up reads as EIO, as a pulled adapter does.
  EXPECT_EQ(events.notices, (std::vector<std::string>{port_unavailable_notice(kPort, {"", EIO}),
                                                      port_available_notice(kPort)}));
}

}  // namespace
}  // namespace logger
