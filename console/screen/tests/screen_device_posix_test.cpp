// The terminal back end on a real pty that a child process takes as its
// controlling terminal (the terminal is /dev/tty, never stdin).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/screen/console.hpp"
#include "console/screen/terminal.hpp"
#include "console/screen/terminal_device_posix.hpp"

namespace console {
namespace {

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Runs `body` in a child whose controlling terminal is a new pty; returns
// the child's exit status and what the terminal received.
template <typename Body>
std::pair<int, std::string> in_terminal(Body body) {
  int master = -1;
  int slave = -1;
  struct winsize size {};
  size.ws_row = 5;
  size.ws_col = 20;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return {-1, ""};
  const pid_t pid = fork();
  if (pid == 0) {
    ::close(master);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    _exit(body(slave));
  }
  ::close(slave);
  std::string received;
  for (;;) {
    struct pollfd p {
      master, POLLIN, 0
    };
    if (poll(&p, 1, 10000) <= 0) break;
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, received};
}

TEST(TerminalBackEnd, RawWhileSetUpAndTheModesComeBackFromASignalHandlerRestore) {
  const auto [status, received] = in_terminal([](int slave) {
    termios before{};
    tcgetattr(slave, &before);
    const std::unique_ptr<Terminal> terminal = open_terminal();
    if (!terminal) return 10;
    if (open_terminal()) return 13;  // one at a time
    termios raw{};
    tcgetattr(static_cast<int>(terminal->input_handle()), &raw);
    if (raw.c_lflag & (ICANON | ECHO | ISIG) || raw.c_iflag & (IXON | ICRNL)) return 11;
    terminal->console().clear_screen();
    terminal->console().line_output("ok\x1b");
    restore_terminal_from_signal();
    restore_terminal_from_signal();
    terminal->restore();  // after the signal's restore: nothing more to do
    termios after{};
    tcgetattr(slave, &after);
    return same_modes(before, after) ? 0 : 12;
  });
  if (status == -1 && received.empty()) GTEST_SKIP() << "no pty";
  EXPECT_EQ(status, 0);
  // The ESC of the text arrives as its glyph; the restore resets the colours
  // and shows the cursor, once.
  EXPECT_NE(received.find("ok\xe2\x86\x90"), std::string::npos);
  EXPECT_EQ(received.find("ok\x1b"), std::string::npos);
  const std::string restore = "\x1b[0m\x1b[?25h";
  EXPECT_EQ(received.substr(received.size() - restore.size()), restore);
}

// The title is set over the terminal's own, which comes back with the
// restore; no control character of the text reaches the terminal.
TEST(TerminalBackEnd, TheTitleIsPushedSetAndPoppedAtTheRestore) {
  const auto [status, received] = in_terminal([](int) {
    const std::unique_ptr<Terminal> terminal = open_terminal();
    if (!terminal) return 10;
    terminal->console().set_title("COM33: 5 dati\x07\x1b]2;x");
    terminal->console().set_title("COM33: 6 dati");
    terminal->restore();
    terminal->restore();
    return 0;
  });
  if (status == -1 && received.empty()) GTEST_SKIP() << "no pty";
  EXPECT_EQ(status, 0);
  const std::string titles = "\x1b[22;0t\x1b]2;COM33: 5 dati]2;x\x07\x1b]2;COM33: 6 dati\x07";
  const std::size_t set = received.find(titles);
  ASSERT_NE(set, std::string::npos);
  EXPECT_EQ(received.find("\x1b[22;0t", set + 1), std::string::npos);  // pushed once
  const std::size_t popped = received.find("\x1b[23;0t");
  ASSERT_NE(popped, std::string::npos);
  EXPECT_GT(popped, set);
  EXPECT_EQ(received.find("\x1b[23;0t", popped + 1), std::string::npos);  // popped once
}

// A terminal that takes no more output (a stalled connection): the title
// waits and goes out first with the next showing, the push still before it.
TEST(TerminalBackEnd, ATitleForAStalledTerminalGoesFirstWithTheNextShowing) {
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  fcntl(pipe_ends[1], F_SETFL, fcntl(pipe_ends[1], F_GETFL) | O_NONBLOCK);
  fcntl(pipe_ends[0], F_SETFL, fcntl(pipe_ends[0], F_GETFL) | O_NONBLOCK);
  const auto drain = [&] {
    std::string got;
    char buffer[65536];
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  };
  std::atomic<bool> resized{false};
  posix::TerminalDevice device(pipe_ends[1], ScreenSize{50, 200}, false, resized);
  Screen screen(50, 200);
  for (int row = 0; row < 50; ++row) {
    for (int col = 0; col < 200; ++col) screen.put(row, col, Cell{u'x', 0x1F});
  }
  // Showings until the pipe is full and one is left half sent.
  for (int i = 0; i < 1000 && !device.behind(); ++i) device.show(screen, screen.damage());
  ASSERT_TRUE(device.behind());
  device.set_title("COM3: 1 dato");
  drain();
  device.show(screen, Damage{});  // finishes the half-sent showing
  std::string after = drain();
  device.show(screen, Damage{});
  after += drain();
  const std::size_t title = after.find("\x1b[22;0t\x1b]2;COM3: 1 dato\x07");
  ASSERT_NE(title, std::string::npos);
  EXPECT_EQ(device.take_title_restore(), "\x1b[23;0t");
  EXPECT_EQ(device.take_title_restore(), "");
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

// Titles joined to the next showing go out in its write, first; one left
// waiting when the join ends goes out then, alone; without the join a
// title goes out at once. A packet socket keeps each write apart.
TEST(TerminalBackEnd, AJoinedTitleGoesOutInTheNextShowingsWrite) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
  fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  const auto writes = [&] {
    std::vector<std::string> got;
    char buffer[65536];
    for (ssize_t n; (n = ::recv(ends[0], buffer, sizeof buffer, 0)) > 0;) {
      got.emplace_back(buffer, static_cast<std::size_t>(n));
    }
    return got;
  };
  std::atomic<bool> resized{false};
  posix::TerminalDevice device(ends[1], ScreenSize{5, 20}, false, resized);
  Screen screen(5, 20);
  device.set_title("first");  // pushes the terminal's own title first
  ASSERT_EQ(writes(), std::vector<std::string>{"\x1b[22;0t\x1b]2;first\x07"});

  device.join_titles_to_next_showing(true);
  device.set_title("COM3: 1 dato");
  EXPECT_TRUE(writes().empty());
  screen.put(4, 0, Cell{u'7', kStandardAttr});
  device.show(screen, screen.damage());
  const std::vector<std::string> shown = writes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].starts_with("\x1b]2;COM3: 1 dato\x07"));
  EXPECT_NE(shown[0].find('7'), std::string::npos);

  device.set_title("COM3: 2 dati");
  EXPECT_TRUE(writes().empty());
  device.join_titles_to_next_showing(false);
  EXPECT_EQ(writes(), std::vector<std::string>{"\x1b]2;COM3: 2 dati\x07"});
  device.set_title("COM3: 3 dati");
  EXPECT_EQ(writes(), std::vector<std::string>{"\x1b]2;COM3: 3 dati\x07"});
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace console
