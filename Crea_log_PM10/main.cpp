// Entry point and composition root: builds every part of the program, hands
// them to MAIN, and runs the end sequence whichever way MAIN ends.
#include <csignal>
#include <cstdio>
#include <string>

#include "Crea_log_PM10/log_file.hpp"
#include "Crea_log_PM10/log_storage.hpp"
#include "Crea_log_PM10/program_flow.hpp"
#include "Crea_log_PM10/rescue.hpp"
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

// The end sequence. The kept records get one more try; the console is put
// back as set-up found it, with the cursor on a fresh line; every serial
// port still open is closed; what the log still could not take goes to a
// rescue file, and the operator reads where.
int end_sequence(logger::FlowParts& parts, console::OutsideEnd& outside, int exit_status) {
  parts.log.retry_kept();
  parts.dialogue.console.end_on_fresh_line();
  std::fflush(nullptr);
  console::restore_console();
  parts.ports.close_all();
  const std::string rescue = logger::rescue_kept_records(parts.log, parts.clock);
  if (!rescue.empty()) std::fwrite(rescue.data(), 1, rescue.size(), stderr);
  std::fflush(nullptr);
  outside.mark_ended();
  return exit_status;
}

int run(logger::FlowParts& parts) {
  console::Dialogue& dialogue = parts.dialogue;
  try {
    // One look at the keyboard before the program's own logic runs.
    if (console::keys::is_interruption(dialogue.keyboard.poll())) {
      console::cancellation(dialogue.console, dialogue.levels, dialogue.end);
      return 0;
    }
    return logger::MAIN(parts);
  } catch (const console::ProgramEnd& ending) {
    return ending.exit_status;
  }
}

}  // namespace

int main() {
  console::Console* screen = console::setup_console();
  if (screen == nullptr) return 1;  // the report is on standard error
  // Static: the interruption handlers keep pointers to them, and may run
  // while the process ends after main has returned.
  static console::BreakFlag break_flag;
  static console::OutsideEnd outside;
  console::install_interruption_handlers(break_flag, outside);

  const auto clock = values::make_system_clock();
  const auto input = console::make_console_input_device(*clock);
  console::EndRequest end(outside);
  console::CallLevels levels;
  console::Keyboard keyboard(*input, *clock, break_flag, end);
  console::Dialogue dialogue{*screen, keyboard, levels, end};
  serial::PortTable ports(serial::system_device_opener());
  const auto storage = logger::make_system_log_storage();
  logger::LogFile log(*storage, [screen](std::string_view line) { screen->line_output(line); });
  logger::FlowParts parts{dialogue, ports, *clock, log};

  const int status = end_sequence(parts, outside, run(parts));
  // Ended by a signal: end by it too, so that the parent sees 128 + its
  // number, as for any program the signal ends.
  if (const int signal_number = outside.signal_number()) {
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
  }
  return status;
}
