#pragma once
// The input of a run without a screen: no key ever comes, and there is no
// handle to watch, so a wait watches the port (and the signals) alone.

#include <optional>

#include "console/keyboard/input_device.hpp"

namespace console {

class NoInputDevice final : public InputDevice {
 public:
  std::optional<InputEvent> next_event() override { return std::nullopt; }
};

}  // namespace console
