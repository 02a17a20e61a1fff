// Asks one question on the real console the way the program's flow asks its
// first one, for end-to-end tests of keys, answers and interruption.
//
//   keys_driver [STATEMENT]
//     sets up the console, installs the interruption handlers, polls the
//     keyboard once, enters MAIN at STATEMENT (default 21), asks for the
//     port number and shows "Answer: <number>" or "Answer: none" with line
//     output, then ends through the end sequence.
// Exit status: 0; 1 after the fatal error stop or when no console could be
// set up; an interruption key gives 0 after its report.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "clocks/system_clock.hpp"
#include "console/answers/answers.hpp"
#include "console/keyboard/input_device.hpp"
#include "console/keyboard/keyboard.hpp"
#include "console/keyboard/keys.hpp"
#include "console/lifetime/break_flag.hpp"
#include "console/lifetime/call_levels.hpp"
#include "console/lifetime/cancellation.hpp"
#include "console/lifetime/end_request.hpp"
#include "console/screen/console.hpp"
#include "console/screen/terminal.hpp"

namespace {

std::string answer_text(const values::Answer& answer) {
  if (!answer) return "none";
  if (answer->is_whole()) return std::to_string(answer->whole);
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", answer->floating);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int statement = argc > 1 ? std::atoi(argv[1]) : 21;
  const std::unique_ptr<console::Terminal> terminal = console::open_terminal();
  if (!terminal) return 1;
  console::Console* screen = &terminal->console();
  static console::BreakFlag flag;
  static console::OutsideEnd outside;
  console::install_interruption_handlers(flag, outside);
  const auto clock = clocks::make_system_clock();
  const auto input = console::make_console_input_device(*terminal, *clock);
  console::EndRequest end(outside);
  console::CallLevels levels;
  console::Keyboard keyboard(*input, *clock, flag, end);
  console::Dialogue dialogue{*screen, keyboard, levels, end};
  const auto finish = [&](int status) {
    screen->end_on_fresh_line();
    std::fflush(nullptr);
    terminal->restore();
    outside.mark_ended();
    if (const int signal_number = outside.signal_number()) {
      console::end_by_signal(signal_number);
    }
    return status;
  };

  try {
    if (console::keys::is_interruption(keyboard.poll())) {
      console::cancellation(*screen, levels, end);
      return finish(0);
    }
    console::ScopedCallLevel main_level(levels, "MAIN", "Crea_log_PM10");
    levels.set_statement(statement);
    const values::Answer answer =
        console::question(dialogue, "Inserire il numero della porta seriale: ");
    if (end.requested()) return finish(0);
    screen->line_output("Answer: " + answer_text(answer));
    return finish(0);
  } catch (const console::ProgramEnd& ending) {
    return finish(ending.exit_status);
  }
}
