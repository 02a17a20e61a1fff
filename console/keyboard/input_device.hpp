#pragma once
// The narrow interface through which the keyboard reads the console's input:
// one console input event at a time, never waiting. Each platform has one
// back end over the console set up by setup_console(); tests use a fake.

#include <optional>

#include "console/keyboard/keys_event.hpp"

namespace console {

class InputDevice {
 public:
  virtual ~InputDevice() = default;
  // The oldest input event not handled yet (possibly one that gives
  // nothing, such as a key release), or nullopt when none is waiting.
  virtual std::optional<InputEvent> next_event() = 0;
};

// The console input of this process (valid after setup_console()).
InputDevice& console_input_device();

}  // namespace console
