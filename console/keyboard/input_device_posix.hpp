#pragma once
// The POSIX back end of the console input: the bytes waiting on the
// terminal, decoded into keys. Shared with its tests, which run it on a pty.

#include <cstddef>
#include <functional>
#include <vector>

#include "console/keyboard/input_device.hpp"
#include "console/keyboard/terminal_key_decoder.hpp"
#include "values/clock.hpp"

namespace console {

class TerminalInputDevice : public InputDevice {
 public:
  // Reads `fd`, the terminal's descriptor (raw, VMIN = 0 and VTIME = 0; not
  // owned; -1: no terminal). The first `cooked_bytes` bytes read were typed
  // while the terminal still edited lines: a line feed among them is Enter.
  // A terminal found hung up is no longer read nor watched, and `on_lost`
  // is called, once. `attend` is asked before every reading whether the
  // terminal is the program's now (Terminal::attend); while it is not, it is
  // neither read nor watched.
  TerminalInputDevice(int fd, values::Clock& clock, std::size_t cooked_bytes = 0,
                      std::function<void()> on_lost = {}, std::function<bool()> attend = {});
  std::optional<InputEvent> next_event() override;
  std::intptr_t wait_handle() override { return away_ ? -1 : fd_; }
  std::optional<std::uint32_t> due_in_ms() override;

 private:
  void read_waiting_bytes();
  void lose();
  static bool hung_up(int fd);

  int fd_;
  values::Clock& clock_;
  std::size_t cooked_bytes_;
  std::function<void()> on_lost_;
  std::function<bool()> attend_;
  bool away_ = false;
  std::size_t bytes_read_ = 0;
  TerminalKeyDecoder decoder_;
  std::vector<InputEvent> decoded_;
  std::size_t next_ = 0;
};

}  // namespace console
