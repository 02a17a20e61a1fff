#include "console/screen/screen.hpp"

#include <algorithm>

#include "console/screen/cp437.hpp"

namespace console {
namespace {

// The bytes Screen::write acts on instead of showing them.
bool is_control(std::uint8_t byte) { return byte == 13 || byte == 10 || byte == 8 || byte == 7; }

}  // namespace

Screen::Screen(int rows, int cols)
    : rows_(std::max(rows, 1)),
      cols_(std::max(cols, 1)),
      cells_(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_)),
      written_(static_cast<std::size_t>(rows_), 0),
      dirty_(static_cast<std::size_t>(rows_)) {}

std::size_t Screen::index(int row, int col) const {
  const int physical = (top_ + row) % rows_;
  return static_cast<std::size_t>(physical) * static_cast<std::size_t>(cols_) +
         static_cast<std::size_t>(col);
}

Cell Screen::cell(int row, int col) const {
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return Cell{};
  return cells_[index(row, col)];
}

const Cell* Screen::row_cells(int row) const { return cells_.data() + index(row, 0); }

void Screen::put(int row, int col, Cell cell) {
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return;
  cells_[index(row, col)] = cell;
  note_written(row, col + 1);
  mark(row, col);
}

void Screen::note_written(int row, int end) {
  int& written = written_[static_cast<std::size_t>((top_ + row) % rows_)];
  written = std::max(written, end);
}

void Screen::mark(int row, int col) {
  Span& span = dirty_[static_cast<std::size_t>((top_ + row) % rows_)];
  if (span.empty()) {
    span = {col, col};
  } else {
    span.first = std::min(span.first, col);
    span.last = std::max(span.last, col);
  }
  if (!damage_.cells_changed()) {
    damage_.top = damage_.bottom = row;
    damage_.left = damage_.right = col;
  } else {
    damage_.top = std::min(damage_.top, row);
    damage_.bottom = std::max(damage_.bottom, row);
    damage_.left = std::min(damage_.left, col);
    damage_.right = std::max(damage_.right, col);
  }
}

void Screen::mark_all() {
  std::fill(dirty_.begin(), dirty_.end(), Span{0, cols_ - 1});
  damage_.top = 0;
  damage_.bottom = rows_ - 1;
  damage_.left = 0;
  damage_.right = cols_ - 1;
}

void Screen::clear() {
  std::fill(cells_.begin(), cells_.end(), Cell{});
  std::fill(written_.begin(), written_.end(), 0);
  mark_all();
}

void Screen::set_cursor(int row, int col) {
  cursor_row_ = std::clamp(row, 0, rows_ - 1);
  cursor_col_ = std::clamp(col, 0, cols_ - 1);
}

void Screen::scroll_up(int count) {
  if (count >= rows_) {
    std::fill(cells_.begin(), cells_.end(), Cell{});
    std::fill(written_.begin(), written_.end(), 0);
    damage_.scroll = 0;
    mark_all();
    return;
  }
  // The top rows are lost; their storage becomes the blank rows at the bottom.
  // Only the cells a row was written to are blanked: a record scrolls a row
  // every time, and on a wide terminal blanking the whole row was the screen
  // model's largest cost per record.
  for (int r = 0; r < count; ++r) {
    const auto physical = static_cast<std::size_t>((top_ + r) % rows_);
    const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(physical * cols_);
    std::fill(first, first + written_[physical], Cell{});
    written_[physical] = 0;
    dirty_[physical] = Span{};
  }
  top_ = (top_ + count) % rows_;
  damage_.scroll += count;
  if (damage_.scroll >= rows_) {
    // Nothing the device shows survives: drawing every cell is cheaper.
    damage_.scroll = 0;
    mark_all();
    return;
  }
  if (damage_.cells_changed()) {
    damage_.top = std::max(damage_.top - count, 0);
    damage_.bottom -= count;
    if (!damage_.cells_changed()) {
      damage_.top = damage_.left = 0;
      damage_.bottom = damage_.right = -1;
    }
  }
}

void Screen::next_row() {
  cursor_col_ = 0;
  if (cursor_row_ == rows_ - 1) {
    scroll_up(1);
  } else {
    ++cursor_row_;
  }
}

void Screen::backspace() {
  if (cursor_col_ > 0) {
    --cursor_col_;
  } else if (cursor_row_ > 0) {
    --cursor_row_;
    cursor_col_ = cols_ - 1;
  } else {
    return;
  }
  put(cursor_row_, cursor_col_, Cell{});
}

void Screen::write(std::string_view bytes) {
  set_cursor(cursor_row_, cursor_col_);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    switch (byte) {
      case 13:
        cursor_col_ = 0;
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
          ++i;
          next_row();
        }
        break;
      case 10:
        next_row();
        break;
      case 8:
        backspace();
        break;
      case 7:
        ++damage_.bells;
        break;
      default: {
        // The run of printable bytes up to the end of the row is stored in
        // one go and marked at its two ends only: the row's span and the
        // damage are the hull of the marked cells, so marking every cell of
        // a record's line gave the same result at many times the cost. The
        // run's end is found first, so that the copy is a plain loop.
        const int first = cursor_col_;
        const std::size_t room = static_cast<std::size_t>(cols_ - first);
        const std::size_t limit = i + std::min(room, bytes.size() - i);
        std::size_t end = i + 1;
        while (end < limit && !is_control(static_cast<std::uint8_t>(bytes[end]))) ++end;
        Cell* const cell = &cells_[index(cursor_row_, first)];
        for (std::size_t k = i; k < end; ++k) {
          cell[k - i] = Cell{cp437_to_unicode(static_cast<std::uint8_t>(bytes[k])), kStandardAttr};
        }
        const int col = first + static_cast<int>(end - i);
        i = end - 1;
        note_written(cursor_row_, col);
        mark(cursor_row_, first);
        mark(cursor_row_, col - 1);
        cursor_col_ = col;
        if (cursor_col_ == cols_) next_row();
        break;
      }
    }
  }
}

void Screen::resize(int rows, int cols) {
  rows = std::max(rows, 1);
  cols = std::max(cols, 1);
  std::vector<Cell> cells(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
  // A shorter screen keeps the rows that end at the cursor's: the newest
  // output stays in view, as the terminal itself keeps it, and the cursor
  // stays on its own text.
  const int dropped = std::max(cursor_row_ + 1 - rows, 0);
  const int keep_rows = std::min(rows, rows_ - dropped);
  const int keep_cols = std::min(cols, cols_);
  for (int r = 0; r < keep_rows; ++r) {
    for (int c = 0; c < keep_cols; ++c) {
      cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
            static_cast<std::size_t>(c)] = cells_[index(r + dropped, c)];
    }
  }
  rows_ = rows;
  cols_ = cols;
  top_ = 0;
  cells_ = std::move(cells);
  written_.assign(static_cast<std::size_t>(rows_), cols_);
  dirty_.assign(static_cast<std::size_t>(rows_), Span{});
  set_cursor(cursor_row_ - dropped, cursor_col_);
  damage_.scroll = 0;
  damage_.all = true;
  mark_all();
}

Damage Screen::damage() const {
  Damage d = damage_;
  d.cursor_moved =
      damage_.all || cursor_row_ != shown_cursor_row_ || cursor_col_ != shown_cursor_col_;
  return d;
}

Span Screen::dirty_span(int row) const {
  if (row < 0 || row >= rows_) return Span{};
  return dirty_[static_cast<std::size_t>((top_ + row) % rows_)];
}

void Screen::clear_damage() {
  for (int r = std::max(damage_.top, 0); r <= damage_.bottom && r < rows_; ++r) {
    dirty_[static_cast<std::size_t>((top_ + r) % rows_)] = Span{};
  }
  damage_ = Damage{};
  shown_cursor_row_ = cursor_row_;
  shown_cursor_col_ = cursor_col_;
}

}  // namespace console
