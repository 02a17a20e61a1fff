// The process's terminal on POSIX systems: the controlling terminal
// /dev/tty in raw mode, put back as it was found when the program ends.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen/terminal.hpp"
#include "console/screen/terminal_device_posix.hpp"
#include "io/write_all_posix.hpp"
#include "signals/program_signals_posix.hpp"

namespace console {
namespace {

constexpr std::string_view kResetAndShowCursor = "\x1b[0m\x1b[?25h";

// All a signal handler's restore needs, in static storage: written only
// while `raw` is false, before raw mode is switched on.
struct SignalRecord {
  int fd = -1;
  struct termios saved_modes {};
  std::atomic<bool> raw{false};
  std::atomic<bool> resized{false};
  std::atomic<bool> continued{false};
  std::atomic<bool> title_pushed{false};  // the terminal's own title is on its stack
};
static_assert(std::atomic<bool>::is_always_lock_free);
constinit SignalRecord g_record;

extern "C" void on_window_change(int) { g_record.resized.store(true); }

// Whether standard error is this process's controlling terminal: then the
// reports belong on the screen, through the screen model.
bool stderr_is_the_terminal() {
  if (!::isatty(STDERR_FILENO)) return false;
  const pid_t session = ::tcgetsid(STDERR_FILENO);
  return session != -1 && session == ::getsid(0);
}

// Raw: every key reaches the program as bytes (Ctrl+C, Ctrl+S and the
// quit key included), nothing is echoed or edited, and output goes out
// unchanged. VMIN = 0 and VTIME = 0, so a read never blocks.
struct termios raw_modes(struct termios modes) {
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  return modes;
}

class PosixTerminal final : public Terminal {
 public:
  PosixTerminal(int fd, std::size_t cooked_bytes, ScreenSize size)
      : fd_(fd),
        cooked_bytes_(cooked_bytes),
        device_(
            fd, size, stderr_is_the_terminal(), g_record.resized, [this] { lost(); },
            &g_record.title_pushed),
        console_(device_, Screen(size.rows, size.cols)) {
    struct sigaction action {};
    action.sa_handler = on_window_change;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &action, &old_winch_);
    io::write_all(fd_, kResetAndShowCursor);
    console_.show();
  }
  ~PosixTerminal() override {
    restore();
    g_record.fd = -1;
    ::close(fd_);
  }

  Console& console() override { return console_; }
  std::intptr_t input_handle() const override { return fd_; }
  std::size_t cooked_bytes() const override { return cooked_bytes_; }

  void restore() override {
    // No handled signal may cut in: its handler would find the terminal
    // half restored. Held off until the terminal is back; one that came
    // meanwhile is handled after, and finds nothing left to do.
    const sigset_t handled = signals::handled_signals();
    sigset_t before{};
    ::pthread_sigmask(SIG_BLOCK, &handled, &before);
    if (g_record.raw.load()) {
      catch_up();
      ::sigaction(SIGWINCH, &old_winch_, nullptr);
      if (!device_.lost()) {
        io::write_all(fd_,
                      std::string(kResetAndShowCursor) + std::string(device_.take_title_restore()));
      }
      // At once, not after the output drained: a stalled terminal would
      // hold the end for ever.
      ::tcsetattr(fd_, TCSANOW, &g_record.saved_modes);
      g_record.raw.store(false);  // only once the modes are back
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }

  bool attend() override {
    if (g_record.continued.exchange(false) && !lost_) take_back();
    return !away_ && !lost_;
  }

  void lost() override {
    if (lost_) return;
    lost_ = true;
    ::raise(SIGHUP);  // blocked while the program works: the next wait takes it
  }

 private:
  // After a stop: the modes again (the shell left its own), the colours and
  // the cursor, and the whole screen, since anything may be on it now. Not
  // while the job runs in the background: the terminal is the shell's.
  void take_back() {
    away_ = ::tcgetpgrp(fd_) != ::getpgrp();
    device_.hold(away_);
    if (away_) return;
    g_record.raw.store(true);
    ::tcsetattr(fd_, TCSANOW, &raw_modes_);
    io::write_all(fd_, kResetAndShowCursor);
    device_.redraw_all();
    console_.show();
    device_.retitle();  // the stop's restore gave the terminal its own title back
  }

  // The last showing, given a short while to go out to a terminal that
  // is slow to take it; a stalled one is not waited for.
  void catch_up() {
    console_.show();
    for (int turn = 0; turn < kCatchUpTurns && device_.behind(); ++turn) {
      pollfd writable{fd_, POLLOUT, 0};
      if (::poll(&writable, 1, kCatchUpTurnMs) <= 0) return;
      console_.show();
    }
  }

  static constexpr int kCatchUpTurns = 10;
  static constexpr int kCatchUpTurnMs = 50;

  int fd_;
  std::size_t cooked_bytes_;
  posix::TerminalDevice device_;
  Console console_;
  struct sigaction old_winch_ {};
  struct termios raw_modes_ = raw_modes(g_record.saved_modes);
  bool lost_ = false;
  bool away_ = false;  // a background job: the terminal is not read or drawn on
};

std::unique_ptr<Terminal> fail(ConsoleFailure failure) {
  io::write_all(STDERR_FILENO, console_failure_report(failure));
  return nullptr;
}

}  // namespace

std::unique_ptr<Terminal> open_terminal() {
  if (g_record.fd >= 0) return nullptr;  // one terminal at a time
  // Non-blocking: a terminal that stops taking output (a stalled
  // connection) never holds up the program.
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(ConsoleFailure::kAllocate);
  struct termios modes {};
  if (::tcgetattr(fd, &modes) != 0) {
    ::close(fd);
    return fail(ConsoleFailure::kAllocate);
  }
  g_record.saved_modes = modes;
  g_record.fd = fd;
  int cooked = 0;  // in line mode the count covers whole lines only
  if (::ioctl(fd, FIONREAD, &cooked) != 0 || cooked < 0) cooked = 0;
  g_record.raw.store(true);
  const struct termios raw = raw_modes(modes);
  ::tcsetattr(fd, TCSANOW, &raw);
  const ScreenSize size = posix::window_size(fd).value_or(ScreenSize{24, 80});
  return std::make_unique<PosixTerminal>(fd, static_cast<std::size_t>(cooked), size);
}

void note_terminal_continued() { g_record.continued.store(true); }

void restore_terminal_from_signal() {
  if (!g_record.raw.exchange(false)) return;
  const int saved_errno = errno;
  io::write_all(g_record.fd, kResetAndShowCursor);
  if (g_record.title_pushed.exchange(false)) io::write_all(g_record.fd, posix::kTitlePop);
  ::tcsetattr(g_record.fd, TCSANOW, &g_record.saved_modes);
  errno = saved_errno;
}

}  // namespace console
