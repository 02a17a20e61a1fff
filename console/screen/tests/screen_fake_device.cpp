/*
 * Replays each showing onto a private grid in a fixed order: size change, scroll, dirty cells,
 * cursor. mirrors() then compares that grid with the screen, so a change the damage left out shows
 * up as a mismatch. Showings and bells share one event list, which keeps their order relative to
 * each other.
 */
#include "console/screen/tests/screen_fake_device.hpp"

#include <algorithm>

namespace console {

FakeScreenDevice::FakeScreenDevice(int rows, int cols, bool errors_to_screen)
    : rows_(rows),
      cols_(cols),
      errors_to_screen_(errors_to_screen),
      cells_(static_cast<std::size_t>(rows * cols)) {}

void FakeScreenDevice::show(const Screen& screen, const Damage& damage) {
  ++shows;
  events.push_back("show");
  if (screen.rows() != rows_ || screen.cols() != cols_) {
    rows_ = screen.rows();
    cols_ = screen.cols();
    // A device of a new size keeps nothing reliable: poison it so that
    // only a full redraw can make it match.
    cells_.assign(static_cast<std::size_t>(rows_ * cols_), Cell{u'#', 0x4F});
  }
  // The scroll goes first because the dirty cells are placed by their row after it. With 5 rows of
  // 20 and a scroll of 1, shift is 20: rows 1 to 4 move up to 0 to 3, and row 4 turns blank.
  if (damage.scroll > 0) {
    scrolled_rows += damage.scroll;
    const auto shift = static_cast<std::ptrdiff_t>(damage.scroll * cols_);
    std::move(cells_.begin() + shift, cells_.end(), cells_.begin());
    std::fill(cells_.end() - shift, cells_.end(), Cell{});
  }
  cells_sent_last = 0;
  for (int r = damage.top; r <= damage.bottom; ++r) {
    const Span span = screen.dirty_span(r);
    for (int c = span.first; c <= span.last; ++c) {
      cells_[static_cast<std::size_t>(r * cols_ + c)] = screen.cell(r, c);
      ++cells_sent_last;
    }
  }
  cursor_row = screen.cursor_row();
  cursor_col = screen.cursor_col();
}

void FakeScreenDevice::bell() { events.push_back("bell: " + row_text(0)); }

// Hands out a pending size once; the grid keeps its old size until show() brings a screen of
// another.
std::optional<ScreenSize> FakeScreenDevice::resized() {
  auto size = pending_size_;
  pending_size_.reset();
  return size;
}

Cell FakeScreenDevice::cell(int row, int col) const {
  return cells_[static_cast<std::size_t>(row * cols_ + col)];
}

std::string FakeScreenDevice::row_text(int row) const {
  std::string text;
  for (int c = 0; c < cols_; ++c) {
    const char16_t ch = cell(row, c).ch;
    text += ch < 0x80 ? static_cast<char>(ch) : '?';
  }
  // On a blank row the search gives npos, and adding 1 wraps to 0: an empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

bool FakeScreenDevice::mirrors(const Screen& screen) const {
  if (screen.rows() != rows_ || screen.cols() != cols_) return false;
  if (screen.cursor_row() != cursor_row || screen.cursor_col() != cursor_col) return false;
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < cols_; ++c) {
      if (!(screen.cell(r, c) == cell(r, c))) return false;
    }
  }
  return true;
}

}  // namespace console
