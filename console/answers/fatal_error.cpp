/*
 * Reopens the error box until it is settled, then ends the program by throwing ProgramEnd, with
 * the fatal report written first only if "Quit" was taken.
 */
#include "console/answers/fatal_error.hpp"

#include "console/answers/error_box.hpp"
#include "console/lifetime/cancellation.hpp"

namespace console {

bool error_box_until_quit(Dialogue& dialogue, const FatalError& error) {
  const std::string message = error.message();
  constexpr int quit = 0;
  while (!dialogue.end.requested()) {
    // Esc gives -1 and "Retry" 1; neither matches below, so the box opens again.
    const int taken = run_error_box(dialogue.console, dialogue.keyboard, dialogue.end, message,
                                    error.choices, quit);
    if (taken == quit) return true;
    if (taken == error_box_interrupted) {
      cancellation(dialogue.console, dialogue.levels, dialogue.end);
      return false;
    }
  }
  return false;
}

void fatal_error_stop(Dialogue& dialogue, const FatalError& error) {
  // False covers both an interruption and an end requested meanwhile.
  if (!error_box_until_quit(dialogue, error)) throw ProgramEnd{0};
  dialogue.console.error_output(fatal_report(error, dialogue.levels));
  dialogue.end.request();
  throw ProgramEnd{1};
}

}  // namespace console
