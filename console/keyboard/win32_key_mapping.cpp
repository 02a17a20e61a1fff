#include "console/keyboard/win32_key_mapping.hpp"

#include "console/keyboard/keys.hpp"
#include "console/screen/cp437.hpp"

namespace console {

namespace {

// Virtual-key codes, as Windows numbers them.
namespace vk {
constexpr std::uint16_t cancel = 0x03, back = 0x08, tab = 0x09, enter = 0x0D;
constexpr std::uint16_t shift = 0x10, control = 0x11, menu = 0x12, capital = 0x14;
constexpr std::uint16_t escape = 0x1B, prior = 0x21, next = 0x22, end = 0x23, home = 0x24;
constexpr std::uint16_t left = 0x25, up = 0x26, right = 0x27, down = 0x28;
constexpr std::uint16_t insert = 0x2D, del = 0x2E, letter_a = 0x41, letter_z = 0x5A;
constexpr std::uint16_t lwin = 0x5B, rwin = 0x5C, apps = 0x5D, f1 = 0x70, f12 = 0x7B;
constexpr std::uint16_t numlock = 0x90, scroll = 0x91, lshift = 0xA0, rmenu = 0xA5;
}  // namespace vk

constexpr std::uint16_t scan_c = 0x2E;
constexpr std::uint32_t mouse_moved = 0x0001;
constexpr std::uint32_t left_button = 0x0001;

bool gives_nothing(std::uint16_t key) {
  return key == vk::shift || key == vk::control || key == vk::menu || key == vk::capital ||
         key == vk::numlock || key == vk::scroll || key == vk::lwin || key == vk::rwin ||
         key == vk::apps || key == vk::cancel || (key >= vk::lshift && key <= vk::rmenu);
}

// Keys without a character, by their virtual-key code; 0 when not one.
int cursor_key(std::uint16_t key) {
  switch (key) {
    case vk::left:
      return keys::left;
    case vk::right:
      return keys::right;
    case vk::up:
      return keys::up;
    case vk::down:
      return keys::down;
    case vk::home:
      return keys::home;
    case vk::end:
      return keys::end;
    case vk::prior:
      return keys::page_up;
    case vk::next:
      return keys::page_down;
    case vk::insert:
      return keys::insert;
    case vk::del:
      return keys::del;
    default:
      break;
  }
  if (key >= vk::f1 && key <= vk::f12) return keys::function_key(key - vk::f1 + 1);
  return 0;
}

// A typed character: control characters as their code, the rest as their
// code page 437 byte; nothing for a character code page 437 lacks.
InputEvent character(char16_t ch) {
  if (ch == 0) return InputEvent::of_key(keys::other);         // Ctrl+digit, Pause, ...
  if (ch < 0x20 || ch == 0x7F) return InputEvent::of_key(ch);  // Ctrl+letter 1..26 and kin
  if (auto byte = unicode_to_cp437(ch)) return InputEvent::of_key(*byte);
  return InputEvent::of_nothing();
}

}  // namespace

InputEvent map_key_record(const KeyRecord& r) {
  if (!r.down) {
    // A character typed as Alt+keypad digits comes with the release of Alt.
    if (r.virtual_key == vk::menu && r.unicode_char != 0) return character(r.unicode_char);
    return InputEvent::of_nothing();
  }
  if (gives_nothing(r.virtual_key)) return InputEvent::of_nothing();
  const std::uint32_t s = r.control_state;
  const bool left_alt = (s & control_keys::left_alt) != 0;
  const bool right_alt = (s & control_keys::right_alt) != 0;
  const bool ctrl = (s & (control_keys::left_ctrl | control_keys::right_ctrl)) != 0;
  const bool shift = (s & control_keys::shift) != 0;
  // Ctrl together with Alt is AltGr, which types characters: not Alt.
  const bool alt = (left_alt || right_alt) && !ctrl;

  if (r.scan_code == scan_c && left_alt && !right_alt && !ctrl) {
    return InputEvent::of_key(keys::alt_c);
  }
  if (alt) {
    if (r.virtual_key == vk::back) return InputEvent::of_key(keys::alt_backspace);
    const bool letter = r.virtual_key >= vk::letter_a && r.virtual_key <= vk::letter_z;
    // The right Alt with C is no interruption, and no other code may be 302.
    if (letter && r.scan_code != scan_c) return InputEvent::of_key(256 + (r.scan_code & 0xFF));
    return InputEvent::of_key(keys::other);
  }
  if (const int code = cursor_key(r.virtual_key)) {
    // Left and Shift+Left delete in line input; with Ctrl they are other keys.
    const bool plain = !ctrl && (!shift || code == keys::left || code == keys::right);
    const bool function = code >= keys::f1;
    return InputEvent::of_key(plain && !(function && shift) ? code : keys::other);
  }
  switch (r.virtual_key) {
    case vk::tab:
      if (ctrl) return InputEvent::of_key(keys::other);
      return InputEvent::of_key(shift ? keys::shift_tab : keys::tab);
    case vk::back:
      if (ctrl) return InputEvent::of_key(keys::ctrl_backspace);
      return InputEvent::of_key(shift ? keys::other : keys::backspace);
    case vk::enter:
      return InputEvent::of_key(ctrl ? keys::ctrl_enter : keys::enter);
    case vk::escape:
      return InputEvent::of_key(keys::escape);
    default:
      break;
  }
  return character(r.unicode_char);
}

InputEvent map_mouse_record(const MouseRecord& r) {
  MouseState m;
  m.row = r.y;
  m.column = r.x;
  m.left_button = (r.button_state & left_button) != 0;
  m.moved = (r.event_flags & mouse_moved) != 0;
  return InputEvent::of_mouse(m);
}

}  // namespace console
