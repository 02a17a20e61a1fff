#include "console/answers/line_input.hpp"

#include "console/keyboard/keys.hpp"

namespace console {

std::string line_input(std::string_view prompt, Console& console, Keyboard& keyboard,
                       const EndRequest& end, CallLevels& levels) {
  ScopedCallLevel level(levels, "LINEINPUT", "");
  console.line_output(prompt);
  std::string answer;
  while (!end.requested()) {
    const int key = keyboard.read_key(true);
    if (key == keys::enter) break;
    if (key == keys::backspace || key == keys::left) {
      if (!answer.empty()) {
        answer.pop_back();
        console.write("\b");
      }
    } else if (key >= 32 && key <= 255 && key != 127) {
      const char byte = static_cast<char>(key);
      if (answer.size() < longest_answer) answer.push_back(byte);
      console.write(std::string_view(&byte, 1));
    }
  }
  return answer;
}

std::string line_input(std::string_view prompt) {
  return line_input(prompt, the_console(), keyboard(), end_request(), call_levels());
}

}  // namespace console
