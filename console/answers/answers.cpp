#include "console/answers/answers.hpp"

#include "console/answers/line_input.hpp"
#include "console/lifetime/end_request.hpp"

namespace console {

values::Answer question(Dialogue& dialogue, std::string_view prompt) {
  const std::string text =
      line_input(prompt, dialogue.console, dialogue.keyboard, dialogue.end, dialogue.levels);
  // An interruption during the line: what was typed is not an answer.
  if (dialogue.end.requested()) return values::Answer{};
  if (std::optional<values::Answer> answer = parse_answer(text)) return *answer;
  fatal_error_stop(dialogue, bad_answer_error(text));
}

}  // namespace console
