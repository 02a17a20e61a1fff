// The POSIX input back end on a real pty: bytes written to the master side
// come out of the device as keys, however the writes split them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "console/keyboard/input_device_posix.hpp"
#include "console/keyboard/keys.hpp"
#include "console/keyboard/tests/keyboard_fakes.hpp"

namespace console {
namespace {

class PtyInput : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
      GTEST_SKIP() << "no pty available";
    }
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(slave_, TCSANOW, &raw);
    device.emplace(slave_, clock);
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }

  void send(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // Bounded wait until the bytes have reached the slave side.
    pollfd p{slave_, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 2000), 1);
  }
  // Every key the device gives now.
  std::vector<int> keys_now() {
    std::vector<int> got;
    while (auto e = device->next_event()) got.push_back(e->is_key() ? e->key : -1);
    return got;
  }

  int master_ = -1;
  int slave_ = -1;
  FakeClock clock;
  std::optional<TerminalInputDevice> device;  // on the pty, made by SetUp
};

TEST_F(PtyInput, DecodesWhatTheTerminalSends) {
  send(
      "1\x7f\xc3\xa9\x1b[D\x1b"
      "c\r");
  EXPECT_EQ(keys_now(),
            (std::vector<int>{'1', keys::backspace, 0x82, keys::left, keys::alt_c, keys::enter}));
  EXPECT_FALSE(device->next_event().has_value());
}

TEST_F(PtyInput, ASplitSequenceDecodesAsOneAndALoneEscWaitsItsTime) {
  EXPECT_EQ(device->wait_handle(), slave_);  // what the acquisition's wait watches
  send("\x1b");
  EXPECT_TRUE(keys_now().empty());
  EXPECT_EQ(device->due_in_ms(), TerminalKeyDecoder::escape_wait_ms);
  clock.now += 10;
  send("[D");
  EXPECT_EQ(keys_now(), std::vector<int>{keys::left});
  EXPECT_EQ(device->due_in_ms(), std::nullopt);
  send("\x1b");
  EXPECT_TRUE(keys_now().empty());
  clock.now += TerminalKeyDecoder::escape_wait_ms;
  EXPECT_EQ(device->due_in_ms(), 0u);  // a wait ends at once to complete it
  EXPECT_EQ(keys_now(), std::vector<int>{keys::escape});
}

// Keys typed before the program made its terminal raw went through line
// editing, which turned each Enter into a line feed. They are still Enter;
// a line feed typed afterwards is Ctrl+J.
TEST(PtyTypedAhead, EnterTypedWhileTheTerminalEditedLinesIsStillEnter) {
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
    GTEST_SKIP() << "no pty available";
  termios modes{};
  ::tcgetattr(slave, &modes);
  modes.c_iflag |= ICRNL;
  modes.c_lflag |= ICANON;
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ::tcsetattr(slave, TCSANOW, &modes);
  ASSERT_EQ(::write(master, "1\r2\r", 4), 4);
  pollfd p{slave, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 2000), 1);
  int cooked = 0;
  ASSERT_EQ(::ioctl(slave, FIONREAD, &cooked), 0);
  ::cfmakeraw(&modes);
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  ::tcsetattr(slave, TCSANOW, &modes);
  ASSERT_EQ(::write(master, "3\n", 2), 2);
  ASSERT_EQ(::poll(&p, 1, 2000), 1);

  FakeClock clock;
  TerminalInputDevice device{slave, clock, static_cast<std::size_t>(cooked)};
  std::vector<int> got;
  while (auto e = device.next_event()) got.push_back(e->is_key() ? e->key : -1);
  EXPECT_EQ(got, (std::vector<int>{'1', keys::enter, '2', keys::enter, '3', keys::ctrl_enter}));
  ::close(master);
  ::close(slave);
}

// A terminal that hung up stays ready for ever: read on, it would turn
// every wait into a busy loop.
TEST_F(PtyInput, AHungUpTerminalIsReportedOnceAndNoLongerWatched) {
  int lost = 0;
  TerminalInputDevice watched{slave_, clock, 0, [&lost] { ++lost; }};
  EXPECT_FALSE(watched.next_event().has_value());
  EXPECT_EQ(lost, 0);
  ::close(master_);  // the hang-up
  master_ = -1;
  EXPECT_FALSE(watched.next_event().has_value());
  EXPECT_FALSE(watched.next_event().has_value());
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(watched.wait_handle(), -1);
}

TEST_F(PtyInput, NoTerminalGivesNothing) {
  TerminalInputDevice closed{-1, clock};
  EXPECT_FALSE(closed.next_event().has_value());
}

}  // namespace
}  // namespace console
