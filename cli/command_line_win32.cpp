/*
 * Turns the command line kept by Windows into a vector of UTF-8 arguments. program_arguments
 * ignores its own parameters and reads the UTF-16 line, split_command_line cuts it in one pass
 * with a single index moving left to right, and utf8 converts each piece after the program's name.
 */
#include "cli/command_line_win32.hpp"

#include <windows.h>

#include "cli/command_line.hpp"

namespace logger {
namespace win32 {
namespace {

bool blank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

std::vector<std::wstring> split_command_line(std::wstring_view line) {
  std::vector<std::wstring> arguments;
  std::size_t at = 0;
  std::wstring name;
  if (at < line.size() && line[at] == L'"') {
    for (++at; at < line.size() && line[at] != L'"'; ++at) name.push_back(line[at]);
    if (at < line.size()) ++at;  // the closing quote
  }
  for (; at < line.size() && !blank(line[at]); ++at) name.push_back(line[at]);
  arguments.push_back(std::move(name));
  for (;;) {
    while (at < line.size() && blank(line[at])) ++at;
    // Blanks at the end of the line add no argument; an empty argument has to be written as a pair
    // of quotes.
    if (at == line.size()) return arguments;
    std::wstring argument;
    bool quoted = false;
    while (at < line.size() && (quoted || !blank(line[at]))) {
      std::size_t backslashes = 0;
      while (at < line.size() && line[at] == L'\\') {
        ++backslashes;
        ++at;
      }
      // The backslashes are counted before any is written, because the next character decides
      // their meaning: three and a quote give 3 / 2 = 1 backslash and, 3 being odd, a literal
      // quote.
      if (at < line.size() && line[at] == L'"') {
        argument.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          argument.push_back(L'"');
        } else if (quoted && at + 1 < line.size() && line[at + 1] == L'"') {
          argument.push_back(L'"');
          ++at;
        } else {
          quoted = !quoted;
        }
        ++at;
      } else {
        argument.append(backslashes, L'\\');
        if (at < line.size() && (quoted || !blank(line[at]))) argument.push_back(line[at++]);
      }
    }
    arguments.push_back(std::move(argument));
  }
}

std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  // The first call only measures. A length of 0 means the conversion failed, and the result is
  // then an empty string.
  if (length > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
  }
  return out;
}

}  // namespace win32

// The command line as the system keeps it, in UTF-16, split here rather
// than by CommandLineToArgvW: that lives in shell32, which brings user32,
// and a console program with user32 loaded no longer gets the log-off and
// shut-down events.
std::vector<std::string> program_arguments(int, char**) {
  const std::vector<std::wstring> wide = win32::split_command_line(GetCommandLineW());
  std::vector<std::string> arguments;
  // Index 0 is the program's name, which split_command_line pushes even for an empty line.
  for (std::size_t i = 1; i < wide.size(); ++i) arguments.push_back(win32::utf8(wide[i]));
  return arguments;
}

}  // namespace logger
