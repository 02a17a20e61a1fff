// The Windows back end of the console input: input records of the console
// input buffer ("CONIN$"), fetched in batches of up to 32 and handed out one
// per turn.

#include "console/keyboard/input_device_win32.hpp"

#include <windows.h>

#include <algorithm>

#include "console/keyboard/input_device.hpp"
#include "console/keyboard/win32_key_mapping.hpp"

namespace console {

namespace {

constexpr DWORD batch = 32;

InputEvent translate(const INPUT_RECORD& record) {
  switch (record.EventType) {
    case KEY_EVENT: {
      const KEY_EVENT_RECORD& k = record.Event.KeyEvent;
      return map_key_record(KeyRecord{k.bKeyDown != FALSE, k.wVirtualKeyCode, k.wVirtualScanCode,
                                      static_cast<char16_t>(k.uChar.UnicodeChar),
                                      k.dwControlKeyState});
    }
    case MOUSE_EVENT: {
      const MOUSE_EVENT_RECORD& m = record.Event.MouseEvent;
      return map_mouse_record(
          MouseRecord{m.dwMousePosition.X, m.dwMousePosition.Y, m.dwButtonState, m.dwEventFlags});
    }
    case FOCUS_EVENT:
      return InputEvent::of_focus();
    default:
      return InputEvent::of_nothing();  // menu and buffer-size events
  }
}

class ConsoleInputDevice : public InputDevice {
 public:
  ConsoleInputDevice(Terminal& terminal, HANDLE input) : terminal_(terminal), input_(input) {}

  std::optional<InputEvent> next_event() override {
    if (next_ == count_) {
      next_ = count_ = 0;
      const HANDLE input = input_;
      if (input == INVALID_HANDLE_VALUE) return std::nullopt;
      // A wait that returns at once: some consoles (Wine's on a terminal)
      // take in what was typed only when the program waits for input.
      WaitForSingleObject(input, 0);
      DWORD waiting = 0;
      if (!GetNumberOfConsoleInputEvents(input, &waiting)) return failed();
      if (waiting == 0) return std::nullopt;
      // Only what is waiting, so the read never blocks.
      DWORD got = 0;
      if (!ReadConsoleInputW(input, records_, std::min(waiting, batch), &got)) return failed();
      if (got == 0) return std::nullopt;
      count_ = got;
    }
    return translate(records_[next_++]);
  }

  // Signalled while input events wait; the console keeps none half-read.
  std::intptr_t wait_handle() override {
    return input_ == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(input_);
  }
  std::optional<std::uint32_t> due_in_ms() override {
    if (next_ < count_) return 0;
    return std::nullopt;
  }

 private:
  // A console that went away (FreeConsole, a closed pseudo console, its
  // window's process gone) can leave its input handle signalled for ever:
  // watched still, every wait would return at once. It is no longer read
  // nor watched, and the terminal ends the program as a closed window does.
  std::optional<InputEvent> failed() {
    if (win32::console_input_gone(GetLastError())) {
      input_ = INVALID_HANDLE_VALUE;
      terminal_.lost();
    }
    return std::nullopt;
  }

  Terminal& terminal_;
  HANDLE input_;
  INPUT_RECORD records_[batch] = {};
  DWORD next_ = 0;
  DWORD count_ = 0;
};

}  // namespace

namespace win32 {

bool console_input_gone(DWORD error) {
  switch (error) {
    case ERROR_INVALID_HANDLE:      // FreeConsole closed it
    case ERROR_BROKEN_PIPE:         // the console's server went away
    case ERROR_PIPE_NOT_CONNECTED:  // a pseudo console that was closed
    case ERROR_NO_DATA:
      return true;
    default:
      return false;
  }
}

}  // namespace win32

std::unique_ptr<InputDevice> make_console_input_device(Terminal& terminal, values::Clock&) {
  const std::intptr_t handle = terminal.input_handle();
  return std::make_unique<ConsoleInputDevice>(
      terminal, handle == -1 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(handle));
}

}  // namespace console
