#pragma once
// The cancellation: what an interruption key (Alt+C, Ctrl+Break) does. It
// reports where the program stood and requests the end of the program.

#include <string>

#include "console/lifetime/call_levels.hpp"
#include "console/lifetime/end_request.hpp"
#include "console/screen/console.hpp"

namespace console {

// CR LF, "Cancelled at: ", then one line per level, innermost first: the
// name, " (statement)", " in module" when there is one, cut at 140
// characters and ended by CR LF.
std::string cancellation_report(const CallLevels& levels);

// Error stream output of the report, then the end request. Run by whoever
// read the interruption key; the caller's loop notices the request.
void cancellation(Console& console, const CallLevels& levels, EndRequest& end);

}  // namespace console
