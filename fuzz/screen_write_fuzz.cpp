// The screen model driven by any sequence of writes, resizes, clears, cursor
// moves, cell puts and showings. After every operation: the cursor is
// inside, every cell holds a code page 437 glyph (or a blank) with an
// attribute that was given to it, the cells match a plain model of the
// rules, and a device that applies the damage shows exactly the screen.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/screen/cp437.hpp"
#include "console/screen/screen.hpp"
#include "fuzz/fuzz_input.hpp"

namespace {

using console::Cell;
using console::Screen;
using fuzz::check;

// The rules of console write on a plain grid, no ring and no damage.
class Model {
 public:
  Model(int rows, int cols) { resize(rows, cols); }

  void resize(int rows, int cols) {
    rows = rows < 1 ? 1 : rows;
    cols = cols < 1 ? 1 : cols;
    // A shorter grid keeps the rows that end at the cursor's.
    const int dropped = row_ + 1 > rows ? row_ + 1 - rows : 0;
    std::vector<std::vector<Cell>> grid(rows, std::vector<Cell>(cols));
    for (int r = 0; r < rows && r + dropped < rows_; ++r) {
      for (int c = 0; c < cols && c < cols_; ++c) grid[r][c] = grid_[r + dropped][c];
    }
    grid_ = std::move(grid);
    rows_ = rows;
    cols_ = cols;
    set_cursor(row_ - dropped, col_);
  }
  void clear() {
    for (auto& line : grid_) line.assign(cols_, Cell{});
  }
  void set_cursor(int row, int col) {
    row_ = row < 0 ? 0 : (row >= rows_ ? rows_ - 1 : row);
    col_ = col < 0 ? 0 : (col >= cols_ ? cols_ - 1 : col);
  }
  void put(int row, int col, Cell cell) {
    if (row >= 0 && row < rows_ && col >= 0 && col < cols_) grid_[row][col] = cell;
  }
  void write(std::string_view bytes) {
    set_cursor(row_, col_);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto b = static_cast<std::uint8_t>(bytes[i]);
      if (b == 13) {
        col_ = 0;
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
          ++i;
          line_break();
        }
      } else if (b == 10) {
        line_break();
      } else if (b == 8) {
        if (col_ > 0) {
          grid_[row_][--col_] = Cell{};
        } else if (row_ > 0) {
          col_ = cols_ - 1;
          grid_[--row_][col_] = Cell{};
        }
      } else if (b != 7) {
        grid_[row_][col_] = Cell{console::cp437_to_unicode(b), console::kStandardAttr};
        if (++col_ == cols_) line_break();
      }
    }
  }

  int rows_ = 0;
  int cols_ = 0;
  int row_ = 0;
  int col_ = 0;
  std::vector<std::vector<Cell>> grid_;

 private:
  void line_break() {
    col_ = 0;
    if (row_ + 1 < rows_) {
      ++row_;
      return;
    }
    grid_.erase(grid_.begin());
    grid_.emplace_back(cols_);
  }
};

// What a console shows after applying each damage: by its bounding
// rectangle (one write of cells) or by the changed span of each row.
class Mirror {
 public:
  // Starts as the console the fresh screen was shown on: all blank.
  Mirror(bool by_rectangle, const Screen& screen)
      : by_rectangle_(by_rectangle),
        rows_(screen.rows()),
        cols_(screen.cols()),
        grid_(rows_, std::vector<Cell>(cols_)) {}

  void show(const Screen& screen) {
    const console::Damage d = screen.damage();
    check(d.scroll >= 0 && d.scroll < screen.rows(), "scroll below the screen height");
    if (d.cells_changed()) {
      check(d.top >= 0 && d.bottom < screen.rows() && d.left >= 0 && d.left <= d.right &&
                d.right < screen.cols(),
            "changed rectangle inside the screen");
    }
    if (d.all || rows_ != screen.rows() || cols_ != screen.cols()) {
      check(d.all, "a new size means every cell is drawn again");
      rows_ = screen.rows();
      cols_ = screen.cols();
      grid_.assign(rows_, std::vector<Cell>(cols_, kUnknown));  // nothing kept
    }
    for (int s = 0; s < d.scroll; ++s) {
      grid_.erase(grid_.begin());
      grid_.emplace_back(cols_);
    }
    for (int r = d.top; r <= d.bottom; ++r) {
      int first = d.left;
      int last = d.right;
      if (!by_rectangle_) {
        const console::Span span = screen.dirty_span(r);
        first = span.first;
        last = span.last;
        if (!span.empty()) {
          check(first >= 0 && last < cols_, "changed span inside the row");
        }
      }
      for (int c = first; c <= last; ++c) grid_[r][c] = screen.cell(r, c);
    }
    if (screen.cursor_row() != cursor_row_ || screen.cursor_col() != cursor_col_) {
      check(d.cursor_moved, "a moved cursor is reported");
    }
    cursor_row_ = screen.cursor_row();
    cursor_col_ = screen.cursor_col();
    for (int r = 0; r < rows_; ++r) {
      for (int c = 0; c < cols_; ++c) {
        check(grid_[r][c] == screen.cell(r, c), "the device shows what the screen holds");
      }
    }
  }

 private:
  static constexpr Cell kUnknown{u'\xFFFF', 0xFF};
  bool by_rectangle_;
  int rows_ = 0;
  int cols_ = 0;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  std::vector<std::vector<Cell>> grid_;
};

std::array<bool, 65536> glyph_table() {
  std::array<bool, 65536> glyph{};
  for (int b = 0; b < 256; ++b)
    glyph[console::cp437_to_unicode(static_cast<std::uint8_t>(b))] = true;
  glyph[u' '] = true;
  return glyph;
}

void check_screen(const Screen& screen, const Model& model, const std::array<bool, 256>& attrs) {
  static const std::array<bool, 65536> glyph = glyph_table();
  check(screen.rows() >= 1 && screen.cols() >= 1, "at least one cell");
  check(screen.rows() == model.rows_ && screen.cols() == model.cols_, "size as asked");
  check(screen.cursor_row() >= 0 && screen.cursor_row() < screen.rows() &&
            screen.cursor_col() >= 0 && screen.cursor_col() < screen.cols(),
        "cursor inside the screen");
  check(screen.cursor_row() == model.row_ && screen.cursor_col() == model.col_,
        "cursor where the rules put it");
  for (int r = 0; r < screen.rows(); ++r) {
    for (int c = 0; c < screen.cols(); ++c) {
      const Cell cell = screen.cell(r, c);
      check(glyph[cell.ch], "cell holds a code page 437 glyph or a blank");
      check(attrs[cell.attr], "cell attribute is the standard one or one put there");
      check(cell == model.grid_[r][c], "cell as the rules make it");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const int rows = in.byte() % 12 + 1;
  const int cols = in.byte() % 16 + 1;
  Screen screen(rows, cols);
  Model model(rows, cols);
  Mirror rectangle(true, screen);
  Mirror spans(false, screen);
  std::array<bool, 256> attrs{};
  attrs[console::kStandardAttr] = true;

  int operations = 0;
  while (!in.empty() && ++operations < 2000) {
    const std::uint8_t op = in.byte();
    switch (op % 8) {
      case 0:
      case 1:
      case 2: {  // most often a write, the operation everything goes through
        const std::string_view bytes = in.text(op / 8 % 32);
        screen.write(bytes);
        model.write(bytes);
        break;
      }
      case 3: {  // sizes around the current one, zero and negative included
        const int r = static_cast<std::int8_t>(in.byte()) % 20;
        const int c = static_cast<std::int8_t>(in.byte()) % 24;
        screen.resize(r, c);
        model.resize(r, c);
        break;
      }
      case 4:
        screen.clear();
        model.clear();
        break;
      case 5: {
        const int r = static_cast<std::int16_t>(in.u32(2));
        const int c = static_cast<std::int16_t>(in.u32(2));
        screen.set_cursor(r, c);
        model.set_cursor(r, c);
        break;
      }
      case 6: {
        const int r = static_cast<std::int8_t>(in.byte());
        const int c = static_cast<std::int8_t>(in.byte());
        const Cell cell{console::cp437_to_unicode(in.byte()), in.byte()};
        screen.put(r, c, cell);
        model.put(r, c, cell);
        attrs[cell.attr] = true;
        break;
      }
      default:
        rectangle.show(screen);
        spans.show(screen);
        screen.clear_damage();
        break;
    }
    check_screen(screen, model, attrs);
  }
  rectangle.show(screen);
  spans.show(screen);
  return 0;
}
