// Sets up the real console, runs the screen operations named by its
// arguments and restores the console, for end-to-end tests in a terminal.
//
//   screen_driver OP...
//     clear             clear screen
//     cursor:R,C        set cursor
//     write:TEXT        console write
//     line:TEXT         line output
//     error:TEXT        error stream output
//     records:N         N line outputs of a record text
//     sleep:MS          pause (e.g. while the test resizes the terminal)
//   TEXT may hold \r \n \b \a \e \t \\ and \xHH.
// Exit status: 0, or 1 when no console could be set up, 2 on a bad argument.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "clocks/system_clock.hpp"
#include "console/screen/console.hpp"
#include "console/screen/terminal.hpp"

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    switch (c) {
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 'b':
        out += '\b';
        break;
      case 'a':
        out += '\a';
        break;
      case 'e':
        out += '\x1b';
        break;
      case 't':
        out += '\t';
        break;
      case 'x':
        if (i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
          out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
          i += 2;
        } else {
          out += "\\x";
        }
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool run(console::Console& console, std::string_view op) {
  const auto colon = op.find(':');
  const std::string_view name = op.substr(0, colon);
  const std::string_view arg = colon == std::string_view::npos ? "" : op.substr(colon + 1);
  if (name == "clear") {
    console.clear_screen();
  } else if (name == "cursor") {
    const std::string a(arg);
    int row = 0;
    int col = 0;
    if (std::sscanf(a.c_str(), "%d,%d", &row, &col) != 2) return false;
    console.set_cursor(row, col);
  } else if (name == "write") {
    console.write(unescape(arg));
  } else if (name == "line") {
    console.line_output(unescape(arg));
  } else if (name == "error") {
    console.error_output(unescape(arg));
  } else if (name == "records") {
    const long count = std::strtol(std::string(arg).c_str(), nullptr, 10);
    for (long i = 0; i < count; ++i) console.line_output("2020-02-12 14:26:06 , 42.00");
  } else if (name == "sleep") {
    clocks::make_system_clock()->sleep_ms(
        static_cast<std::uint32_t>(std::strtoul(std::string(arg).c_str(), nullptr, 10)));
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::unique_ptr<console::Terminal> terminal = console::open_terminal();
  if (!terminal) return 1;
  int status = 0;
  for (int i = 1; i < argc && status == 0; ++i) {
    if (!run(terminal->console(), argv[i])) status = 2;
  }
  terminal->restore();
  return status;
}
