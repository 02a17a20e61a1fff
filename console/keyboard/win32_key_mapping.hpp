#pragma once
// Turns the Windows console's input records into key codes and event
// entries. The records arrive here as plain structs holding the fields of
// KEY_EVENT_RECORD and MOUSE_EVENT_RECORD, so the mapping is portable and
// tested on every platform.

#include <cstdint>

#include "console/keyboard/keys_event.hpp"

namespace console {

// dwControlKeyState bits, with the values Windows gives them.
namespace control_keys {
inline constexpr std::uint32_t right_alt = 0x0001;
inline constexpr std::uint32_t left_alt = 0x0002;
inline constexpr std::uint32_t right_ctrl = 0x0004;
inline constexpr std::uint32_t left_ctrl = 0x0008;
inline constexpr std::uint32_t shift = 0x0010;
inline constexpr std::uint32_t num_lock = 0x0020;
inline constexpr std::uint32_t scroll_lock = 0x0040;
inline constexpr std::uint32_t caps_lock = 0x0080;
inline constexpr std::uint32_t enhanced = 0x0100;
}  // namespace control_keys

struct KeyRecord {
  bool down = true;                 // bKeyDown
  std::uint16_t virtual_key = 0;    // wVirtualKeyCode
  std::uint16_t scan_code = 0;      // wVirtualScanCode
  char16_t unicode_char = 0;        // uChar.UnicodeChar
  std::uint32_t control_state = 0;  // dwControlKeyState
};

struct MouseRecord {
  int x = 0;                       // dwMousePosition.X, a column
  int y = 0;                       // dwMousePosition.Y, a row
  std::uint32_t button_state = 0;  // dwButtonState
  std::uint32_t event_flags = 0;   // dwEventFlags
};

// A key press gives its key code; a release, a lone Shift, Ctrl, Alt or
// lock key, and the Break key itself (it comes as a control event) give
// nothing. The one release that counts is that of Alt carrying a character:
// the character typed as Alt plus keypad digits. Alt+C is the key at scan
// code 0x2E with the left Alt only: no Ctrl (Ctrl with Alt is AltGr) and no
// right Alt.
InputEvent map_key_record(const KeyRecord& record);

InputEvent map_mouse_record(const MouseRecord& record);

}  // namespace console
