#include "console/answers/answers.hpp"

#include "console/answers/line_input.hpp"
#include "console/lifetime/end_sequence.hpp"

namespace console {

values::Answer question(std::string_view prompt) {
  const std::string text = line_input(prompt);
  // An interruption during the line: what was typed is not an answer.
  if (end_requested()) return values::Answer{};
  if (std::optional<values::Answer> answer = parse_answer(text)) return *answer;
  fatal_error_stop(bad_answer_error(text));
}

}  // namespace console
