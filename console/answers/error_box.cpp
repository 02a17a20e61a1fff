/*
 * Draws a framed message and its choices over the screen, reads keys and clicks until one settles
 * it, then restores what was covered. layout_error_box works out the positions without touching
 * the screen. Box saves the cells under the frame and the cursor when it is built, so it has to be
 * built before anything is drawn. run_error_box joins the two, and its result is the index of a
 * choice or a negative code.
 */
#include "console/answers/error_box.hpp"

#include <algorithm>
#include <cctype>

#include "console/keyboard/keys.hpp"
#include "console/screen/cp437.hpp"

namespace console {

namespace {

constexpr int margin = 2;        // blanks between the frame and the text
constexpr int choice_gap = 2;    // blanks between two choices
constexpr int tall_screen = 50;  // more rows than any console window shows
constexpr int window_rows = 25;

// Box-drawing characters of code page 437.
constexpr char16_t top_left = u'\u250C', top_right = u'\u2510', bottom_left = u'\u2514',
                   bottom_right = u'\u2518', horizontal = u'\u2500', vertical = u'\u2502';

// Fills each line as far as the last space allows. width must be at least 1, or a cut would remove
// nothing and the loop would not end. An empty text still gives one empty line.
std::vector<std::string> break_into_lines(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  while (text.size() > width) {
    // The search includes position width itself, so a line may fill the width exactly: "abc def"
    // at width 3 gives "abc" and "def".
    std::size_t cut = text.rfind(' ', width);
    if (cut == std::string_view::npos || cut == 0) cut = width;  // one long word: cut it
    lines.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  lines.emplace_back(text);
  return lines;
}

// Each choice is drawn with a blank on both sides: "Quit" and "Retry" take 6 and 7 columns, 15
// with the gap.
int choices_width(const std::vector<std::string>& choices) {
  int width = 0;
  for (const std::string& c : choices) width += static_cast<int>(c.size()) + 2;
  return width + choice_gap * std::max(0, static_cast<int>(choices.size()) - 1);
}

// Holds references to the layout and the choices, so both must outlive it.
class Box {
 public:
  Box(Console& console, const ErrorBoxLayout& layout, const std::vector<std::string>& choices)
      : console_(console), layout_(layout), choices_(choices) {
    const Screen& screen = console_.screen();
    saved_row_ = screen.cursor_row();
    saved_col_ = screen.cursor_col();
    for (int r = layout_.top; r <= layout_.bottom; ++r) {
      for (int c = layout_.left; c <= layout_.right; ++c) saved_.push_back(screen.cell(r, c));
    }
  }

  void draw(int current) {
    Screen& screen = console_.screen();
    for (int r = layout_.top; r <= layout_.bottom; ++r) {
      for (int c = layout_.left; c <= layout_.right; ++c) {
        char16_t ch = u' ';
        const bool top = r == layout_.top, bottom = r == layout_.bottom;
        const bool left = c == layout_.left, right = c == layout_.right;
        if (top || bottom)
          ch = left    ? (top ? top_left : bottom_left)
               : right ? (top ? top_right : bottom_right)
                       : horizontal;
        else if (left || right)
          ch = vertical;
        screen.put(r, c, Cell{ch, box_attr});
      }
    }
    for (std::size_t i = 0; i < layout_.message_lines.size(); ++i) {
      put_text(layout_.first_message_row + static_cast<int>(i), layout_.message_col,
               layout_.message_lines[i], box_attr);
    }
    draw_choices(current);
  }

  // current must be a valid index, since it also places the cursor. Redrawing every choice takes
  // the highlight off the previous one.
  void draw_choices(int current) {
    for (std::size_t i = 0; i < choices_.size(); ++i) {
      const auto attr = static_cast<int>(i) == current ? current_attr : box_attr;
      put_text(layout_.choices_row, layout_.choice_cols[i], " " + choices_[i] + " ", attr);
    }
    // The cursor on the current choice's letter.
    console_.set_cursor(layout_.choices_row, layout_.choice_cols[current] + 1);
  }

  // Puts back the cells and the cursor; once only.
  void take_down() {
    if (down_) return;
    down_ = true;
    Screen& screen = console_.screen();
    std::size_t i = 0;
    for (int r = layout_.top; r <= layout_.bottom; ++r) {
      // Walks the cells in the constructor's order, so that each saved cell returns to its own
      // place.
      for (int c = layout_.left; c <= layout_.right; ++c) screen.put(r, c, saved_[i++]);
    }
    console_.set_cursor(saved_row_, saved_col_);
  }

  // The choice under a left click, or -1.
  int clicked(const MouseState& m) const {
    if (!m.left_button || m.moved || m.row != layout_.choices_row) return -1;
    for (std::size_t i = 0; i < choices_.size(); ++i) {
      const int first = layout_.choice_cols[i];
      // The blanks around a choice belong to it; the gap between two choices does not.
      if (m.column >= first && m.column < first + static_cast<int>(choices_[i].size()) + 2) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }

 private:
  void put_text(int row, int col, std::string_view text, std::uint8_t attr) {
    for (char byte : text) {
      // Text that is too wide is clipped here, so it cannot overwrite the frame's sides or run
      // past them.
      if (col > layout_.left && col < layout_.right) {
        console_.screen().put(row, col,
                              Cell{cp437_to_unicode(static_cast<std::uint8_t>(byte)), attr});
      }
      ++col;
    }
  }

  Console& console_;
  const ErrorBoxLayout& layout_;
  const std::vector<std::string>& choices_;
  std::vector<Cell> saved_;
  int saved_row_ = 0;
  int saved_col_ = 0;
  bool down_ = false;
};

// The choice whose first letter is the key, in either case, or -1.
int choice_by_letter(int key, const std::vector<std::string>& choices) {
  // Leaves only printable ASCII for tolower; space is out, as it takes the current choice.
  if (key < 33 || key > 126) return -1;
  const int lower = std::tolower(key);
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (!choices[i].empty() && std::tolower(static_cast<unsigned char>(choices[i][0])) == lower) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

}  // namespace

// On 80 x 25, a message of 46 characters with "Quit" and "Retry" gives a box 52 wide and 6 high:
// rows 9 to 14, columns 14 to 65, the message at row 11, column 17, and the choices in row 13 at
// columns 32 and 40.
ErrorBoxLayout layout_error_box(int rows, int cols, int cursor_row, std::string_view message,
                                const std::vector<std::string>& choices) {
  ErrorBoxLayout layout;
  const int text_room = std::max(1, cols - 2 - 2 * margin);
  layout.message_lines = break_into_lines(message, static_cast<std::size_t>(text_room));
  int content = choices_width(choices);
  for (const std::string& line : layout.message_lines) {
    content = std::max(content, static_cast<int>(line.size()));
  }
  const int width = std::min(cols, content + 2 + 2 * margin);
  // Frame, blank, message, blank, choices, frame.
  const int height = static_cast<int>(layout.message_lines.size()) + 5;

  int view_top = 0;
  int view_rows = rows;
  if (rows > tall_screen) {
    // The cursor is taken to stand on the window's last row: with 300 rows and the cursor in row
    // 100 the view is rows 76 to 100, and a box 6 high starts at row 85.
    view_top = std::max(0, cursor_row - (window_rows - 1));
    view_rows = std::min(window_rows, rows - view_top);
  }
  layout.top = view_top + std::max(0, (view_rows - height) / 2);
  layout.bottom = layout.top + height - 1;
  layout.left = std::max(0, (cols - width) / 2);
  layout.right = layout.left + width - 1;
  layout.first_message_row = layout.top + 2;
  layout.message_col = layout.left + 1 + margin;
  layout.choices_row = layout.bottom - 1;
  int col = layout.left + std::max(1, (width - choices_width(choices)) / 2);
  for (const std::string& choice : choices) {
    layout.choice_cols.push_back(col);
    col += static_cast<int>(choice.size()) + 2 + choice_gap;
  }
  return layout;
}

int run_error_box(Console& console, Keyboard& keyboard, const EndRequest& end,
                  std::string_view message, const std::vector<std::string>& choices, int current) {
  // Besides having nothing to offer, an empty list would give clamp an upper bound below its lower
  // one.
  if (choices.empty()) return -1;
  const Screen& screen = console.screen();
  const ErrorBoxLayout layout =
      layout_error_box(screen.rows(), screen.cols(), screen.cursor_row(), message, choices);
  const int count = static_cast<int>(choices.size());
  current = std::clamp(current, 0, count - 1);
  Box box(console, layout, choices);
  box.draw(current);
  int taken = -1;
  while (!end.requested()) {
    const std::optional<InputEvent> input = keyboard.read_key_or_mouse(true);
    if (!input) break;
    if (input->is_key() && keys::is_interruption(input->key)) {
      taken = error_box_interrupted;
      break;
    }
    if (input->kind == InputEvent::Kind::mouse) {
      taken = box.clicked(input->mouse);
      // A click elsewhere leaves -1 in taken, the right result if the end is requested before the
      // next event.
      if (taken >= 0) break;
      continue;
    }
    const int key = input->key;
    if (key == keys::escape) break;
    if (key == keys::enter || key == keys::space) {
      taken = current;
      break;
    }
    // Looked up after Enter and space but before the arrows; a miss puts -1 back in taken.
    if ((taken = choice_by_letter(key, choices)) >= 0) break;
    if (key == keys::right || key == keys::tab) {
      current = (current + 1) % count;
    } else if (key == keys::left || key == keys::shift_tab) {
      // count is added first so that going left from choice 0 gives the last one and not a
      // negative index.
      current = (current + count - 1) % count;
    } else {
      continue;  // every other key is ignored
    }
    box.draw_choices(current);
  }
  // Each way out of the loop passes here, so the screen is restored before the caller writes
  // anything.
  box.take_down();
  return taken;
}

}  // namespace console
