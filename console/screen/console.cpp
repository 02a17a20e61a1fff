/*
 * Applies each operation to the screen in memory, then sends the accumulated damage to the device.
 * Operations take a pending resize first, so text is laid out at the current size, and present()
 * clears the damage so that nothing is sent twice. Error output leaves the screen alone when
 * standard error is not the console.
 */
#include "console/screen/console.hpp"

#include <utility>

namespace console {

Console::Console(ScreenDevice& device, Screen screen)
    : device_(device),
      screen_(std::move(screen)),
      errors_to_screen_(device.error_stream_is_console()) {}

void Console::take_resize() {
  if (const auto size = device_.resized()) screen_.resize(size->rows, size->cols);
}

void Console::clear_screen() {
  take_resize();
  screen_.clear();
  present();
}

void Console::set_cursor(int row, int col) {
  take_resize();
  screen_.set_cursor(row, col);
  present();
}

void Console::write(std::string_view text) {
  take_resize();
  put(text);
}

void Console::line_output(std::string_view text) {
  take_resize();
  screen_.write("\r\n");
  put(text);
}

void Console::put(std::string_view text) {
  // The tone of a bell comes once the text before it is on the console.
  for (auto bell = text.find('\a'); bell != std::string_view::npos; bell = text.find('\a')) {
    // The bell byte stays with the text before it: "ab\acd" is written and shown as three bytes,
    // then "cd".
    screen_.write(text.substr(0, bell + 1));
    present();
    text.remove_prefix(bell + 1);
  }
  screen_.write(text);
  present();
}

void Console::end_on_fresh_line() {
  if (screen_.cursor_col() != 0) line_output("");
}

void Console::error_output(std::string_view text) {
  // Set on both routes, so a report sent to a redirected stream counts too.
  reported_ = true;
  if (errors_to_screen_) {
    write(text);
  } else {
    device_.write_error_stream(text);
  }
}

void Console::show() {
  take_resize();
  present();
}

void Console::present() {
  const Damage damage = screen_.damage();
  // A device that is behind is served even without new damage; damage holding only bells skips the
  // showing and still rings.
  if (damage.scroll > 0 || damage.cells_changed() || damage.cursor_moved || damage.all ||
      device_.behind()) {
    device_.show(screen_, damage);
  }
  for (int i = 0; i < damage.bells; ++i) device_.bell();
  screen_.clear_damage();
}

std::string console_failure_report(ConsoleFailure failure) {
  std::string report = "\r\nUnrecoverable error 10001: ";
  switch (failure) {
    case ConsoleFailure::kAllocate:
      report += "Could not allocate console";
      break;
    case ConsoleFailure::kOutput:
      report += "Could not allocate console (output)";
      break;
    case ConsoleFailure::kInput:
      report += "Could not allocate console (input)";
      break;
  }
  report += "\r\n";
  return report;
}

}  // namespace console
