// The console on a POSIX terminal: the controlling terminal /dev/tty, in raw
// mode, driven by the escape sequences every emulator understands.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <optional>
#include <string>

#include "console/screen/console.hpp"
#include "console/screen/cp437.hpp"
#include "console/screen/screen_device.hpp"
#include "console/screen/terminal_posix.hpp"

namespace console {
namespace {

// What restore_console_from_signal() needs lives in static storage and is
// written only before raw mode is switched on.
int g_fd = -1;
std::size_t g_cooked_bytes = 0;
struct termios g_saved_modes;
std::atomic<bool> g_raw{false};
std::atomic<bool> g_resized{false};
static_assert(std::atomic<bool>::is_always_lock_free);
struct sigaction g_old_winch;

constexpr char kResetAndShowCursor[] = "\x1b[0m\x1b[?25h";

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a terminal that went away: nothing to be done
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void on_window_change(int) { g_resized.store(true); }

std::optional<ScreenSize> window_size(int fd) {
  struct winsize ws {};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return std::nullopt;
  return ScreenSize{ws.ws_row, ws.ws_col};
}

// The console's palette has blue in bit 0 and red in bit 2; ANSI the reverse.
int ansi_colour(int console_colour) {
  return ((console_colour & 1) << 2) | (console_colour & 2) | ((console_colour & 4) >> 2);
}

// A cell's character as the terminal may receive it: never a control
// character, never half a surrogate pair.
char32_t printable(char16_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return ch;  // nearly every cell: tested first
  if (ch < 0x20) return cp437_to_unicode(static_cast<std::uint8_t>(ch));
  if (ch == 0x7F) return cp437_to_unicode(0x7F);
  if ((ch >= 0x80 && ch < 0xA0) || (ch >= 0xD800 && ch <= 0xDFFF)) return U'\uFFFD';
  return ch;
}

// The decimal digits of a number >= 0 in an escape sequence; a formatting
// call cost more than the rest of a cursor move.
void append_decimal(std::string& out, int value) {
  char digits[10];
  std::size_t start = sizeof digits;
  do {
    digits[--start] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  out.append(digits + start, sizeof digits - start);
}

// Writes the UTF-8 form of a character of the Basic Multilingual Plane at
// `out` (room for 3 bytes) and gives its length.
std::size_t put_utf8(char* out, char32_t ch) {
  if (ch < 0x80) {
    out[0] = static_cast<char>(ch);
    return 1;
  }
  if (ch < 0x800) {
    out[0] = static_cast<char>(0xC0 | (ch >> 6));
    out[1] = static_cast<char>(0x80 | (ch & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (ch >> 12));
  out[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (ch & 0x3F));
  return 3;
}

class TerminalDevice final : public ScreenDevice {
 public:
  TerminalDevice(int fd, ScreenSize size, bool errors_to_screen)
      : fd_(fd), size_(size), errors_to_screen_(errors_to_screen) {}

  void show(const Screen& screen, const Damage& damage) override {
    out_.clear();
    const int last_row = screen.rows() - 1;
    if (damage.all) forget_state();
    if (damage.scroll > 0) {
      // The terminal's own scrolling: line feeds on the last row move every
      // row up and give blank rows in the colours in force, the defaults.
      set_attr(kStandardAttr);
      if (row_ == last_row && col_ >= 0) {
        out_ += '\r';
      } else {
        move_to(last_row, 0);
      }
      out_.append(static_cast<std::size_t>(damage.scroll), '\n');
      row_ = last_row;
      col_ = 0;
    }
    for (int r = damage.top; r <= damage.bottom; ++r) {
      const Span span = screen.dirty_span(r);
      if (span.empty()) continue;
      move_to(r, span.first);
      // The characters are gathered in a block and appended a block at a
      // time: appending byte by byte checked the string's room per byte.
      char block[256];
      std::size_t used = 0;
      for (int c = span.first; c <= span.last; ++c) {
        const Cell cell = screen.cell(r, c);
        if (cell.attr != attr_) {
          out_.append(block, used);
          used = 0;
          set_attr(cell.attr);
        }
        used += put_utf8(block + used, printable(cell.ch));
        if (used > sizeof block - 3) {
          out_.append(block, used);
          used = 0;
        }
      }
      out_.append(block, used);
      col_ = span.last + 1;
      if (col_ >= screen.cols()) row_ = col_ = -1;  // the terminal waits to wrap: unknown
    }
    move_to(screen.cursor_row(), screen.cursor_col());
    write_all(fd_, out_.data(), out_.size());
  }

  void bell() override { write_all(fd_, "\a", 1); }

  std::optional<ScreenSize> resized() override {
    if (!g_resized.exchange(false)) return std::nullopt;
    if (const auto size = window_size(fd_)) size_ = *size;
    forget_state();
    return size_;
  }

  bool error_stream_is_console() override { return errors_to_screen_; }

  void write_error_stream(std::string_view bytes) override {
    write_all(STDERR_FILENO, bytes.data(), bytes.size());
  }

  ScreenSize size() const { return size_; }

 private:
  void forget_state() {
    row_ = col_ = -1;
    attr_ = -1;
  }

  void move_to(int row, int col) {
    if (row == row_ && col == col_) return;
    if (row == row_ && col == 0 && col_ >= 0) {
      out_ += '\r';
    } else {
      out_ += "\x1b[";
      append_decimal(out_, row + 1);
      out_ += ';';
      append_decimal(out_, col + 1);
      out_ += 'H';
    }
    row_ = row;
    col_ = col;
  }

  void set_attr(std::uint8_t attr) {
    if (attr == attr_) return;
    attr_ = attr;
    if (attr == kStandardAttr) {
      // Light grey on black is the terminal's own default colours, so the
      // program looks right on light and dark terminals alike.
      out_ += "\x1b[0m";
      return;
    }
    const int fg = attr & 0x0F;
    const int bg = attr >> 4;
    out_ += "\x1b[";
    append_decimal(out_, ((fg & 8) ? 90 : 30) + ansi_colour(fg & 7));
    out_ += ';';
    append_decimal(out_, ((bg & 8) ? 100 : 40) + ansi_colour(bg & 7));
    out_ += 'm';
  }

  int fd_;
  ScreenSize size_;
  bool errors_to_screen_;
  std::string out_;  // one showing, sent with one write
  int row_ = -1;     // where the terminal's cursor is, -1 when not known
  int col_ = -1;
  int attr_ = -1;  // the colours in force on the terminal, -1 when not known
};

std::optional<TerminalDevice> g_device;
std::optional<Console> g_console;

// Whether standard error is this process's controlling terminal: then the
// reports belong on the screen, through the screen model.
bool stderr_is_the_terminal() {
  if (!::isatty(STDERR_FILENO)) return false;
  const pid_t session = ::tcgetsid(STDERR_FILENO);
  return session != -1 && session == ::getsid(0);
}

Console* fail(ConsoleFailure failure) {
  const std::string report = console_failure_report(failure);
  write_all(STDERR_FILENO, report.data(), report.size());
  return nullptr;
}

}  // namespace

int terminal_fd() { return g_fd; }

std::size_t terminal_cooked_bytes() { return g_cooked_bytes; }

Console* setup_console() {
  if (g_console) return &*g_console;
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail(ConsoleFailure::kAllocate);
  struct termios modes {};
  if (::tcgetattr(fd, &modes) != 0) {
    ::close(fd);
    return fail(ConsoleFailure::kAllocate);
  }
  g_saved_modes = modes;
  g_fd = fd;

  // Raw: every key reaches the program as bytes (Ctrl+C, Ctrl+S and the
  // quit key included), nothing is echoed or edited, and output goes out unchanged.
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  g_raw.store(true);
  int cooked = 0;  // in line mode the count covers whole lines only
  if (::ioctl(fd, FIONREAD, &cooked) == 0 && cooked > 0) {
    g_cooked_bytes = static_cast<std::size_t>(cooked);
  }
  ::tcsetattr(fd, TCSANOW, &modes);

  struct sigaction action {};
  action.sa_handler = on_window_change;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGWINCH, &action, &g_old_winch);

  const ScreenSize size = window_size(fd).value_or(ScreenSize{24, 80});
  g_device.emplace(fd, size, stderr_is_the_terminal());
  write_all(fd, kResetAndShowCursor, sizeof kResetAndShowCursor - 1);
  g_console.emplace(*g_device, Screen(size.rows, size.cols));
  g_console->show();
  return &*g_console;
}

void restore_console() {
  if (!g_console) return;
  // No ending signal may cut in: its handler would find the terminal
  // half restored. Blocked until the terminal is back; a signal that came
  // meanwhile is handled right after, and finds nothing left to do.
  sigset_t ending{};
  sigset_t before{};
  sigemptyset(&ending);
  for (int signal_number : {SIGHUP, SIGINT, SIGTERM, SIGQUIT}) sigaddset(&ending, signal_number);
  ::pthread_sigmask(SIG_BLOCK, &ending, &before);
  if (g_raw.load()) {
    g_console->show();
    ::sigaction(SIGWINCH, &g_old_winch, nullptr);
    write_all(g_fd, kResetAndShowCursor, sizeof kResetAndShowCursor - 1);
    ::tcsetattr(g_fd, TCSADRAIN, &g_saved_modes);
    g_raw.store(false);  // only once the modes are back
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void restore_console_from_signal() {
  if (!g_raw.exchange(false)) return;
  const int saved_errno = errno;
  write_all(g_fd, kResetAndShowCursor, sizeof kResetAndShowCursor - 1);
  ::tcsetattr(g_fd, TCSANOW, &g_saved_modes);
  errno = saved_errno;
}

}  // namespace console
