/*
 * Sends a record and its suffix as one console line, and clears with the cursor sent home.
 */
#include "display/screen_display.hpp"

namespace logger {

void ScreenDisplay::clear() {
  console_.clear_screen();
  console_.set_cursor(0, 0);
}

void ScreenDisplay::record(std::string_view record) {
  shown_line_.assign(record);
  shown_line_ += kEchoSuffix;
  console_.line_output(shown_line_);
}

}  // namespace logger
