#pragma once
// The narrow interface through which the keyboard reads the console's input:
// one console input event at a time, never waiting. Each platform has one
// back end over the Terminal that main owns; tests use a fake.

#include <cstdint>
#include <memory>
#include <optional>

#include "console/keyboard/keys_event.hpp"
#include "console/screen/terminal.hpp"
#include "values/clock.hpp"

namespace console {

class InputDevice {
 public:
  virtual ~InputDevice() = default;
  // The oldest input event not handled yet (possibly one that gives
  // nothing, such as a key release), or nullopt when none is waiting.
  virtual std::optional<InputEvent> next_event() = 0;
  // What a wait can watch for the next input: the terminal's descriptor on
  // POSIX, the console input handle on Windows; -1 when there is none.
  virtual std::intptr_t wait_handle() { return -1; }
  // Milliseconds until next_event gives something without any new input (a
  // lone Esc that completes once nothing follows it; 0: now); nullopt when
  // nothing is held.
  virtual std::optional<std::uint32_t> due_in_ms() { return std::nullopt; }
};

// The input of `terminal`, which must outlive it; `clock` stamps the bytes
// of a terminal (the key decoder tells Esc from Alt+key by time).
std::unique_ptr<InputDevice> make_console_input_device(Terminal& terminal, values::Clock& clock);

}  // namespace console
