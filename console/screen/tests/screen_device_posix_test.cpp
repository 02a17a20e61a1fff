// The terminal back end on a real pty that a child process takes as its
// controlling terminal (the terminal is /dev/tty, never stdin).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "console/screen/console.hpp"
#include "console/screen/terminal.hpp"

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

}  // namespace
}  // namespace console
