#pragma once
// Line input: shows a prompt and reads one line the operator types and
// edits, echoing it on the console.

#include <string>
#include <string_view>

#include "console/keyboard/keyboard.hpp"
#include "console/lifetime/call_levels.hpp"
#include "console/lifetime/end_request.hpp"
#include "console/screen/console.hpp"

namespace console {

// At most this many bytes of a typed line are kept; more are shown only.
inline constexpr std::size_t longest_answer = 255;

// Line output of the prompt, then keys until Enter: characters 32..255
// (never 127) are echoed and kept up to longest_answer, 8 and 19 delete the
// last kept one (never the prompt), every other code is ignored. Enter is
// not echoed. Returns at once, with what was typed, once the end is
// requested. An interruption key runs the cancellation, whose report shows
// LINEINPUT (statement 0, no module) as the innermost call level, as it is
// while the line input runs.
std::string line_input(std::string_view prompt, Console& console, Keyboard& keyboard,
                       EndRequest& end, CallLevels& levels);

}  // namespace console
