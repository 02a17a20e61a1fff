#pragma once
// A ScreenDevice that keeps its own copy of the cells, built only from what
// each showing sends (scrolls and changed cells), so a test can compare it
// with the screen and see whether the damage was complete.

#include <string>
#include <vector>

#include "console/screen/screen_device.hpp"

namespace console {

class FakeScreenDevice : public ScreenDevice {
 public:
  FakeScreenDevice(int rows, int cols, bool errors_to_screen = true);

  void show(const Screen& screen, const Damage& damage) override;
  void bell() override;
  std::optional<ScreenSize> resized() override;
  bool error_stream_is_console() override { return errors_to_screen_; }
  void write_error_stream(std::string_view bytes) override { error_stream_ += bytes; }
  void set_title(std::string_view title) override {
    titles.emplace_back(title);
    titles_joined.push_back(joining_titles);
  }
  void join_titles_to_next_showing(bool on) override { joining_titles = on; }

  // What the device shows.
  Cell cell(int row, int col) const;
  std::string row_text(int row) const;  // ASCII cells as themselves, others as '?'
  int cursor_row = 0;
  int cursor_col = 0;
  // Whether the device shows exactly what `screen` holds.
  bool mirrors(const Screen& screen) const;

  void resize_to(int rows, int cols) { pending_size_ = ScreenSize{rows, cols}; }

  int shows = 0;
  int scrolled_rows = 0;            // total of all scrolls
  int cells_sent_last = 0;          // cells drawn by the last showing
  std::vector<std::string> events;  // "show" / "bell: <row 0 text>"
  std::string error_stream_;
  std::vector<std::string> titles;  // every title set, in order
  std::vector<bool> titles_joined;  // each one set while joined to the next showing
  bool joining_titles = false;

 private:
  int rows_;
  int cols_;
  bool errors_to_screen_;
  std::vector<Cell> cells_;
  std::optional<ScreenSize> pending_size_;
};

}  // namespace console
