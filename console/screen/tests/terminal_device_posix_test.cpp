// The terminal's screen device on a pty whose other end nobody reads (a
// stalled connection): a showing never waits for the terminal, and once the
// terminal takes output again the whole screen, as it is by then, goes out.

#include "console/screen/terminal_device_posix.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "console/screen/console.hpp"

namespace console {
namespace {

// What the terminal was sent, taken from the pty's other end.
std::string drain(int master) {
  std::string got;
  char buffer[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) return got;
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) return got;
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

TEST(StalledTerminal, ShowingsNeverWaitAndTheWholeScreenGoesOutOnceItDrains) {
  int master = -1;
  int slave = -1;
  struct winsize size {};
  size.ws_row = 5;
  size.ws_col = 20;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) GTEST_SKIP() << "no pty";
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  ::fcntl(slave, F_SETFL, ::fcntl(slave, F_GETFL) | O_NONBLOCK);
  std::atomic<bool> resized{false};
  int lost = 0;
  posix::TerminalDevice device(slave, ScreenSize{5, 20}, false, resized, [&lost] { ++lost; });
  Console console(device, Screen(5, 20));

  // Until the terminal takes no more, then on: each showing returns.
  int lines = 0;
  while (!device.behind() && lines < 200000) console.line_output("riga " + std::to_string(++lines));
  ASSERT_TRUE(device.behind());
  for (int i = 0; i < 100; ++i) console.line_output("riga " + std::to_string(++lines));
  EXPECT_TRUE(device.behind());

  std::string after;
  for (int turn = 0; turn < 20 && device.behind(); ++turn) {
    drain(master);
    console.show();  // nothing new: the device catches up
    after = drain(master);
  }
  EXPECT_FALSE(device.behind());
  EXPECT_EQ(lost, 0);
  // The last showing draws every row from the top left: the latest lines.
  const std::size_t home = after.rfind("\x1b[1;1H");
  ASSERT_NE(home, std::string::npos);
  for (int line = lines - 3; line <= lines; ++line) {
    EXPECT_NE(after.find("riga " + std::to_string(line), home), std::string::npos) << line;
  }
  ::close(master);
  ::close(slave);
}

}  // namespace
}  // namespace console
