/*
 * Collects keys into an answer while echoing them, until Enter, an interruption or an end request.
 */
#include "console/answers/line_input.hpp"

#include "console/keyboard/keys.hpp"
#include "console/lifetime/cancellation.hpp"

namespace console {

std::string line_input(std::string_view prompt, Console& console, Keyboard& keyboard,
                       EndRequest& end, CallLevels& levels) {
  ScopedCallLevel level(levels, "LINEINPUT", "");
  console.line_output(prompt);
  std::string answer;
  while (!end.requested()) {
    const int key = keyboard.read_key(true);
    if (keys::is_interruption(key)) {
      cancellation(console, levels, end);
      // What was typed so far is still returned; question() discards it by looking at the end
      // request.
      break;
    }
    if (key == keys::enter) break;
    if (key == keys::backspace || key == keys::left) {
      if (!answer.empty()) {
        answer.pop_back();
        console.write("\b");
      }
    } else if (key >= 32 && key <= 255 && key != 127) {
      // Codes from 128 up turn negative where char is signed, but the byte is the same.
      const char byte = static_cast<char>(key);
      if (answer.size() < longest_answer) answer.push_back(byte);
      console.write(std::string_view(&byte, 1));
    }
  }
  return answer;
}

}  // namespace console
