// The screen device of a POSIX terminal.

#include "console/screen/terminal_device_posix.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "console/screen/cp437.hpp"
#include "io/write_all_posix.hpp"
#include "values/decimal_digits.hpp"

namespace console::posix {
namespace {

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

}  // namespace

TerminalDevice::TerminalDevice(int fd, ScreenSize size, bool errors_to_screen,
                               std::atomic<bool>& resized, std::function<void()> on_lost,
                               std::atomic<bool>* title_pushed)
    : fd_(fd),
      size_(size),
      errors_to_screen_(errors_to_screen),
      resized_(resized),
      on_lost_(std::move(on_lost)),
      title_pushed_(title_pushed != nullptr ? *title_pushed : own_title_pushed_) {}

void TerminalDevice::show(const Screen& screen, const Damage& damage) {
  if (lost_) return;
  if (held_) {
    repaint_ = true;
    return;
  }
  if (sent_ < out_.size()) {
    // An earlier showing is still going out: it is finished first, so that
    // no sequence is cut, and then the screen is drawn whole.
    repaint_ = true;
    if (!send()) return;
  }
  out_.clear();
  sent_ = 0;
  out_ += pending_title_;
  pending_title_.clear();
  if (repaint_) {
    repaint_ = false;
    draw_all(screen);
  } else {
    draw(screen, damage);
  }
  if (!send()) repaint_ = true;
}

void TerminalDevice::draw(const Screen& screen, const Damage& damage) {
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
    if (!span.empty()) draw_cells(screen, r, span);
  }
  move_to(screen.cursor_row(), screen.cursor_col());
}

void TerminalDevice::draw_all(const Screen& screen) {
  forget_state();
  for (int r = 0; r < screen.rows(); ++r) draw_cells(screen, r, Span{0, screen.cols() - 1});
  move_to(screen.cursor_row(), screen.cursor_col());
}

void TerminalDevice::draw_cells(const Screen& screen, int r, Span span) {
  if (r < 0 || r >= screen.rows()) return;
  span.first = std::max(span.first, 0);
  span.last = std::min(span.last, screen.cols() - 1);
  if (span.empty()) return;
  move_to(r, span.first);
  // The characters are gathered in a block and appended a block at a
  // time: appending byte by byte checked the string's room per byte.
  char block[256];
  std::size_t used = 0;
  const Cell* const cells = screen.row_cells(r);
  for (int c = span.first; c <= span.last; ++c) {
    const Cell cell = cells[c];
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

void TerminalDevice::set_title(std::string_view title) {
  title_.clear();
  for (const char c : title) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) title_ += c;  // no control may end the title early
  }
  if (lost_ || held_) return;  // held: retitle() sets it when the terminal is ours again
  std::string sequence;
  // The terminal's own title is kept first, once: the restore pops it.
  if (!title_pushed_.exchange(true) || pending_title_.starts_with(kTitlePush))
    sequence = kTitlePush;
  sequence += "\x1b]2;" + title_ + "\x07";
  if (sent_ < out_.size() || join_titles_) {
    pending_title_ = std::move(sequence);  // goes first with the next showing
    return;
  }
  out_ = std::move(sequence);
  sent_ = 0;
  (void)send();  // what the terminal does not take now goes out before the next showing
}

void TerminalDevice::join_titles_to_next_showing(bool on) {
  join_titles_ = on;
  // A title no showing took goes out now, unless a showing is still going
  // out: then it goes first with the next one, as any title does then.
  if (on || pending_title_.empty() || lost_ || held_ || sent_ < out_.size()) return;
  out_ = std::move(pending_title_);
  pending_title_.clear();
  sent_ = 0;
  (void)send();
}

std::string_view TerminalDevice::take_title_restore() {
  pending_title_.clear();
  return title_pushed_.exchange(false) ? kTitlePop : "";
}

void TerminalDevice::retitle() {
  if (!title_.empty()) set_title(std::string(title_));
}

bool TerminalDevice::send() {
  while (sent_ < out_.size()) {
    const ssize_t n = ::write(fd_, out_.data() + sent_, out_.size() - sent_);
    if (n > 0) {
      sent_ += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return false;  // the terminal takes no more now: the rest waits
    } else {
      lose();
      return false;
    }
  }
  return true;
}

void TerminalDevice::lose() {
  if (lost_) return;
  lost_ = true;
  out_.clear();
  sent_ = 0;
  if (on_lost_) on_lost_();
}

void TerminalDevice::redraw_all() {
  repaint_ = true;
  forget_state();
}

void TerminalDevice::bell() {
  // A tone after the text it follows, or none: never one that comes late.
  if (lost_ || held_ || behind()) return;
  const ssize_t n = ::write(fd_, "\a", 1);
  if (n < 0 && errno == EIO) lose();
}

std::optional<ScreenSize> TerminalDevice::resized() {
  if (!resized_.exchange(false)) return std::nullopt;
  if (const auto size = window_size(fd_)) size_ = *size;
  forget_state();
  return size_;
}

void TerminalDevice::write_error_stream(std::string_view bytes) {
  io::write_all(STDERR_FILENO, bytes);
}

void TerminalDevice::forget_state() {
  row_ = col_ = -1;
  attr_ = -1;
}

void TerminalDevice::move_to(int row, int col) {
  if (row == row_ && col == col_) return;
  if (row == row_ && col == 0 && col_ >= 0) {
    out_ += '\r';
  } else {
    out_ += "\x1b[";
    values::append_whole(out_, static_cast<unsigned>(row + 1));
    out_ += ';';
    values::append_whole(out_, static_cast<unsigned>(col + 1));
    out_ += 'H';
  }
  row_ = row;
  col_ = col;
}

void TerminalDevice::set_attr(std::uint8_t attr) {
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
  values::append_whole(out_, static_cast<unsigned>(((fg & 8) ? 90 : 30) + ansi_colour(fg & 7)));
  out_ += ';';
  values::append_whole(out_, static_cast<unsigned>(((bg & 8) ? 100 : 40) + ansi_colour(bg & 7)));
  out_ += 'm';
}

std::optional<ScreenSize> window_size(int fd) {
  struct winsize ws {};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return std::nullopt;
  return ScreenSize{ws.ws_row, ws.ws_col};
}

}  // namespace console::posix
