#pragma once
// The error box: a message and its choices drawn over the middle of the
// screen in white on red, the current choice in white on blue, until the
// operator takes a choice or closes it with Esc. The cells it covered and
// the cursor are put back when it closes.
//
// Keys: Right (333) or Tab (9) next choice, Left (19) or Shift+Tab (271)
// previous one, both round; Enter or space takes the current choice; a key
// equal to a choice's first letter, in either case, takes that choice; a
// left click on a choice takes it; Esc closes without a choice.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard/keyboard.hpp"
#include "console/lifetime/end_request.hpp"
#include "console/screen/console.hpp"

namespace console {

inline constexpr std::uint8_t box_attr = 0x4F;      // W+/R
inline constexpr std::uint8_t current_attr = 0x1F;  // W+/B

struct ErrorBoxLayout {
  int top = 0;  // frame rows and columns, inclusive
  int left = 0;
  int bottom = 0;
  int right = 0;
  int first_message_row = 0;
  int message_col = 0;
  std::vector<std::string> message_lines;
  int choices_row = 0;
  std::vector<int> choice_cols;  // where each " choice " starts
};

// Where the box stands on a screen of rows x cols. A message wider than the
// screen allows is broken into lines at its spaces. On a screen much taller
// than a console window (a Windows buffer), the box stands in the middle of
// the rows around the cursor, where the window is, not in the middle of the
// buffer.
ErrorBoxLayout layout_error_box(int rows, int cols, int cursor_row, std::string_view message,
                                const std::vector<std::string>& choices);

// run_error_box's answer to an interruption key: the box is down, so the
// caller's cancellation report is written over what the box covered.
inline constexpr int error_box_interrupted = -2;

// Shows the box with `current` as the current choice and returns the index
// of the choice taken, -1 when it was closed with Esc or the end of the
// program was requested, or error_box_interrupted.
int run_error_box(Console& console, Keyboard& keyboard, const EndRequest& end,
                  std::string_view message, const std::vector<std::string>& choices, int current);

}  // namespace console
