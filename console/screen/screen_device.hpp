#pragma once
// The one narrow interface between the portable Console and the real
// console: a Windows console buffer or a POSIX terminal (or a fake in tests).

#include <optional>
#include <string_view>

#include "console/screen/screen.hpp"

namespace console {

struct ScreenSize {
  int rows = 24;
  int cols = 80;
};

class ScreenDevice {
 public:
  virtual ~ScreenDevice() = default;

  // One showing: applies damage.scroll, draws the changed cells of `screen`
  // (all of them when damage.all), then puts the device's cursor on the
  // screen's cursor. Failures are not reported: the screen keeps its content.
  virtual void show(const Screen& screen, const Damage& damage) = 0;
  // Whether the device still owes a showing (a terminal that could not take
  // it all): then the next show() brings it up to date, even with no damage.
  virtual bool behind() const { return false; }
  // A tone (or the terminal's bell), after the text before it is shown.
  virtual void bell() = 0;
  // The device's new size when it changed since the last call (a terminal
  // window was resized), otherwise nullopt.
  virtual std::optional<ScreenSize> resized() = 0;

  // Whether standard error is the console itself; asked once, at set-up.
  virtual bool error_stream_is_console() = 0;
  // The bytes unchanged to standard error (no line-end translation).
  virtual void write_error_stream(std::string_view bytes) = 0;

  // The window's title (printable text; control characters are dropped).
  // The title the window had before the first one comes back when the
  // terminal is restored. A device without a title ignores it.
  virtual void set_title(std::string_view title) { (void)title; }
  // While on, a title set waits for the next showing and goes out in its
  // write (one write where there were two); turned off, a title still
  // waiting goes out at once. The flow holds titles in the pause that comes
  // right before a record's line.
  virtual void join_titles_to_next_showing(bool on) { (void)on; }
};

}  // namespace console
