#pragma once
// The screen device of a POSIX terminal: the changes of the screen model as
// the escape sequences every emulator understands. Shared by the terminal
// (terminal_posix.cpp) and its tests.

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen/screen_device.hpp"

namespace console::posix {

class TerminalDevice final : public ScreenDevice {
 public:
  // Draws on `fd` (not owned), a terminal of `size`; `resized` is raised by
  // the window-change handler and taken by resized().
  TerminalDevice(int fd, ScreenSize size, bool errors_to_screen, std::atomic<bool>& resized);

  void show(const Screen& screen, const Damage& damage) override;
  void bell() override;
  std::optional<ScreenSize> resized() override;
  bool error_stream_is_console() override { return errors_to_screen_; }
  void write_error_stream(std::string_view bytes) override;

 private:
  void forget_state();
  void move_to(int row, int col);
  void set_attr(std::uint8_t attr);

  int fd_;
  ScreenSize size_;
  bool errors_to_screen_;
  std::atomic<bool>& resized_;
  std::string out_;  // one showing, sent with one write
  int row_ = -1;     // where the terminal's cursor is, -1 when not known
  int col_ = -1;
  int attr_ = -1;  // the colours in force on the terminal, -1 when not known
};

// The terminal's size, or nullopt when it does not say.
std::optional<ScreenSize> window_size(int fd);

}  // namespace console::posix
