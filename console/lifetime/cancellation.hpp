#pragma once
// The cancellation: what an interruption key (Alt+C, Ctrl+Break) does. It
// reports where the program stood and requests the end of the program.

#include <string>

#include "console/lifetime/call_levels.hpp"

namespace console {

// CR LF, "Cancelled at: ", then one line per level, innermost first: the
// name, " (statement)", " in module" when there is one, cut at 140
// characters and ended by CR LF.
std::string cancellation_report(const CallLevels& levels);

// Error stream output of the report for this process's call levels, then
// the end request. The caller's loop notices the request and returns.
void cancellation();

}  // namespace console
