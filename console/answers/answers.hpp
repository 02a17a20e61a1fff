#pragma once
// The question-and-answer operation: the operator types a line and it
// becomes an answer. The text is only ever read as a number, never
// evaluated as anything else.

#include <optional>
#include <string_view>

#include "console/answers/dialogue.hpp"
#include "console/answers/fatal_error.hpp"
#include "values/number.hpp"

namespace console {

// The numeric grammar: optional spaces, optional "-", digits, optionally
// "." and digits, optional spaces. A blank text gives an Answer with no
// value; a numeric text its number (whole when it has no decimal point and
// fits in 64 bits, else the nearest binary64). Any other text gives
// nullopt: it is a bad answer.
std::optional<values::Answer> parse_answer(std::string_view text);

// What a bad answer reports: 1003 "Variable does not exist" with the name
// in capitals when the text has the form of a name (choices Quit, Retry),
// otherwise 1449 "Syntax error" with "&" (choice Quit).
FatalError bad_answer_error(std::string_view text);

// Line input with the prompt, then the answer. A bad answer runs the fatal
// error stop and does not return. When the end of the program is requested
// during the line input, the answer is no value and the caller is expected
// to look at the end request.
values::Answer question(Dialogue& dialogue, std::string_view prompt);

}  // namespace console
