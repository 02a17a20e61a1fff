#pragma once
// The POSIX back end of the console input: the bytes waiting on the
// terminal, decoded into keys. Shared with its tests, which run it on a pty.

#include <deque>
#include <functional>

#include "console/keyboard/input_device.hpp"
#include "console/keyboard/terminal_key_decoder.hpp"
#include "values/clock.hpp"

namespace console {

class TerminalInputDevice : public InputDevice {
 public:
  // `fd` gives the terminal's descriptor at each reading (it is opened by
  // the console set-up, possibly after this object is made); not owned.
  // `cooked_bytes` gives how many of the first bytes read were typed while
  // the terminal still edited lines: a line feed among them is Enter.
  TerminalInputDevice(
      std::function<int()> fd, values::Clock& clock,
      std::function<std::size_t()> cooked_bytes = [] { return std::size_t{0}; });
  std::optional<InputEvent> next_event() override;
  std::intptr_t wait_handle() override { return fd_(); }
  std::optional<std::uint32_t> due_in_ms() override;

 private:
  void read_waiting_bytes();

  std::function<int()> fd_;
  values::Clock& clock_;
  std::function<std::size_t()> cooked_bytes_;
  std::size_t bytes_read_ = 0;
  TerminalKeyDecoder decoder_;
  std::vector<InputEvent> decoded_;
  std::size_t next_ = 0;
};

}  // namespace console
