#pragma once
// The text screen the program shows everything on: a grid of cells and a
// cursor. Pure data, no I/O: console write and its rules live here so that
// they can be tested without a console, and the changes since the last
// showing are tracked so that a back end sends only what is new.

#include <cstdint>
#include <string_view>
#include <vector>

namespace console {

// Light grey on black: every write and every clearing uses it.
inline constexpr std::uint8_t kStandardAttr = 0x07;

struct Cell {
  char16_t ch = u' ';
  std::uint8_t attr = kStandardAttr;  // low nibble foreground, high nibble background
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Columns first..last of one row; empty when last < first.
struct Span {
  int first = 0;
  int last = -1;
  bool empty() const { return last < first; }
};

// What changed since the last showing, in the order a device applies it:
// first the whole screen moves up by `scroll` rows (the rows freed at the
// bottom are blank in the standard colour, so the device fills them itself),
// then the cells in the changed rows are drawn again, then the cursor.
struct Damage {
  int scroll = 0;  // 0 <= scroll < rows; a bigger scroll shows up as all cells changed
  // Bounding rectangle of the changed cells (inclusive); empty when bottom < top.
  int top = 0;
  int bottom = -1;
  int left = 0;
  int right = -1;
  bool all = false;  // every cell must be drawn again (resize): nothing on the device is kept
  int bells = 0;     // bells written since the last showing, to sound after the cells
  bool cursor_moved = false;
  bool cells_changed() const { return bottom >= top; }
  bool empty() const { return scroll == 0 && !cells_changed() && bells == 0 && !cursor_moved; }
};

class Screen {
 public:
  // A screen of blanks with the cursor at row 0, column 0 (at least 1 x 1).
  Screen(int rows = 24, int cols = 80);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }

  // Out-of-range coordinates give a blank / change nothing.
  Cell cell(int row, int col) const;
  void put(int row, int col, Cell cell);
  // The cols() cells of one row, left to right, for a device that draws a
  // run of them (row in range): one look-up per row, not one per cell.
  const Cell* row_cells(int row) const;

  // Every cell becomes blank; the cursor does not move.
  void clear();
  // Moves the cursor, kept inside the screen.
  void set_cursor(int row, int col);
  // Console write: bytes at the cursor, each shown as its code page 437
  // character in the standard colour, with CR, LF, CR LF, backspace, bell,
  // wrapping on the character and scrolling by the excess.
  void write(std::string_view bytes);
  // New size (at least 1 x 1): cells are kept where they fit, and everything
  // must be drawn again. A screen made shorter than the cursor's row keeps
  // the rows that end at the cursor (the top ones go), the cursor on its row.
  void resize(int rows, int cols);

  // Changes since the last clear_damage().
  Damage damage() const;
  // The changed columns of one row (after the pending scroll is applied).
  Span dirty_span(int row) const;
  // Called once the device has shown the damage.
  void clear_damage();

 private:
  std::size_t index(int row, int col) const;
  void mark(int row, int col);
  void note_written(int row, int end);
  void mark_all();
  void scroll_up(int count);
  void next_row();
  void backspace();

  int rows_;
  int cols_;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  // Rows live in a ring so that scrolling a tall screen moves no cells:
  // row r is stored at physical row (top_ + r) % rows_.
  int top_ = 0;
  std::vector<Cell> cells_;
  // Per physical row: the cells from this column on are blank (nothing was
  // written there since the row was last blanked), so a scroll blanks no more.
  std::vector<int> written_;
  std::vector<Span> dirty_;  // per physical row
  Damage damage_;
  int shown_cursor_row_ = 0;
  int shown_cursor_col_ = 0;
};

}  // namespace console
