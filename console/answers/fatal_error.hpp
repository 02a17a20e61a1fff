#pragma once
// The fatal error stop: a bad answer ends the program after the operator
// has seen the error box and taken "Quit".

#include <string>
#include <vector>

#include "console/answers/dialogue.hpp"
#include "console/lifetime/call_levels.hpp"

namespace console {

struct FatalError {
  int code = 0;
  std::string description;
  std::string operation;
  std::vector<std::string> choices;  // the first is "Quit"

  // "Error BASE/<code>  <description>: <operation>"
  std::string message() const;
};

// CR LF, the message, CR LF, "Called from <name>(<statement>)  " for the
// innermost call level (the function that asked); no line end after it.
std::string fatal_report(const FatalError& error, const CallLevels& levels);

// The error box for the error, again and again with "Quit" current after
// Esc or "Retry", until "Quit" is taken (true) or the end of the program is
// requested (false). An interruption key takes the box down, then runs the
// cancellation.
bool error_box_until_quit(Dialogue& dialogue, const FatalError& error);

// Shows the error box until "Quit" is taken, writes the fatal report by
// error stream output and leaves for the end sequence with status 1
// (throws ProgramEnd). An interruption key while the box is open leaves
// with status 0 and no fatal report (the cancellation has written its own).
[[noreturn]] void fatal_error_stop(Dialogue& dialogue, const FatalError& error);

}  // namespace console
