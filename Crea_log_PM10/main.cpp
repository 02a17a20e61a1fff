// Entry point and composition root: builds every part of the program, hands
// them to MAIN, and runs the end sequence whichever way MAIN ends.
#include <cstdio>

#include "Crea_log_PM10/log_file.hpp"
#include "Crea_log_PM10/log_storage.hpp"
#include "Crea_log_PM10/program_flow.hpp"
#include "console/answers/dialogue.hpp"
#include "console/keyboard/input_device.hpp"
#include "console/keyboard/keyboard.hpp"
#include "console/keyboard/keys.hpp"
#include "console/lifetime/break_flag.hpp"
#include "console/lifetime/call_levels.hpp"
#include "console/lifetime/cancellation.hpp"
#include "console/lifetime/end_request.hpp"
#include "console/screen/console.hpp"
#include "serial/port_table.hpp"
#include "values/clock.hpp"

namespace {

// The end sequence: the console put back as set-up found it, then every
// serial port still open closed.
int end_sequence(serial::PortTable& ports, int exit_status) {
  std::fflush(nullptr);
  console::restore_console();
  ports.close_all();
  std::fflush(nullptr);
  return exit_status;
}

}  // namespace

int main() {
  console::Console* screen = console::setup_console();
  if (screen == nullptr) return 1;  // the report is on standard error
  // Static: the interruption handlers keep a pointer to it, and may run
  // while the process ends after main has returned.
  static console::BreakFlag break_flag;
  console::install_interruption_handlers(break_flag);

  const auto clock = values::make_system_clock();
  const auto input = console::make_console_input_device(*clock);
  console::EndRequest end;
  console::CallLevels levels;
  console::Keyboard keyboard(*input, *clock, break_flag, end);
  console::Dialogue dialogue{*screen, keyboard, levels, end};
  serial::PortTable ports(serial::system_device_opener());
  const auto storage = logger::make_system_log_storage();
  logger::LogFile log(*storage, [screen](std::string_view line) { screen->line_output(line); });
  logger::FlowParts parts{dialogue, ports, *clock, log};

  try {
    // One look at the keyboard before the program's own logic runs.
    if (console::keys::is_interruption(keyboard.poll())) {
      console::cancellation(*screen, levels, end);
      return end_sequence(ports, 0);
    }
    return end_sequence(ports, logger::MAIN(parts));
  } catch (const console::ProgramEnd& ending) {
    return end_sequence(ports, ending.exit_status);
  }
}
