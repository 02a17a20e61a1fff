#include "console/answers/fatal_error.hpp"

#include "console/answers/error_box.hpp"

namespace console {

bool error_box_until_quit(Console& console, Keyboard& keyboard, const EndRequest& end,
                          const FatalError& error) {
  const std::string message = error.message();
  constexpr int quit = 0;
  while (!end.requested()) {
    if (run_error_box(console, keyboard, end, message, error.choices, quit) == quit) return true;
  }
  return false;
}

void fatal_error_stop(const FatalError& error) {
  Console& console = the_console();
  if (!error_box_until_quit(console, keyboard(), end_request(), error)) end_sequence(0);
  console.error_output(fatal_report(error, call_levels()));
  end_sequence(1);
}

}  // namespace console
