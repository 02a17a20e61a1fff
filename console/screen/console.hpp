#pragma once
// The program's console: clear screen, set cursor, console write, line
// output and error stream output on a Screen, each shown on the device
// before it returns (the device is the Terminal's, terminal.hpp).

#include <string>
#include <string_view>

#include "console/screen/screen.hpp"
#include "console/screen/screen_device.hpp"

namespace console {

class Console {
 public:
  // Works on `device`, starting from `screen` (what the console showed at
  // set-up). Whether error stream output goes to the screen is asked of the
  // device here, once.
  Console(ScreenDevice& device, Screen screen);

  void clear_screen();
  void set_cursor(int row, int col);
  // Console write: the bytes at the cursor; a bell sounds once the text
  // before it is shown.
  void write(std::string_view text);
  // CR LF, then the text: every line starts on a new row.
  void line_output(std::string_view text);
  // A line end when the cursor is not at the start of a row, so that what
  // follows the program (a shell's prompt) starts on a fresh line.
  void end_on_fresh_line();
  // On the screen when standard error is the console, else the bytes
  // unchanged to standard error and the screen is not touched.
  void error_output(std::string_view text);

  // For drawing over the screen (the error box): change cells with
  // screen().put() / set_cursor(), then call show().
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  bool errors_to_screen() const { return errors_to_screen_; }
  // Whether anything went out by error stream output (a report).
  bool reported() const { return reported_; }

  // Sends the changes since the last showing to the device; also takes a
  // new device size (terminal resize), and lets a device that fell behind
  // (a stalled terminal) catch up. Sends nothing when nothing changed and
  // nothing is owed, so it is cheap to call after every wait.
  void show();

  // The window's title (ScreenDevice::set_title).
  void set_title(std::string_view title) { device_.set_title(title); }
  // ScreenDevice::join_titles_to_next_showing.
  void join_titles_to_next_showing(bool on) { device_.join_titles_to_next_showing(on); }

 private:
  // A resized device is taken before anything is laid out on the screen,
  // once per operation (on Windows the size is a call to the console).
  void take_resize();
  // The text at the cursor, shown.
  void put(std::string_view text);
  // Sends the changes since the last showing to the device.
  void present();

  ScreenDevice& device_;
  Screen screen_;
  bool errors_to_screen_;
  bool reported_ = false;
};

// Which console could not be opened at start-up.
enum class ConsoleFailure { kAllocate, kOutput, kInput };

// The start-up failure report, byte for byte: CR LF, "Unrecoverable error
// 10001: ", the text of the failure, CR LF.
std::string console_failure_report(ConsoleFailure failure);

}  // namespace console
