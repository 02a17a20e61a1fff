// Entry point: the console, the port table and one look at the keyboard come
// first; then MAIN runs the program and ends it through the end sequence.
#include "Crea_log_PM10/program_flow.hpp"
#include "console/keyboard/keyboard.hpp"
#include "console/lifetime/break_flag.hpp"
#include "console/lifetime/end_sequence.hpp"
#include "console/screen/console.hpp"
#include "serial/port_table.hpp"

int main() {
  if (!console::setup_console()) return 1;  // the report is on standard error
  console::install_interruption_handlers();
  serial::ports();
  console::set_end_hook([] { serial::ports().close_all(); });
  console::keyboard_poll();
  if (console::end_requested()) console::end_sequence(0);
  logger::MAIN();
}
