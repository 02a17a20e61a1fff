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

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/answers/answers.hpp"
#include "console/keyboard/keyboard.hpp"
#include "console/lifetime/break_flag.hpp"
#include "console/lifetime/call_levels.hpp"
#include "console/lifetime/end_sequence.hpp"
#include "console/screen/console.hpp"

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
  if (!console::setup_console()) return 1;
  console::install_interruption_handlers();
  console::keyboard_poll();
  if (console::end_requested()) console::end_sequence(0);

  console::ScopedCallLevel main_level("MAIN", "Crea_log_PM10");
  console::call_levels().set_statement(statement);
  const values::Answer answer = console::question("Inserire il numero della porta seriale: ");
  if (console::end_requested()) console::end_sequence(0);
  console::the_console().line_output("Answer: " + answer_text(answer));
  console::end_sequence(0);
}
