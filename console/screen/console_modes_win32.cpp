/*
 * Turns values read from the Windows console into decisions about input modes, sizes, window
 * position and holding the window. Only is_console() calls the system; the other functions compute
 * from their arguments. Window edges are inclusive, hence the + 1 and - 1 in the arithmetic.
 */
#include "console/screen/console_modes_win32.hpp"

#include <algorithm>

namespace console::win32 {

DWORD running_input_mode(DWORD current) {
  return ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
         (current & ENABLE_AUTO_POSITION);
}

DWORD restored_input_mode(DWORD found) { return found | ENABLE_EXTENDED_FLAGS; }

std::optional<ScreenSize> changed_size(COORD shown, COORD now) {
  if (now.X <= 0 || now.Y <= 0) return std::nullopt;
  if (now.X == shown.X && now.Y == shown.Y) return std::nullopt;
  // Y counts rows and goes first: X 80, Y 25 gives {25, 80}.
  return ScreenSize{now.Y, now.X};
}

bool puts_back_geometry(COORD left_by_setup, COORD now) {
  return now.X == left_by_setup.X && now.Y == left_by_setup.Y;
}

namespace {

// The first cell of a span of `length` cells that starts at `first`, moved
// just enough to hold `at`, inside 0..limit-1.
SHORT span_holding(SHORT first, int length, SHORT at, SHORT limit) {
  int start = first;
  if (at < start) start = at;
  // With start 0, length 25 and `at` 30, the start becomes 6 and the span 6..30.
  if (at > start + length - 1) start = at - length + 1;
  start = std::min(start, limit - length);
  return static_cast<SHORT>(std::max(start, 0));
}

}  // namespace

SMALL_RECT window_showing(SMALL_RECT window, COORD cursor, COORD buffer) {
  const int width = std::min<int>(window.Right - window.Left + 1, buffer.X);
  const int height = std::min<int>(window.Bottom - window.Top + 1, buffer.Y);
  // A degenerate window or buffer changes nothing; past here each size is between 1 and the
  // buffer's, so span_holding() can fit it.
  if (width <= 0 || height <= 0) return window;
  const SHORT left = span_holding(window.Left, width, cursor.X, buffer.X);
  const SHORT top = span_holding(window.Top, height, cursor.Y, buffer.Y);
  return SMALL_RECT{left, top, static_cast<SHORT>(left + width - 1),
                    static_cast<SHORT>(top + height - 1)};
}

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool holds_window(bool had_report_or_failure, DWORD processes, bool has_window) {
  return had_report_or_failure && processes == 1 && has_window;
}

bool ends_hold(const INPUT_RECORD& record) {
  // A release does not count, so letting go of a key already down when the notice appears ends
  // nothing.
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return false;
  switch (record.Event.KeyEvent.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return false;
    default:
      return true;
  }
}

}  // namespace console::win32
